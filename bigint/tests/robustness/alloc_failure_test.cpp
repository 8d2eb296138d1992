// Exhausted storage: every operation on heap-sized values is run once for each
// of its allocations, with that allocation failing.
//
// This executable replaces the global operator new and delete (every usual
// form) with versions built on malloc/free that count live blocks and, once
// armed with k, throw std::bad_alloc (or return null, for the nothrow forms)
// at the k-th allocation.  AddressSanitizer allows this replacement; its
// malloc still tracks every block, so LeakSanitizer checks at exit as well.
//
// For k = 1, 2, ... until the operation completes without reaching its k-th
// allocation, each operation must either complete with the result it gives
// without failures, or let std::bad_alloc out and
//   - leave the operands of a const operator unchanged,
//   - leave the left operand of an in-place operator exactly as it was (same
//     sign flag and limbs, so still in normal form if it was),
// and in both cases free every block it allocated.
#include <bigint/InfInt.hpp>
#include "../normal_form.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct AllocationState {
    long long live = 0;        // blocks allocated and not yet freed
    long long failAt = 0;      // 0: disarmed; k: the k-th allocation after arming fails
    long long sinceArmed = 0;  // allocations since arming
    bool fired = false;        // the k-th allocation was reached
};

constinit AllocationState state;

// True when this allocation is the one to fail.
bool injectFailure() {
    if (state.failAt == 0) {
        return false;
    }
    if (++state.sinceArmed == state.failAt) {
        state.fired = true;
        return true;
    }
    return false;
}

void* allocate(std::size_t size, std::size_t alignment, bool nothrow) {
    if (!injectFailure()) {
        if (size == 0) {
            size = 1;
        }
        void* block = nullptr;
        if (alignment <= alignof(std::max_align_t)) {
            block = std::malloc(size);
        } else {
            block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        }
        if (block != nullptr) {
            ++state.live;
            return block;
        }
    }
    if (nothrow) {
        return nullptr;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    if (block != nullptr) {
        --state.live;
        std::free(block);
    }
}

// Arms the failure of the k-th allocation for the lifetime of the object.
class FailureInjection {
public:
    explicit FailureInjection(long long k) {
        state.sinceArmed = 0;
        state.fired = false;
        state.failAt = k;
    }
    FailureInjection(const FailureInjection&) = delete;
    FailureInjection& operator=(const FailureInjection&) = delete;
    ~FailureInjection() { disarm(); }

    // Stops injecting; returns whether the failure was injected.
    bool disarm() {
        state.failAt = 0;
        return state.fired;
    }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0, false); }
void* operator new[](std::size_t size) { return allocate(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment), true);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

namespace {

constexpr std::uint64_t seed = 20240611;
constexpr long long maxFailurePoints = 100000;

std::string randomDigits(std::mt19937_64& random, std::size_t count) {
    std::string digits;
    digits += static_cast<char>('1' + random() % 9);
    while (digits.size() < count) {
        digits += static_cast<char>('0' + random() % 10);
    }
    return digits;
}

// The operands: values of 25 to 200 limbs, all beyond the inline limbs.  The
// Karatsuba pair stays above the threshold of the multiplication (96 limbs)
// with room to spare, and `longDividend` is more than twice as long as
// karatsubaA.
struct Operands {
    InfInt big;         // 200 limbs
    InfInt negative;    // 60 limbs, negative
    InfInt medium;      // 25 limbs
    InfInt karatsubaA;  // 150 limbs
    InfInt karatsubaB;  // 160 limbs, negative
    InfInt nines;       // 30 limbs of limbMax, so ++ and *= grow it
    InfInt fourNines;   // 10^36 - 1: inline, and its products by a large int leave the inline limbs
    InfInt fiveNines;   // 10^45 - 1: inline, and its sums leave the inline limbs
    InfInt oneLimb;     // a one-limb divisor
    InfInt working;     // not in normal form: out-of-range and negative limbs
    InfInt carryOut;    // working form whose carry pass appends a limb
    std::string bigText;
    std::string oddText;  // not plain decimal: read in chunks
    InfInt longDividend;  // 600 limbs: divided by `big`, the recursive division
                          // multiplies halves of 100 limbs by Karatsuba
    InfInt transformA;    // 20000 limbs, and
    InfInt transformB;    // 15000: their product goes to a transform whose
                          // scratch is too large for the kept block

    Operands() {
        std::mt19937_64 random(seed);
        bigText = randomDigits(random, 200 * 9);
        big = InfInt(bigText);
        negative = InfInt(std::string("-").append(randomDigits(random, 60 * 9)));
        medium = InfInt(randomDigits(random, 25 * 9));
        karatsubaA = InfInt(randomDigits(random, 150 * 9));
        karatsubaB = InfInt(std::string("-").append(randomDigits(random, 160 * 9)));
        nines = InfInt(std::string(30 * 9, '9'));
        fourNines = InfInt(std::string(4 * 9, '9'));
        fiveNines = InfInt(std::string(5 * 9, '9'));
        oneLimb = InfInt(123456789);
        working.limbs = std::vector<int>(40, 0);
        for (std::size_t i = 0; i + 1 < working.limbs.size(); ++i) {
            working.limbs[i] = static_cast<int>(static_cast<std::uint32_t>(random()));
        }
        working.limbs.back() = 2 * InfInt::limbBase;  // keeps the denoted value positive
        working.nonNegative = true;
        // 30 limbs, so the limb vector's capacity is exactly its size.
        carryOut.limbs = std::vector<int>(30, InfInt::limbMax);
        carryOut.limbs[0] = 2147483647;
        carryOut.nonNegative = false;
        oddText = std::string("12 3456789-00000001+").append(randomDigits(random, 300));
        longDividend = InfInt(randomDigits(random, 600 * 9));
        transformA = InfInt(randomDigits(random, 20000 * 9));
        transformB = InfInt(randomDigits(random, 15000 * 9));
    }
};

const Operands& operands() {
    static const Operands values;
    return values;
}

// Runs `attempt(k)` for k = 1, 2, ... until an attempt completes without its
// k-th allocation failing (it returns whether the failure was injected), and
// checks that each attempt frees all it allocates.
template <class Attempt>
void forEachFailurePoint(const std::string& name, Attempt attempt) {
    SCOPED_TRACE(name);
    attempt(0);  // once without failures, so that lazily built statics exist
    for (long long k = 1; k <= maxFailurePoints; ++k) {
        const long long liveBefore = state.live;
        const bool injected = attempt(k);
        const long long liveAfter = state.live;
        ASSERT_EQ(liveAfter, liveBefore) << "blocks leaked with allocation " << k << " failing";
        if (!injected) {
            std::cout << "  " << name << ": " << k - 1 << " allocation(s), each made to fail in turn" << std::endl;
            return;
        }
    }
    FAIL() << "still allocating after " << maxFailurePoints << " allocations";
}

// Runs `op` with the k-th allocation made to fail.  Says whether it threw
// std::bad_alloc (any other exception is a failure of the test) and whether
// the failure was injected at all, that is, whether op made k allocations.
struct Attempt {
    bool threwBadAlloc = false;
    bool injected = false;
};

template <class Op>
Attempt attemptWithFailureAt(long long k, Op op) {
    Attempt attempt;
    FailureInjection injection(k);
    try {
        op();
    } catch (const std::bad_alloc&) {
        attempt.threwBadAlloc = true;
    } catch (...) {
        ADD_FAILURE() << "an exception other than std::bad_alloc with allocation " << k << " failing";
    }
    attempt.injected = injection.disarm();
    return attempt;
}

// A const operation: on failure the operands are unchanged; on success the
// result is the one it gives without failures.
template <class Op>
void checkConstOperation(const std::string& name, const std::vector<const InfInt*>& inputs, Op op) {
    std::vector<InfInt> before;
    for (const InfInt* input : inputs) {
        before.push_back(*input);
    }
    const auto expected = op();
    forEachFailurePoint(name, [&](long long k) {
        bool completed = false;
        bool sameResult = false;
        const Attempt attempt = attemptWithFailureAt(k, [&] {
            const auto result = op();
            completed = true;
            sameResult = result == expected;
        });
        EXPECT_EQ(attempt.threwBadAlloc, attempt.injected) << "allocation " << k;
        if (completed) {
            EXPECT_TRUE(sameResult) << "a different result with allocation " << k << " failing";
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_TRUE(sameStoredFields(*inputs[i], before[i])) << "operand " << i << " changed, allocation " << k;
        }
        return attempt.injected;
    });
}

// An in-place operation on a copy of `start`: on failure the copy is exactly
// `start` again; on success it is what the operation gives without failures.
template <class Op>
void checkInPlaceOperation(const std::string& name, const InfInt& start, Op op, bool givesNormalForm) {
    InfInt expected(start);
    op(expected);
    forEachFailurePoint(name, [&](long long k) {
        InfInt target(start);
        const Attempt attempt = attemptWithFailureAt(k, [&] { op(target); });
        EXPECT_EQ(attempt.threwBadAlloc, attempt.injected) << "allocation " << k;
        if (attempt.threwBadAlloc) {
            EXPECT_TRUE(sameStoredFields(target, start)) << "the left operand changed, allocation " << k;
        } else {
            EXPECT_TRUE(sameStoredFields(target, expected)) << "a different result with allocation " << k << " failing";
            EXPECT_TRUE(!givesNormalForm || inNormalForm(target));
        }
        return attempt.injected;
    });
}

TEST(AllocationFailure, ConstOperationsLeaveOperandsAndFreeEverything) {
    std::cout << "operand seed " << seed << std::endl;
    const Operands& v = operands();
    ASSERT_FALSE(v.big.limbs.isInline());
    ASSERT_TRUE(v.fourNines.limbs.isInline());
    ASSERT_TRUE(v.fiveNines.limbs.isInline());
    checkConstOperation("copy", {&v.big}, [&] { return InfInt(v.big); });
    checkConstOperation("copy of a working form", {&v.working}, [&] { return InfInt(v.working); });
    checkConstOperation("text", {}, [&] { return InfInt(v.bigText); });
    checkConstOperation("text read in chunks", {}, [&] { return InfInt(v.oddText); });
    checkConstOperation("toString", {&v.big}, [&] { return v.big.toString(); });
    checkConstOperation("toString of a working form", {&v.working}, [&] { return v.working.toString(); });
    checkConstOperation("+", {&v.big, &v.negative}, [&] { return v.big + v.negative; });
    checkConstOperation("+ of like signs", {&v.big, &v.medium}, [&] { return v.big + v.medium; });
    checkConstOperation("-", {&v.negative, &v.big}, [&] { return v.negative - v.big; });
    checkConstOperation("+ with a working form", {&v.working, &v.medium}, [&] { return v.working + v.medium; });
    checkConstOperation("- with a working form", {&v.big, &v.carryOut}, [&] { return v.big - v.carryOut; });
    checkConstOperation("* int", {&v.big}, [&] { return v.big * 999999937; });
    checkConstOperation("+ past the inline limbs", {&v.fiveNines}, [&] { return v.fiveNines + v.fiveNines; });
    checkConstOperation("* int past the inline limbs", {&v.fourNines}, [&] { return v.fourNines * -2147483647; });
    checkConstOperation("* INT_MIN", {&v.nines}, [&] { return v.nines * (-2147483647 - 1); });
    checkConstOperation("* schoolbook", {&v.medium, &v.negative}, [&] { return v.medium * v.negative; });
    checkConstOperation("* Karatsuba", {&v.karatsubaA, &v.karatsubaB}, [&] { return v.karatsubaA * v.karatsubaB; });
    checkConstOperation("* Karatsuba, unbalanced", {&v.longDividend, &v.karatsubaA},
                        [&] { return v.longDividend * v.karatsubaA; });
    checkConstOperation("* by transforms", {&v.transformA, &v.transformB},
                        [&] { return v.transformA * v.transformB; });
    checkConstOperation("* of a working form", {&v.working, &v.karatsubaB}, [&] { return v.working * v.karatsubaB; });
    checkConstOperation("/", {&v.big, &v.negative}, [&] { return v.big / v.negative; });
    checkConstOperation("%", {&v.big, &v.negative}, [&] { return v.big % v.negative; });
    checkConstOperation("/ one limb", {&v.big, &v.oneLimb}, [&] { return v.big / v.oneLimb; });
    checkConstOperation("% one limb", {&v.big, &v.oneLimb}, [&] { return v.big % v.oneLimb; });
    checkConstOperation("% of a smaller dividend", {&v.medium, &v.big}, [&] { return v.medium % v.big; });
    checkConstOperation("/ of a working form", {&v.working, &v.medium}, [&] { return v.working / v.medium; });
    checkConstOperation("/ recursive", {&v.longDividend, &v.big}, [&] { return v.longDividend / v.big; });
    checkConstOperation("% recursive", {&v.longDividend, &v.big}, [&] { return v.longDividend % v.big; });
    checkConstOperation("intSqrt", {&v.big}, [&] { return v.big.intSqrt(); });
    checkConstOperation("intSqrt of a working form", {&v.working}, [&] { return v.working.intSqrt(); });
}

TEST(AllocationFailure, InPlaceOperationsGiveTheStrongGuarantee) {
    std::cout << "operand seed " << seed << std::endl;
    const Operands& v = operands();
    const InfInt small(7);
    struct Case {
        const char* name;
        const InfInt* start;
        void (*op)(InfInt&);
        bool givesNormalForm = true;
    };
    // The right operands come from the shared table through operands().
    const Case cases[] = {
        {"assignment to an inline value", &small, [](InfInt& t) { t = operands().big; }},
        {"assignment to a shorter heap value", &v.medium, [](InfInt& t) { t = operands().big; }},
        {"+= growing", &v.nines, [](InfInt& t) { t += operands().big; }},
        {"+= by itself", &v.nines, [](InfInt& t) {
             const InfInt& self = t;
             t += self;
         }},
        {"-= of unlike signs", &v.negative, [](InfInt& t) { t -= operands().big; }},
        {"-= of a working form", &v.medium, [](InfInt& t) { t -= operands().working; }},
        {"+= into a working form", &v.working, [](InfInt& t) { t += operands().big; }},
        {"++ carrying out of every limb", &v.nines, [](InfInt& t) { t++; }},
        {"++ of a negative value", &v.negative, [](InfInt& t) { t++; }},
        {"++ of a working form", &v.carryOut, [](InfInt& t) { t++; }},
        {"*= int growing", &v.nines, [](InfInt& t) { t *= 2147483647; }},
        {"+= past the inline limbs", &v.fiveNines, [](InfInt& t) { t += operands().fiveNines; }},
        {"*= int past the inline limbs", &v.fourNines, [](InfInt& t) { t *= 2147483647; }},
        {"*= INT_MIN", &v.big, [](InfInt& t) { t *= -2147483647 - 1; }},
        {"*= of a working form", &v.working, [](InfInt& t) { t *= -3; }},
        {"correct appending a limb", &v.carryOut, [](InfInt& t) { t.correct(false, true); }},
        {"correct without the flag", &v.carryOut, [](InfInt& t) { t.correct(false, false); }},
        {"correct of mixed limbs", &v.working, [](InfInt& t) { t.correct(false, true); }},
        {"correct trimming only", &v.working, [](InfInt& t) { t.correct(true, true); }, false},
    };
    for (const Case& c : cases) {
        checkInPlaceOperation(c.name, *c.start, c.op, c.givesNormalForm);
    }
}

}  // namespace
