// Truncating division and remainder.
#include "test_support.hpp"

namespace {

using namespace infint_test;

struct DivisionCase {
    const char* a;
    const char* b;
    const char* quotient;
    const char* remainder;
};

void expectDivision(const DivisionCase& c) {
    const InfInt a = big(c.a);
    const InfInt b = big(c.b);
    EXPECT_TRUE(matches(a / b, mpz_class(c.quotient))) << c.a << " / " << c.b;
    EXPECT_TRUE(matches(a % b, mpz_class(c.remainder))) << c.a << " % " << c.b;
    EXPECT_TRUE(sameFields(a, big(c.a)));
    EXPECT_TRUE(sameFields(b, big(c.b)));
}

// The quotient rounds toward zero, the remainder takes the dividend's sign,
// and a zero result is non-negative.
TEST(Divide, Signs) {
    const DivisionCase cases[] = {
        {"7", "2", "3", "1"},
        {"-7", "2", "-3", "-1"},
        {"7", "-2", "-3", "1"},
        {"-7", "-2", "3", "-1"},
        {"-1", "2", "0", "-1"},
        {"-4", "2", "-2", "0"},
        {"0", "-5", "0", "0"},
        {"-2", "7", "0", "-2"},
        {"-1000000000000000000000000000", "7", "-142857142857142857142857142", "-6"},
        {"1000000000000000000000000000", "-7", "-142857142857142857142857142", "6"},
        {"-1000000000000000000000000000", "-1000000000000000000000000000", "1", "0"},
        {"-999999999999999999999999999", "1000000000000000000000000000", "0", "-999999999999999999999999999"},
    };
    for (const DivisionCase& c : cases) {
        expectDivision(c);
    }
}

TEST(Divide, Table) {
    const DivisionCase cases[] = {
        {"5", "1000000000000", "0", "5"},
        {"1", "1", "1", "0"},
        {"999999999999999999", "1", "999999999999999999", "0"},
        {"-999999999999999999999999999999", "1", "-999999999999999999999999999999", "0"},
        {"123456789012345678901234567890", "-1", "-123456789012345678901234567890", "0"},
        {"1000000000", "2", "500000000", "0"},
        {"1000000000", "999999999", "1", "1"},
        {"2305843008139952128", "1073741824", "2147483647", "0"},
        {"2305843008139952128", "2147483647", "1073741824", "0"},
        {"2305843008139952128", "3", "768614336046650709", "1"},
        {"-2305843008139952128", "1000000", "-2305843008139", "-952128"},
        {"18446744073709551615", "4294967295", "4294967297", "0"},
        {"18446744073709551616", "18446744073709551615", "1", "1"},
        {"17999999999999999999", "999999999", "18000000018", "17"},
        {"1000000000000000000000000000", "999999999999999999", "1000000000", "1000000000"},
        {"999999999999999999999999999999999999", "1000000000000000000", "999999999999999999", "999999999999999999"},
        // Around the limits of four-limb dividends and divisors below 2^64.
        {"999999999999999999999999999999999999", "17999999999999999999", "55555555555555555", "10055555555555555554"},
        {"999999999999999999999999999999999999", "18000000000000000000", "55555555555555555", "9999999999999999999"},
        {"999999999999999999999999999999999999", "1", "999999999999999999999999999999999999", "0"},
        {"999999999999999999999999999999999999", "7", "142857142857142857142857142857142857", "0"},
        {"-999999999999999999999999999999999999", "999999999", "-1000000001000000001000000001", "0"},
        {"664613997892457936451903530140184633", "9223372036854775809", "72057594037927935", "9151314442816860218"},
        {"1000000000000000000000000000000000000", "3", "333333333333333333333333333333333333", "1"},
        {"18446744055262807542290448384", "18446744073709551615", "999999999", "999999999"},
    };
    for (const DivisionCase& c : cases) {
        expectDivision(c);
    }
}

TEST(Divide, ByZeroReportsAndGivesZero) {
    const InfInt dividends[] = {InfInt(7), InfInt(-7), InfInt(0), big("-123456789012345678901234567890123456789")};
    const InfInt zeros[] = {InfInt(0), withFields({0, 0, 0}, false), withFields({}, true)};
    for (const InfInt& a : dividends) {
        for (const InfInt& zero : zeros) {
            const InfInt aBefore = a;
            const InfInt zeroBefore = zero;
            {
                CerrCapture cerr;
                const InfInt quotient = a / zero;
                EXPECT_EQ(cerr.text(), "Division by zero!\n");
                EXPECT_TRUE(hasFields(quotient, {0}, true));
            }
            {
                CerrCapture cerr;
                const InfInt remainder = a % zero;
                EXPECT_EQ(cerr.text(), "Division by zero!\n");
                EXPECT_TRUE(hasFields(remainder, {0}, true));
            }
            EXPECT_TRUE(sameFields(a, aBefore));
            EXPECT_TRUE(sameFields(zero, zeroBefore));
        }
    }
}

::testing::AssertionResult dividesLikeGmp(const mpz_class& x, const mpz_class& y) {
    const InfInt a = fromMpz(x);
    const InfInt b = fromMpz(y);
    mpz_class q;
    mpz_class r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    if (::testing::AssertionResult quotient = matches(a / b, q); !quotient) {
        return quotient << " for the quotient of " << x.get_str() << " / " << y.get_str();
    }
    if (::testing::AssertionResult remainder = matches(a % b, r); !remainder) {
        return remainder << " for the remainder of " << x.get_str() << " % " << y.get_str();
    }
    if (!sameFields(a, fromMpz(x)) || !sameFields(b, fromMpz(y))) {
        return ::testing::AssertionFailure() << "an operand changed in " << x.get_str() << " / " << y.get_str();
    }
    return ::testing::AssertionSuccess();
}

// Each quotient limb is first estimated from the top limbs, and the estimate
// can be one too large even after the refinement against the second divisor
// limb; the multiply-and-subtract step then goes negative and the divisor is
// added back.  These cases are built to take that add-back path.
//
// Divisor 5 * 10^26 + 1 = [1, 0, 500000000], dividend 1.5 * 10^27 =
// [0, 0, 500000000, 1]: the top limbs say 3, but the true quotient is 2.
TEST(Divide, AddBackStep) {
    EXPECT_TRUE(dividesLikeGmp(denotedValue({0, 0, 500000000, 1}, true), denotedValue({1, 0, 500000000}, true)));
    const InfInt q = withFields({0, 0, 500000000, 1}, true) / withFields({1, 0, 500000000}, true);
    EXPECT_TRUE(hasFields(q, {2}, true));
    const InfInt r = withFields({0, 0, 500000000, 1}, true) % withFields({1, 0, 500000000}, true);
    EXPECT_TRUE(hasFields(r, {999999998, 999999999, 499999999}, true));
}

// The general form: a divisor whose top limb t is at least B / 2 (so no
// scaling takes place), next limb s and lower limbs all non-zero; a dividend
// whose top three limbs are exactly q * (t * B + s) over zero limbs.  The
// estimate from the top limbs is q, which survives the refinement, but the
// non-zero low limbs of the divisor make the true quotient limb q - 1.
TEST(Divide, AddBackStepForManyShapes) {
    Random rng = seededRandom();
    for (int round = 0; round < 600 && !::testing::Test::HasFailure(); ++round) {
        const std::size_t n = static_cast<std::size_t>(rng.between(3, 9));
        const std::size_t extra = static_cast<std::size_t>(rng.between(0, 6));
        const std::uint64_t t = static_cast<std::uint64_t>(rng.between(500000000, M));
        const std::uint64_t s = static_cast<std::uint64_t>(rng.chance(20) ? rng.between(0, 1) : rng.limb());
        const std::uint64_t q = static_cast<std::uint64_t>(rng.chance(20) ? rng.between(1, 3) : rng.between(1, M));

        std::vector<int> divisor(n);
        for (std::size_t i = 0; i + 2 < n; ++i) {
            divisor[i] = rng.chance(30) ? 1 : static_cast<int>(rng.between(1, M));
        }
        divisor[n - 2] = static_cast<int>(s);
        divisor[n - 1] = static_cast<int>(t);

        // q * (t * B + s) as three limbs.
        const mpz_class top = mpz_class(static_cast<unsigned long>(q)) *
                              (mpz_class(static_cast<unsigned long>(t)) * B + static_cast<unsigned long>(s));
        std::vector<int> topLimbs = limbsOf(top);
        topLimbs.resize(3, 0);
        std::vector<int> dividend(n - 2 + extra, 0);
        dividend.insert(dividend.end(), topLimbs.begin(), topLimbs.end());
        while (dividend.back() == 0) {
            dividend.pop_back();
        }

        mpz_class x = denotedValue(dividend, true);
        mpz_class y = denotedValue(divisor, true);
        if (rng.chance(50)) {
            x = -x;
        }
        if (rng.chance(50)) {
            y = -y;
        }
        EXPECT_TRUE(dividesLikeGmp(x, y)) << "n " << n << ", extra " << extra << ", t " << t << ", s " << s << ", q "
                                          << q;
    }
}

// Divisors of two limbs and more are divided on pairs of limbs, digits of
// C = 10^18 (an odd-length divisor and its dividend times B, one zero limb
// below), so the same construction in base C: a divisor with top pair
// T >= C/2, next pair S and lower pairs that are not all zero, and a
// dividend whose top three pairs are q * (T * C + S) over zero pairs.
TEST(Divide, AddBackStepOnPairs) {
    Random rng = seededRandom();
    const mpz_class C = mpz_class(B) * B;
    auto pair = [&rng](std::int64_t lo) -> mpz_class {
        return mpz_class(static_cast<long>(rng.between(lo, M))) * B + rng.limb();
    };
    for (int round = 0; round < 400 && !::testing::Test::HasFailure(); ++round) {
        const int pairs = static_cast<int>(rng.between(3, 6));
        const int extra = static_cast<int>(rng.between(1, 4));
        const bool oddLength = rng.chance(50);
        const mpz_class T = pair(500000000);
        const mpz_class S = rng.chance(20) ? mpz_class(static_cast<long>(rng.between(0, 1))) : pair(0);
        const mpz_class q = rng.chance(20) ? mpz_class(static_cast<long>(rng.between(1, 3))) : pair(1);
        mpz_class lower = 0;
        for (int i = 0; i + 2 < pairs; ++i) {
            lower = lower * C + pair(0);
        }
        // Not all zero, and a multiple of B where the limb below is padding.
        lower = (lower / B) * B + B;
        const mpz_class scale = oddLength ? mpz_class(B) : mpz_class(1);
        mpz_class y = ((T * C + S) * power(B, 2ul * static_cast<unsigned long>(pairs - 2)) + lower) / scale;
        mpz_class x = q * (T * C + S) * power(B, 2ul * static_cast<unsigned long>(pairs - 2 + extra)) / scale;
        if (rng.chance(50)) {
            x = -x;
        }
        if (rng.chance(50)) {
            y = -y;
        }
        EXPECT_TRUE(dividesLikeGmp(x, y)) << pairs << " pairs, extra " << extra << ", odd length " << oddLength;
    }
}

// Divisors of eight pairs and more take the quotient two pairs at a time,
// estimated from the top four pairs of the window by the top two of the
// divisor, V1: never too small, at most two too large, and C^2 - 1 once the
// window's top two pairs reach V1.  Built to reach that clamp and two
// add-backs: a divisor whose pairs below V1 are all C - 1 and a dividend
// (a + 1) * v - 1 (a remainder whose top two pairs are V1) over two pairs.
TEST(Divide, PairedStepsAtTheirClamp) {
    Random rng = seededRandom();
    const mpz_class C2 = power(B, 4);
    for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
        const unsigned long limbs = 16 + 2 * static_cast<unsigned long>(rng.between(0, 8));  // no padding
        mpz_class top = static_cast<long>(rng.between(500000000, M));  // no scaling
        for (int k = 0; k < 3; ++k) {
            top = top * B + rng.limb();
        }
        const mpz_class y = (top + 1) * power(B, limbs - 4) - 1;
        const std::size_t aLength = static_cast<std::size_t>(rng.between(1, 6));
        const mpz_class a = rng.chance(20) ? mpz_class(0) : denotedValue(makeLimbs(rng, aLength, randomShape(rng)), true);
        mpz_class below;
        switch (rng.between(0, 2)) {
            case 0: below = 0; break;
            case 1: below = C2 - 1; break;
            default: below = denotedValue(makeLimbs(rng, 4, Shape::random), true); break;
        }
        mpz_class x = ((a + 1) * y - 1) * C2 + below;
        if (rng.chance(50)) {
            x = -x;
        }
        EXPECT_TRUE(dividesLikeGmp(x, rng.chance(50) ? mpz_class(-y) : y)) << limbs << " limbs, a = " << a.get_str();
    }
}

// Dividends built as b * q + r for quotients of chosen limb patterns (limbs
// of 999999999 make every estimate hit its upper clamp; limbs of 0 give
// zero quotient limbs) and remainders just below the divisor or small.
TEST(Divide, ChosenQuotientShapes) {
    Random rng = seededRandom();
    for (int round = 0; round < 800 && !::testing::Test::HasFailure(); ++round) {
        const std::size_t divisorLength = static_cast<std::size_t>(rng.between(1, 40));
        const std::size_t quotientLength = static_cast<std::size_t>(rng.between(1, 40));
        const mpz_class b = denotedValue(makeLimbs(rng, divisorLength, randomShape(rng)), true);
        const mpz_class q = denotedValue(makeLimbs(rng, quotientLength, randomShape(rng)), true);
        mpz_class r;
        switch (rng.between(0, 3)) {
            case 0: r = 0; break;
            case 1: r = b - 1; break;
            case 2: r = rng.between(1, 5) % b; break;
            default: r = denotedValue(makeLimbs(rng, divisorLength, Shape::random), true) % b; break;
        }
        mpz_class x = b * q + r;
        mpz_class y = b;
        if (rng.chance(50)) {
            x = -x;
        }
        if (rng.chance(50)) {
            y = -y;
        }
        EXPECT_TRUE(dividesLikeGmp(x, y)) << "divisor " << divisorLength << " limbs, quotient " << quotientLength
                                          << " limbs";
    }
}

// A divisor of up to ten limbs (below 10^90) is long division by digits of
// 10^18 for every dividend length: one exact step a digit below 2^64, an
// estimate and a correction from 2^64 on, whose shifts run from one bit of
// the divisor's high word to 56, and from five limbs on (10^36) with a
// remainder of three words, from seven (10^54) of four and from nine
// (10^72) of five, whose estimate shifts the dividend by 56 to 63 bits below
// 2^127, by exactly one word from 2^127 to 2^128, two from 2^191 to 2^192
// and three from 2^255 to 2^256, and by other shifts between and beyond.
// Divisors at those edges, and at the limbs' own, over dividends of 1 to 24
// limbs: every shape once, and random ones enough times to take the
// correction of the estimate often (one step in 40 to 90 at 2^64 + 1,
// 2^65 - 1 and 10^36 - 1).
TEST(Divide, DivisorsOfUpToTenLimbsAtTheirEdges) {
    const mpz_class two64 = power(2, 64);
    const mpz_class divisors[] = {1,
                                  999999999,
                                  B,
                                  two64 - 3,
                                  two64 - 2,
                                  two64 - 1,
                                  two64,
                                  two64 + 1,
                                  power(10, 18) - 1,
                                  power(10, 18),
                                  power(10, 27) - 1,
                                  2 * two64 - 1,
                                  power(2, 119) + 1,
                                  power(10, 36) - 1,
                                  power(10, 36),
                                  power(10, 36) + 1,
                                  power(2, 127) - 1,
                                  power(2, 127),
                                  power(2, 128) - 1,
                                  power(2, 128) + 1,
                                  power(10, 45) - 1,
                                  power(10, 45),
                                  power(2, 179) - 1,
                                  power(10, 54) - 1,
                                  power(10, 54),
                                  power(2, 191) - 1,
                                  power(2, 191),
                                  power(2, 192) - 1,
                                  power(2, 192) + 1,
                                  power(10, 63) + 1,
                                  power(2, 239) - 1,
                                  power(10, 72) - 1,
                                  power(10, 72),
                                  power(10, 72) + 1,
                                  power(2, 255) - 1,
                                  power(2, 255),
                                  power(2, 256) - 1,
                                  power(2, 256) + 1,
                                  power(10, 81) - 1,
                                  power(10, 81),
                                  power(2, 298) + 1,
                                  power(10, 90) - 1};
    Random rng = seededRandom();
    for (const mpz_class& divisor : divisors) {
        for (std::size_t length = 1; length <= 24; ++length) {
            constexpr std::size_t randomDividends = 40;
            for (std::size_t k = 0; k < std::size(allShapes) + randomDividends; ++k) {
                const Shape shape = k < std::size(allShapes) ? allShapes[k] : Shape::random;
                mpz_class x = denotedValue(makeLimbs(rng, length, shape), true);
                mpz_class y = divisor;
                if (rng.chance(50)) {
                    x = -x;
                }
                if (rng.chance(50)) {
                    y = -y;
                }
                EXPECT_TRUE(dividesLikeGmp(x, y)) << length << " limbs by " << divisor.get_str();
            }
        }
    }
}

TEST(Divide, LongOperandsAgreeWithGmp) {
    Random rng = seededRandom();
    for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
        const std::size_t divisorLength = static_cast<std::size_t>(rng.between(2, 120));
        const std::size_t dividendLength = divisorLength + static_cast<std::size_t>(rng.between(0, 150));
        mpz_class x = denotedValue(makeLimbs(rng, dividendLength, randomShape(rng)), true);
        mpz_class y = denotedValue(makeLimbs(rng, divisorLength, randomShape(rng)), true);
        if (rng.chance(50)) {
            x = -x;
        }
        EXPECT_TRUE(dividesLikeGmp(x, y)) << dividendLength << " / " << divisorLength << " limbs";
    }
}

// Long divisions, which take the recursive method: balanced ones (the 2n-by-n
// step), quotients much shorter than the divisor, and dividends several
// divisor lengths long (the quotient found in blocks, the top block short),
// at odd and even lengths.  Each pair of lengths is run with every kind of
// divisor below, each with a quotient whose limbs are all 999999999 (the
// estimates at their clamp), the same with one limb 999999998 (a clamp deep
// in the recursion, a correction above it), zero limbs under a 1, alternating
// or random, and a remainder of 0, b - 1 or a random one.
mpz_class longDivisor(Random& rng, int kind, std::size_t n) {
    const mpz_class unit = power(B, n - 1);
    switch (kind) {
        case 0: return unit;                         // B^(n-1): top limb 1, the largest scaling
        case 1: return unit + 1;                     // just above it
        case 2: return power(B, n) - 1;              // just below B^n: every limb 999999999
        case 3: return mpz_class(B / 2) * unit + 1;  // just above B^n / 2: no scaling
        case 4: return mpz_class(B / 2) * unit - 1;  // just below: top limb 499999999, scaling by 2
        case 5: return denotedValue(makeLimbs(rng, n, Shape::maxOrZero), true);
        default: return denotedValue(makeLimbs(rng, n, Shape::random), true);
    }
}

mpz_class longQuotient(Random& rng, int kind, std::size_t m) {
    switch (kind) {
        case 0: return power(B, m) - 1;
        case 1: return power(B, m) - 1 - power(B, m / 3);  // one limb 999999998
        case 2: return power(B, m - 1);
        case 3: return denotedValue(makeLimbs(rng, m, Shape::alternating), true);
        default: return denotedValue(makeLimbs(rng, m, Shape::random), true);
    }
}

TEST(Divide, RecursiveMethodAgreesWithGmp) {
    struct Lengths {
        std::size_t divisorLimbs;
        std::size_t quotientLimbs;
    };
    const Lengths shapes[] = {
        {300, 300},   {512, 513},  {1999, 2001},  // balanced
        {777, 555},   {2500, 300}, {1200, 9},     // quotient shorter than the divisor
        {400, 1200},  {150, 2500},                // dividend of several divisor lengths
        {40000, 40000},                           // products long enough for the transform
    };
    Random rng = seededRandom();
    int row = 0;
    for (const Lengths& shape : shapes) {
        for (int kind = 0; kind < 7 && !::testing::Test::HasFailure(); ++kind) {
            const mpz_class b = longDivisor(rng, kind, shape.divisorLimbs);
            const mpz_class q = longQuotient(rng, (kind + row) % 5, shape.quotientLimbs);
            const int remainderKind = (kind + 2 * row) % 3;
            mpz_class r = b - 1;
            if (remainderKind == 0) {
                r = 0;
            } else if (remainderKind == 2) {
                r = denotedValue(makeLimbs(rng, shape.divisorLimbs, Shape::random), true) % b;
            }
            const mpz_class x = b * q + r;
            const mpz_class y = rng.chance(50) ? mpz_class(-b) : b;
            EXPECT_TRUE(dividesLikeGmp(rng.chance(50) ? mpz_class(-x) : x, y))
                << shape.divisorLimbs << "-limb divisor of kind " << kind << ", " << shape.quotientLimbs
                << "-limb quotient of kind " << (kind + row) % 5 << ", remainder of kind " << remainderKind;
        }
        ++row;
    }
}

// A quotient without its remainder is estimated from a dividend one digit of
// 10^18 longer, to within a few units, and the extra digit tells whether the
// estimate can be trusted; when it cannot (exact quotients, and remainders
// just below b when the estimate is high), q' * b is compared with the
// dividend.  Quotients of all 999999999 and just below over remainders of
// b - 1, 0 and 1, and random quotients over b - 1 and 0, for balanced, short
// and long quotients past the recursion's threshold, and below it for
// divisors of eight digits and more, whose last pair of quotient digits is
// estimated the same way when the quotient has an odd number of digits.
TEST(Divide, QuotientAloneAtTheEdgesOfItsEstimate) {
    struct Lengths {
        std::size_t divisorLimbs;
        std::size_t quotientLimbs;
    };
    const Lengths shapes[] = {{24, 24},   {25, 26}, {40, 40}, {60, 33}, {31, 90}, {100, 100}, {257, 256},
                              {300, 700}, {16, 3},  {17, 8},  {20, 9},  {21, 12}, {28, 20},   {30, 25}};
    Random rng = seededRandom();
    for (const Lengths& shape : shapes) {
        for (int round = 0; round < 12 && !::testing::Test::HasFailure(); ++round) {
            const mpz_class b = denotedValue(makeLimbs(rng, shape.divisorLimbs, randomShape(rng)), true);
            const mpz_class allNines = power(B, shape.quotientLimbs) - 1;
            const mpz_class random = denotedValue(makeLimbs(rng, shape.quotientLimbs, Shape::random), true);
            const mpz_class dividends[] = {allNines * b + b - 1,       allNines * b,       allNines * b + 1,
                                           (allNines - 1) * b + b - 1, (allNines - 2) * b, (allNines - 1) * b + 1,
                                           random * b + b - 1,         random * b};
            for (const mpz_class& x : dividends) {
                EXPECT_TRUE(dividesLikeGmp(x, b)) << shape.divisorLimbs << "-limb divisor, " << shape.quotientLimbs
                                                  << "-limb quotient, round " << round;
            }
        }
    }
}

}  // namespace
