// Micro-benchmarks of every InfInt operation, each beside its two GMP peers.
//
// Every benchmark is registered three times, side by side:
//   BM_<operation>/InfInt/<limbs>    InfInt with its natural operators;
//   BM_<operation>/mpz/<limbs>       GMP's C interface, in place: the result
//                                    goes into an mpz_t set up (and grown to
//                                    the result's size) before the loop;
//   BM_<operation>/mpzclass/<limbs>  GMP's C++ class with its natural operators
//                                    (r = a + b into an r kept across passes).
// <limbs> is the operand size in decimal limbs of nine digits: 1, 2, 3, 4, 10,
// 100, 1000 and 10000.  All operands are positive, generated from a fixed seed
// before timing starts, and the same values for all three peers.
//
// What each operation times, for operands a and b of <limbs> limbs:
//   Construct  the value from its decimal text (InfInt(text), mpz_set_str,
//              mpz_class(text, 10));
//   ToString   the decimal text of a (toString, mpz_get_str into a buffer,
//              get_str);
//   Compare    a < b with b = a + 1, so the limbs are scanned down to the
//              lowest one, the longest comparison of equal-length values;
//   Add, Sub   r = a + b, r = a - b;
//   AddAssign  x += b and x += -b on alternate passes, so that x keeps its
//              size however long the benchmark runs;
//   Increment  x++ with the returned old value kept (the mpz peer is
//              mpz_add_ui(x, x, 1), which has no old value to return); x is
//              reset every 2^20 passes and its lowest limb starts below 10^8,
//              so the carry never leaves the lowest limb;
//   MulInt     r = a * 987654321 (an int);
//   MulSmall   r = a * s for s = 987654321 held as a big integer (an InfInt,
//              mpz_t or mpz_class of one limb), the same product as MulInt;
//   Mul        r = a * b;
//   Div, Mod   q = x / y and r = x % y for a dividend x of 2 * <limbs> limbs
//              and a divisor y of <limbs> limbs (truncating: mpz_tdiv_q,
//              mpz_tdiv_r);
//   Sqrt       the floor square root of a (intSqrt, mpz_sqrt, sqrt).
// All sizes are kept: at 10000 limbs InfInt's Div, Mod and Sqrt take 10 to
// 20 ms a pass and so run only a few passes at the default minimum time of
// 0.05 s, and the whole suite takes about a minute.
//
// BM_LoopStep/<peer>/<limbs> is one pass of the program's trial-division loop
// (condition i < root + 1, the progress test, n % i, i++) for the program's
// number 2305843008139952128 and a trial divisor i of <limbs> limbs (1: from
// 500,000,000; 2: from 1,200,000,000), written as in app/perfect.cpp,
// bench/reference_gmp.cpp and bench/reference_gmpxx.cpp.
//
// bench/ratios.py turns a JSON run (--benchmark_out=FILE
// --benchmark_out_format=json) into the table of ratios InfInt/mpz and
// InfInt/mpzclass.
#include <bigint/InfInt.hpp>

#include <benchmark/benchmark.h>

#include "benchmark_main.hpp"
#include <gmp.h>
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int operandSizes[] = {1, 2, 3, 4, 10, 100, 1000, 10000};

// Increment and LoopStep restart from their first value after this many
// passes, so the values they step keep their size.
constexpr std::uint32_t restartEvery = 1u << 20;

enum class Peer { InfInt, Mpz, MpzClass };

// An mpz_t that cleans up after itself; the benchmarks call the C functions
// on it directly.
class Mpz {
public:
    Mpz() { mpz_init(value_); }
    explicit Mpz(const std::string& text) { mpz_init_set_str(value_, text.c_str(), 10); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    ~Mpz() { mpz_clear(value_); }

    // Grows the storage to hold values of `limbs` decimal limbs, so that the
    // timed loop never reallocates.
    void reserveDecimalLimbs(std::size_t limbs) { mpz_realloc2(value_, limbs * 30 + 64); }

    operator mpz_ptr() { return value_; }
    operator mpz_srcptr() const { return value_; }
    // For GMP's macros (mpz_sgn), which need the pointer itself.
    mpz_srcptr get() const { return value_; }

private:
    mpz_t value_;
};

// A value of InfInt or mpz_class from its decimal text.
template <class Value>
Value makeValue(const std::string& text) {
    if constexpr (std::is_same_v<Value, InfInt>) {
        return InfInt(text);
    } else {
        return mpz_class(text, 10);
    }
}

// The value type of the peers that use their natural operators.
template <Peer P>
using NaturalValue = std::conditional_t<P == Peer::InfInt, InfInt, mpz_class>;

// The decimal texts of the operands of one size.
struct Operands {
    std::string a;          // <limbs> limbs, last digit below 9
    std::string aPlusOne;   // a + 1
    std::string b;          // <limbs> limbs
    std::string negativeB;  // -b
    std::string dividend;   // 2 * <limbs> limbs
    std::string divisor;    // <limbs> limbs
    std::string counter;    // <limbs> limbs, lowest limb below 10^8
};

std::string randomDigits(std::mt19937_64& random, std::size_t limbs) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> leading(1, 9);
    std::string text(limbs * InfInt::limbDigits, '0');
    text[0] = static_cast<char>('0' + leading(random));
    for (std::size_t k = 1; k < text.size(); ++k) {
        text[k] = static_cast<char>('0' + digit(random));
    }
    return text;
}

const Operands& operandsFor(int limbs) {
    static std::map<int, Operands> cache;
    auto found = cache.find(limbs);
    if (found != cache.end()) {
        return found->second;
    }
    std::mt19937_64 random(0x1F1A7ull * 1000003u + static_cast<unsigned>(limbs));
    const std::size_t count = static_cast<std::size_t>(limbs);
    Operands operands;
    operands.a = randomDigits(random, count);
    if (operands.a.back() == '9') {
        operands.a.back() = '8';
    }
    operands.aPlusOne = operands.a;
    ++operands.aPlusOne.back();
    operands.b = randomDigits(random, count);
    operands.negativeB = "-" + operands.b;
    operands.dividend = randomDigits(random, 2 * count);
    operands.divisor = randomDigits(random, count);
    operands.counter = randomDigits(random, count);
    // The lowest limb is the last nine digits; a leading 0 there keeps it below 10^8.
    operands.counter[operands.counter.size() - InfInt::limbDigits] = '0';
    return cache.emplace(limbs, std::move(operands)).first->second;
}

const Operands& operandsOf(const benchmark::State& state) { return operandsFor(static_cast<int>(state.range(0))); }

std::size_t limbsOf(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

template <Peer P>
void BM_Construct(benchmark::State& state) {
    std::string text = operandsOf(state).a;
    if constexpr (P == Peer::Mpz) {
        Mpz value;
        value.reserveDecimalLimbs(limbsOf(state));
        for (auto _ : state) {
            benchmark::DoNotOptimize(text);
            mpz_set_str(value, text.c_str(), 10);
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(text);
            NaturalValue<P> value = makeValue<NaturalValue<P>>(text);
            benchmark::DoNotOptimize(value);
        }
    }
}

template <Peer P>
void BM_ToString(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    if constexpr (P == Peer::Mpz) {
        Mpz a(operands.a);
        std::vector<char> buffer(mpz_sizeinbase(a, 10) + 2);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            mpz_get_str(buffer.data(), 10, a);
            benchmark::ClobberMemory();
        }
    } else {
        NaturalValue<P> a = makeValue<NaturalValue<P>>(operands.a);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            std::string text = [&a] {
                if constexpr (P == Peer::InfInt) {
                    return a.toString();
                } else {
                    return a.get_str();
                }
            }();
            benchmark::DoNotOptimize(text);
        }
    }
}

template <Peer P>
void BM_Compare(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    if constexpr (P == Peer::Mpz) {
        Mpz a(operands.a);
        Mpz b(operands.aPlusOne);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            bool less = mpz_cmp(a, b) < 0;
            benchmark::DoNotOptimize(less);
        }
    } else {
        NaturalValue<P> a = makeValue<NaturalValue<P>>(operands.a);
        NaturalValue<P> b = makeValue<NaturalValue<P>>(operands.aPlusOne);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            bool less = a < b;
            benchmark::DoNotOptimize(less);
        }
    }
}

// r = x OP y for the binary operators: x and y are a and b for the sum,
// the difference and the product, and the dividend and the divisor for the
// quotient and the remainder.
enum class Binary { Add, Sub, Mul, MulSmall, Div, Mod };

// The factor of MulSmall, one limb.
const std::string smallFactor = "987654321";

// The texts of x and y for the operator Op.
template <Binary Op>
std::pair<const std::string&, const std::string&> operandTexts(const Operands& operands) {
    if constexpr (Op == Binary::Div || Op == Binary::Mod) {
        return {operands.dividend, operands.divisor};
    } else if constexpr (Op == Binary::MulSmall) {
        return {operands.a, smallFactor};
    } else {
        return {operands.a, operands.b};
    }
}

template <Peer P, Binary Op>
void binaryBenchmark(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    const auto [left, right] = operandTexts<Op>(operands);
    if constexpr (P == Peer::Mpz) {
        Mpz x(left);
        Mpz y(right);
        Mpz r;
        r.reserveDecimalLimbs(2 * limbsOf(state) + 1);
        for (auto _ : state) {
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            if constexpr (Op == Binary::Add) {
                mpz_add(r, x, y);
            } else if constexpr (Op == Binary::Sub) {
                mpz_sub(r, x, y);
            } else if constexpr (Op == Binary::Mul || Op == Binary::MulSmall) {
                mpz_mul(r, x, y);
            } else if constexpr (Op == Binary::Div) {
                mpz_tdiv_q(r, x, y);
            } else {
                mpz_tdiv_r(r, x, y);
            }
            benchmark::ClobberMemory();
        }
    } else {
        NaturalValue<P> x = makeValue<NaturalValue<P>>(left);
        NaturalValue<P> y = makeValue<NaturalValue<P>>(right);
        NaturalValue<P> r;
        for (auto _ : state) {
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
            if constexpr (Op == Binary::Add) {
                r = x + y;
            } else if constexpr (Op == Binary::Sub) {
                r = x - y;
            } else if constexpr (Op == Binary::Mul || Op == Binary::MulSmall) {
                r = x * y;
            } else if constexpr (Op == Binary::Div) {
                r = x / y;
            } else {
                r = x % y;
            }
            benchmark::DoNotOptimize(r);
        }
    }
}

template <Peer P>
void BM_AddAssign(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    if constexpr (P == Peer::Mpz) {
        Mpz x(operands.a);
        x.reserveDecimalLimbs(limbsOf(state) + 1);
        Mpz b(operands.b);
        Mpz negativeB(operands.negativeB);
        mpz_srcptr addends[2] = {b, negativeB};
        unsigned which = 0;
        for (auto _ : state) {
            mpz_add(x, x, addends[which]);
            which ^= 1u;
            benchmark::ClobberMemory();
        }
    } else {
        using Value = NaturalValue<P>;
        Value x = makeValue<Value>(operands.a);
        Value addends[2] = {makeValue<Value>(operands.b), makeValue<Value>(operands.negativeB)};
        unsigned which = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(addends[which]);
            x += addends[which];
            which ^= 1u;
            benchmark::DoNotOptimize(x);
        }
    }
}

template <Peer P>
void BM_Increment(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    std::uint32_t steps = 0;
    if constexpr (P == Peer::Mpz) {
        const Mpz start(operands.counter);
        Mpz x;
        mpz_set(x, start);
        for (auto _ : state) {
            mpz_add_ui(x, x, 1);
            benchmark::ClobberMemory();
            if (++steps == restartEvery) {
                steps = 0;
                mpz_set(x, start);
            }
        }
    } else {
        using Value = NaturalValue<P>;
        const Value start = makeValue<Value>(operands.counter);
        Value x(start);
        for (auto _ : state) {
            Value old = x++;
            benchmark::DoNotOptimize(old);
            if (++steps == restartEvery) {
                steps = 0;
                x = start;
            }
        }
    }
}

template <Peer P>
void BM_MulInt(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    int factor = 987654321;
    if constexpr (P == Peer::Mpz) {
        Mpz a(operands.a);
        Mpz r;
        r.reserveDecimalLimbs(limbsOf(state) + 1);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(factor);
            mpz_mul_si(r, a, factor);
            benchmark::ClobberMemory();
        }
    } else {
        NaturalValue<P> a = makeValue<NaturalValue<P>>(operands.a);
        NaturalValue<P> r;
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(factor);
            r = a * factor;
            benchmark::DoNotOptimize(r);
        }
    }
}

template <Peer P>
void BM_Sqrt(benchmark::State& state) {
    const Operands& operands = operandsOf(state);
    if constexpr (P == Peer::Mpz) {
        Mpz a(operands.a);
        Mpz r;
        r.reserveDecimalLimbs(limbsOf(state) / 2 + 1);
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            mpz_sqrt(r, a);
            benchmark::ClobberMemory();
        }
    } else {
        NaturalValue<P> a = makeValue<NaturalValue<P>>(operands.a);
        NaturalValue<P> r;
        for (auto _ : state) {
            benchmark::DoNotOptimize(a);
            if constexpr (P == Peer::InfInt) {
                r = a.intSqrt();
            } else {
                r = sqrt(a);
            }
            benchmark::DoNotOptimize(r);
        }
    }
}

const char* const programNumber = "2305843008139952128";

int loopStart(const benchmark::State& state) { return state.range(0) == 1 ? 500000000 : 1200000000; }

template <Peer P>
void BM_LoopStep(benchmark::State& state) {
    std::uint32_t steps = 0;
    std::size_t progress = 0;
    if constexpr (P == Peer::InfInt) {
        InfInt n{std::string(programNumber)};
        InfInt divisorSum(1);
        const InfInt root = n.intSqrt();
        const InfInt start(loopStart(state));
        InfInt i(start);
        for (auto _ : state) {
            benchmark::DoNotOptimize(n);
            bool inRange = i < root + InfInt(1);
            benchmark::DoNotOptimize(inRange);
            if (i % InfInt(1000000) == InfInt(0)) {
                progress += i.toString().size() + root.toString().size();
            }
            if (n % i == InfInt(0)) {
                divisorSum += i;
                if (n / i != i) {
                    divisorSum += n / i;
                }
            }
            i++;
            if (++steps == restartEvery) {
                steps = 0;
                i = start;
            }
        }
        benchmark::DoNotOptimize(divisorSum);
    } else if constexpr (P == Peer::Mpz) {
        Mpz n{std::string(programNumber)};
        Mpz divisorSum;
        Mpz root;
        Mpz limit;
        Mpz million;
        Mpz remainder;
        Mpz quotient;
        Mpz i;
        mpz_set_ui(divisorSum, 1);
        mpz_sqrt(root, n);
        mpz_set_ui(million, 1000000);
        const unsigned long start = static_cast<unsigned long>(loopStart(state));
        mpz_set_ui(i, start);
        std::vector<char> buffer(32);
        for (auto _ : state) {
            benchmark::DoNotOptimize(n);
            mpz_add_ui(limit, root, 1);
            bool inRange = mpz_cmp(i, limit) < 0;
            benchmark::DoNotOptimize(inRange);
            mpz_tdiv_r(remainder, i, million);
            if (mpz_sgn(remainder.get()) == 0) {
                progress += std::string(mpz_get_str(buffer.data(), 10, i)).size();
                progress += std::string(mpz_get_str(buffer.data(), 10, root)).size();
            }
            mpz_tdiv_r(remainder, n, i);
            if (mpz_sgn(remainder.get()) == 0) {
                mpz_add(divisorSum, divisorSum, i);
                mpz_tdiv_q(quotient, n, i);
                if (mpz_cmp(quotient, i) != 0) {
                    mpz_add(divisorSum, divisorSum, quotient);
                }
            }
            mpz_add_ui(i, i, 1);
            if (++steps == restartEvery) {
                steps = 0;
                mpz_set_ui(i, start);
            }
        }
        benchmark::DoNotOptimize(divisorSum);
    } else {
        mpz_class n(programNumber, 10);
        mpz_class divisorSum = 1;
        const mpz_class root = sqrt(n);
        const mpz_class start = loopStart(state);
        mpz_class i = start;
        for (auto _ : state) {
            benchmark::DoNotOptimize(n);
            bool inRange = i < root + 1;
            benchmark::DoNotOptimize(inRange);
            if (i % 1000000 == 0) {
                progress += i.get_str().size() + root.get_str().size();
            }
            if (n % i == 0) {
                divisorSum += i;
                if (n / i != i) {
                    divisorSum += n / i;
                }
            }
            i++;
            if (++steps == restartEvery) {
                steps = 0;
                i = start;
            }
        }
        benchmark::DoNotOptimize(divisorSum);
    }
    benchmark::DoNotOptimize(progress);
}

using Function = void (*)(benchmark::State&);

struct Family {
    const char* name;
    Function infInt;
    Function mpz;
    Function mpzClass;
};

#define BIGINT_BENCH_FAMILY(name) \
    Family { #name, name<Peer::InfInt>, name<Peer::Mpz>, name<Peer::MpzClass> }
// BM_<op> for the operators of binaryBenchmark.
#define BIGINT_BINARY_FAMILY(op)                                                                        \
    Family {                                                                                            \
        "BM_" #op, binaryBenchmark<Peer::InfInt, Binary::op>, binaryBenchmark<Peer::Mpz, Binary::op>, \
            binaryBenchmark<Peer::MpzClass, Binary::op>                                                 \
    }

void registerSideBySide(const Family& family, const std::vector<int>& sizes) {
    const std::string name = family.name;
    for (const int size : sizes) {
        benchmark::RegisterBenchmark((name + "/InfInt").c_str(), family.infInt)->Arg(size);
        benchmark::RegisterBenchmark((name + "/mpz").c_str(), family.mpz)->Arg(size);
        benchmark::RegisterBenchmark((name + "/mpzclass").c_str(), family.mpzClass)->Arg(size);
    }
}

void registerAll() {
    const std::vector<int> sizes(std::begin(operandSizes), std::end(operandSizes));
    const Family families[] = {
        BIGINT_BENCH_FAMILY(BM_Construct), BIGINT_BENCH_FAMILY(BM_ToString), BIGINT_BENCH_FAMILY(BM_Compare),
        BIGINT_BINARY_FAMILY(Add),         BIGINT_BINARY_FAMILY(Sub),        BIGINT_BENCH_FAMILY(BM_AddAssign),
        BIGINT_BENCH_FAMILY(BM_Increment), BIGINT_BENCH_FAMILY(BM_MulInt),   BIGINT_BINARY_FAMILY(MulSmall),
        BIGINT_BINARY_FAMILY(Mul),         BIGINT_BINARY_FAMILY(Div),        BIGINT_BINARY_FAMILY(Mod),
        BIGINT_BENCH_FAMILY(BM_Sqrt),
    };
    for (const Family& family : families) {
        registerSideBySide(family, sizes);
    }
    registerSideBySide(BIGINT_BENCH_FAMILY(BM_LoopStep), {1, 2});
    // Around the Karatsuba threshold of the multiplication.
    registerSideBySide(BIGINT_BINARY_FAMILY(Mul), {16, 24, 32, 48, 64, 96, 128});
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, registerAll);
}
