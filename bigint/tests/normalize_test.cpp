// correct(): from a working form (limbs of any sign, out of range, zero limbs
// on top) to normal form, keeping the value.
#include "test_support.hpp"

namespace {

using namespace infint_test;

struct Case {
    std::vector<int> limbs;
    std::vector<int> expectedLimbs;
    bool expectedNonNegative;
};

// Without signValid the value is the signed sum of the limbs alone; the flag
// before the call plays no part.
TEST(Correct, SignedSumOfLimbsWhenSignNotValid) {
    const Case cases[] = {
        {{1000000000}, {0, 1}, true},
        {{-1000000000}, {0, 1}, false},
        {{2000000000}, {0, 2}, true},
        {{M, M, 1999999998}, {M, M, 999999998, 1}, true},
        {{-5, 1}, {999999995}, true},
        {{5, -1}, {999999995}, false},
        {{-1, 0, 0, 1}, {M, M, M}, true},
        {{1, 0, 0, -1}, {M, M, M}, false},
        {{5, -M, 3}, {5, 1, 2}, true},
        {{0, -1, 0, 2}, {0, M, M, 1}, true},
        {{0, 0, 0}, {0}, true},
        {{7, 0, 0}, {7}, true},
    };
    for (const Case& c : cases) {
        for (const bool flagBefore : {true, false}) {
            InfInt value = withFields(c.limbs, flagBefore);
            value.correct(false, false);
            EXPECT_TRUE(hasFields(value, c.expectedLimbs, c.expectedNonNegative))
                << "from " << describe(withFields(c.limbs, flagBefore));
        }
    }
}

TEST(Correct, FlagSignsTheSumWhenSignValid) {
    struct SignedCase {
        std::vector<int> limbs;
        bool flagBefore;
        std::vector<int> expectedLimbs;
        bool expectedNonNegative;
    };
    const SignedCase cases[] = {
        {{-3}, false, {3}, true},
        {{-3}, true, {3}, false},
        {{0}, false, {0}, true},
        {{-1, 1}, false, {M}, false},
        {{-7, 0, 0}, true, {7}, false},
        {{2000000000}, false, {0, 2}, false},
        {{5, -1}, false, {999999995}, true},
    };
    for (const SignedCase& c : cases) {
        InfInt value = withFields(c.limbs, c.flagBefore);
        value.correct(false, true);
        EXPECT_TRUE(hasFields(value, c.expectedLimbs, c.expectedNonNegative))
            << "from " << describe(withFields(c.limbs, c.flagBefore));
    }
}

TEST(Correct, TrimOnlyStripsTopZerosAndNothingElse) {
    struct TrimCase {
        std::vector<int> limbs;
        bool flag;
        std::vector<int> expectedLimbs;
    };
    const TrimCase cases[] = {
        {{0, 0, 5, 0}, true, {0, 0, 5}},
        {{-5, 0, 0}, true, {-5}},
        {{-5, 0, 0}, false, {-5}},
        {{0, 0}, false, {0}},
        {{2000000000, 0}, true, {2000000000}},
        {{0, -3, 0, 0}, false, {0, -3}},
        {{}, true, {0}},
        {{}, false, {0}},
    };
    for (const TrimCase& c : cases) {
        for (const bool signValid : {true, false}) {
            InfInt value = withFields(c.limbs, c.flag);
            value.correct(true, signValid);
            EXPECT_TRUE(hasFields(value, c.expectedLimbs, c.flag))
                << "from " << describe(withFields(c.limbs, c.flag)) << ", signValid " << signValid;
        }
    }
}

TEST(Correct, EmptyLimbsBecomeZero) {
    for (const bool signValid : {true, false}) {
        for (const bool flag : {true, false}) {
            InfInt value = withFields({}, flag);
            value.correct(false, signValid);
            EXPECT_TRUE(hasFields(value, {0}, true)) << "flag " << flag << ", signValid " << signValid;
        }
    }
}

// As documented in the header: with signValid, a zero of several limbs keeps
// its flag, since the sign step tests for the single limb 0 before the trim.
TEST(Correct, SeveralLimbZeroKeepsFlagWhenSignValid) {
    InfInt zeros = withFields({0, 0}, false);
    zeros.correct(false, true);
    EXPECT_TRUE(hasFields(zeros, {0}, false));

    InfInt cancelled = withFields({-1000000000, 1}, false);
    cancelled.correct(false, true);
    EXPECT_TRUE(hasFields(cancelled, {0}, false));

    // Without signValid the same limbs give a proper zero.
    InfInt unsignedZeros = withFields({-1000000000, 1}, false);
    unsignedZeros.correct(false, false);
    EXPECT_TRUE(hasFields(unsignedZeros, {0}, true));
}

// Limbs at the ends of the int range: the carries leave 32 bits on the way,
// which must not overflow.  The expected value is the sum the fields denote.
void expectCorrectKeepsValue(const std::vector<int>& limbs) {
    for (const bool signValid : {true, false}) {
        for (const bool flag : {true, false}) {
            const mpz_class expected = denotedValue(limbs, !signValid || flag);
            if (expected == 0 && signValid && !flag && limbs.size() > 1) {
                continue;  // the documented several-limb zero, tested above
            }
            InfInt value = withFields(limbs, flag);
            value.correct(false, signValid);
            EXPECT_TRUE(matches(value, expected))
                << "from " << describe(withFields(limbs, flag)) << ", signValid " << signValid;
        }
    }
}

TEST(Correct, ExtremeLimbsKeepTheirValue) {
    const std::vector<int> cases[] = {
        {INT_MAX},
        {INT_MIN},
        {INT_MAX, INT_MAX},
        {INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN},
        {INT_MIN, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 0, 0, 1},
        {INT_MAX, -M, -M, 1},
        {-B, -B, B, 0},
        {M, M, M, INT_MAX},
        {-M, -M, -M, INT_MIN},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX, 0, 0},
    };
    for (const std::vector<int>& limbs : cases) {
        expectCorrectKeepsValue(limbs);
    }
}

TEST(Correct, RandomWorkingFormsKeepTheirValue) {
    Random rng = seededRandom();
    static constexpr int edges[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -B, B, -M, M, 0, 1, -1,
                                    2 * B, -2 * B};
    for (int round = 0; round < 3000 && !::testing::Test::HasFailure(); ++round) {
        std::vector<int> limbs(static_cast<std::size_t>(rng.between(1, 12)));
        for (int& limb : limbs) {
            limb = rng.chance(50) ? edges[rng.between(0, std::size(edges) - 1)]
                                  : static_cast<int>(rng.between(INT_MIN, INT_MAX));
        }
        expectCorrectKeepsValue(limbs);
    }
}

// A value in normal form keeps its limbs; only without signValid does a
// negative one lose its sign, as the limbs alone sum to its magnitude.
TEST(Correct, NormalFormKeepsItsLimbs) {
    Random rng = seededRandom();
    for (int round = 0; round < 500; ++round) {
        const InfInt original = fromMpz(randomValue(rng, 30));
        for (const bool trimOnly : {true, false}) {
            for (const bool signValid : {true, false}) {
                InfInt value = original;
                value.correct(trimOnly, signValid);
                const bool expectedFlag = trimOnly || signValid ? original.nonNegative : true;
                ASSERT_TRUE(hasFields(value, std::vector<int>(original.limbs), expectedFlag))
                    << "trimOnly " << trimOnly << ", signValid " << signValid;
            }
        }
    }
}

}  // namespace
