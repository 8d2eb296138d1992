// Shared helpers for the InfInt tests: GMP as the oracle, normal-form checks,
// seeded operand generators and capture of std::cerr.
//
// Conversions to and from mpz_class go through the limbs directly, so the
// oracle never depends on the library's own text conversion.
#pragma once

#include <bigint/InfInt.hpp>
#include "normal_form.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bigint {

// Lets GoogleTest print an InfInt in failure messages as its stored fields.
inline void PrintTo(const InfInt& value, std::ostream* out) {
    *out << "{limbs [";
    for (std::size_t i = 0; i < value.limbs.size(); ++i) {
        *out << (i == 0 ? "" : ", ") << value.limbs[i];
    }
    *out << "], nonNegative " << (value.nonNegative ? "true" : "false") << "}";
}

}  // namespace bigint

namespace infint_test {

constexpr int B = InfInt::limbBase;
constexpr int M = InfInt::limbMax;

inline std::string describe(const InfInt& value) {
    std::ostringstream out;
    bigint::PrintTo(value, &out);
    return out.str();
}

inline mpz_class power(unsigned long base, unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), base, exponent);
    return result;
}

// The sum of limb i * 10^(9i) over limbs[begin .. end): limb by limb for a
// few limbs, as upper half * 10^(9h) + lower half beyond, so that values of
// tens of thousands of limbs take GMP's fast products instead of a
// quadratic sum.
inline mpz_class denotedMagnitude(const std::vector<int>& limbs, std::size_t begin, std::size_t end) {
    if (end - begin <= 64) {
        mpz_class sum = 0;
        for (std::size_t i = end; i-- > begin;) {
            sum *= B;
            sum += static_cast<long>(limbs[i]);
        }
        return sum;
    }
    const std::size_t half = (end - begin) / 2;
    return denotedMagnitude(limbs, begin + half, end) * power(B, half) + denotedMagnitude(limbs, begin, begin + half);
}

// The value the fields denote: the sum of limb i * 10^(9i), negated when the
// flag says negative.  Works for any working form, empty limbs included.
inline mpz_class denotedValue(const std::vector<int>& limbs, bool nonNegative) {
    const mpz_class sum = denotedMagnitude(limbs, 0, limbs.size());
    return nonNegative ? sum : mpz_class(-sum);
}

inline mpz_class toMpz(const InfInt& value) {
    return denotedValue(std::vector<int>(value.limbs), value.nonNegative);
}

// The normal-form limbs of a value, least significant first: groups of nine
// digits of GMP's decimal text from the end (which GMP makes in less than
// quadratic time, unlike a division by the base for every limb).
inline std::vector<int> limbsOf(const mpz_class& value) {
    const std::string digits = mpz_class(abs(value)).get_str();
    std::vector<int> limbs;
    for (std::size_t end = digits.size(); end > 0;) {
        const std::size_t begin = end >= 9 ? end - 9 : 0;
        limbs.push_back(std::stoi(digits.substr(begin, end - begin)));
        end = begin;
    }
    return limbs;
}

inline InfInt withFields(const std::vector<int>& limbs, bool nonNegative) {
    InfInt value;
    value.limbs = limbs;
    value.nonNegative = nonNegative;
    return value;
}

inline InfInt fromMpz(const mpz_class& value) {
    return withFields(limbsOf(value), value >= 0);
}

// A value written in decimal, converted by GMP (not by the library).
inline InfInt big(const char* decimal) {
    return fromMpz(mpz_class(decimal));
}

inline ::testing::AssertionResult isNormalForm(const InfInt& value) {
    const std::string fault = normalFormFault(value);
    if (!fault.empty()) {
        return ::testing::AssertionFailure() << fault << " in " << describe(value);
    }
    return ::testing::AssertionSuccess();
}

// Normal form and the expected value.
inline ::testing::AssertionResult matches(const InfInt& actual, const mpz_class& expected) {
    ::testing::AssertionResult normal = isNormalForm(actual);
    if (!normal) {
        return normal << " (expected " << expected.get_str() << ")";
    }
    const mpz_class value = toMpz(actual);
    if (value != expected) {
        return ::testing::AssertionFailure() << "got " << value.get_str() << " " << describe(actual) << ", expected "
                                             << expected.get_str();
    }
    return ::testing::AssertionSuccess();
}

// Exactly these stored fields.
inline ::testing::AssertionResult hasFields(const InfInt& actual, const std::vector<int>& limbs, bool nonNegative) {
    if (std::vector<int>(actual.limbs) == limbs && actual.nonNegative == nonNegative) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected "
                                         << describe(withFields(limbs, nonNegative));
}

// Same stored fields (used to check that an operand was left untouched).
inline ::testing::AssertionResult sameFields(const InfInt& actual, const InfInt& expected) {
    return hasFields(actual, std::vector<int>(expected.limbs), expected.nonNegative);
}

// Collects everything written to std::cerr while it lives.
class CerrCapture {
public:
    CerrCapture() : saved_(std::cerr.rdbuf(buffer_.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(saved_); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;

    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* saved_;
};

// ---------------------------------------------------------------------------
// Seeded generation.

// One seed for the whole run; INFINT_TEST_SEED overrides it to repeat a run.
inline std::uint64_t suiteSeed() {
    if (const char* text = std::getenv("INFINT_TEST_SEED")) {
        return std::strtoull(text, nullptr, 0);
    }
    return 20240917;
}

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }
    // Uniform in lo..hi, both included.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    int limb() { return static_cast<int>(between(0, M)); }

private:
    std::mt19937_64 engine_;
};

// A generator for the running test: the suite seed mixed with the test's name,
// so tests do not share streams.  The seed is printed and recorded in the XML
// report.
inline Random seededRandom() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::uint64_t mix = 1469598103934665603ull;
    for (const char* c : {info->test_suite_name(), ".", info->name()}) {
        for (; *c != '\0'; ++c) {
            mix = (mix ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        }
    }
    const std::uint64_t seed = suiteSeed();
    std::cout << "[   SEED   ] INFINT_TEST_SEED=" << seed << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return Random(seed ^ mix);
}

// Limb patterns that stress carries and borrows.
enum class Shape {
    random,       // uniform limbs
    allMax,       // B^n - 1
    powerOfBase,  // B^(n-1): zeros with a 1 on top
    powerPlusOne, // B^(n-1) + 1
    alternating,  // 999999999, 0, 999999999, ... from the top
    singleLimb,   // one non-zero limb (the top one) over zeros
    maxOrZero,    // each limb 0, 1 or 999999999
    smallTop,     // random limbs under a top limb of 1
};
constexpr Shape allShapes[] = {Shape::random,      Shape::allMax,    Shape::powerOfBase, Shape::powerPlusOne,
                               Shape::alternating, Shape::singleLimb, Shape::maxOrZero,  Shape::smallTop};

// A magnitude of exactly `length` limbs in normal form (top limb non-zero).
inline std::vector<int> makeLimbs(Random& rng, std::size_t length, Shape shape) {
    std::vector<int> limbs(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        const bool top = i + 1 == length;
        switch (shape) {
            case Shape::random:
                limbs[i] = top ? static_cast<int>(rng.between(1, M)) : rng.limb();
                break;
            case Shape::allMax:
                limbs[i] = M;
                break;
            case Shape::powerOfBase:
                limbs[i] = top ? 1 : 0;
                break;
            case Shape::powerPlusOne:
                limbs[i] = top || i == 0 ? 1 : 0;
                break;
            case Shape::alternating:
                limbs[i] = (length - 1 - i) % 2 == 0 ? M : 0;
                break;
            case Shape::singleLimb:
                limbs[i] = top ? static_cast<int>(rng.between(1, M)) : 0;
                break;
            case Shape::maxOrZero: {
                static constexpr int choices[] = {0, 1, M};
                limbs[i] = top ? (rng.chance(50) ? 1 : M) : choices[rng.between(0, 2)];
                break;
            }
            case Shape::smallTop:
                limbs[i] = top ? 1 : rng.limb();
                break;
        }
    }
    return limbs;
}

inline Shape randomShape(Random& rng) {
    return allShapes[rng.between(0, std::size(allShapes) - 1)];
}

// A value of 1..maxLength limbs of a random shape and sign; now and then zero.
inline mpz_class randomValue(Random& rng, std::size_t maxLength) {
    if (rng.chance(3)) {
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(rng.between(1, static_cast<std::int64_t>(maxLength)));
    const mpz_class magnitude = denotedValue(makeLimbs(rng, length, randomShape(rng)), true);
    return rng.chance(50) ? mpz_class(-magnitude) : magnitude;
}

// Factors for multiplication by int, edge values first.
inline int randomFactor(Random& rng) {
    static constexpr int edges[] = {0, 1, -1, 2, -2, 10, M, -M, B, -B, INT_MAX, INT_MIN, INT_MIN + 1};
    if (rng.chance(40)) {
        return edges[rng.between(0, std::size(edges) - 1)];
    }
    return static_cast<int>(rng.between(INT_MIN, INT_MAX));
}

}  // namespace infint_test
