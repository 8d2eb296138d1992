// Comparisons ==, !=, <, <=, >.
#include "test_support.hpp"

namespace {

using namespace infint_test;

// Checks the comparison operators of InfInt by evaluating five of them on a pair of values and
// comparing the whole set of answers with the expected one. The expected answers come from a
// table, from hand-set fields, or from the sign of GMP's cmp on the same numbers. Pairs run from
// single limbs to forty limbs, with both signs, and include values that differ in just one limb.
struct Relations {
    bool equal, notEqual, less, lessOrEqual, greater;
};

// Calls each operator separately instead of deriving one answer from another, so operators that
// contradict each other show up.
Relations relations(const InfInt& a, const InfInt& b) {
    return {a == b, a != b, a < b, a <= b, a > b};
}

::testing::AssertionResult relationsAre(const InfInt& a, const InfInt& b, const Relations& expected) {
    const Relations got = relations(a, b);
    if (got.equal == expected.equal && got.notEqual == expected.notEqual && got.less == expected.less &&
        got.lessOrEqual == expected.lessOrEqual && got.greater == expected.greater) {
        return ::testing::AssertionSuccess();
    }
    // The answers print as five digits in the order of the operators named, so a pair where a is
    // less than b reads 01110.
    return ::testing::AssertionFailure() << "== != < <= > gave " << got.equal << got.notEqual << got.less
                                         << got.lessOrEqual << got.greater << ", expected " << expected.equal
                                         << expected.notEqual << expected.less << expected.lessOrEqual
                                         << expected.greater;
}

TEST(Compare, Table) {
    constexpr bool T = true;
    constexpr bool F = false;
    struct Case {
        const char* a;
        const char* b;
        Relations expected;
    };
    // Each row is one of three patterns: equal, less or greater. Among negative values the order
    // of magnitudes is reversed, so -1000000000 is below -999999999 although it has more limbs.
    // 2305843008139952128 and its successor differ only in the lowest limb, so the higher limbs
    // cannot decide.
    const Case cases[] = {
        {"0", "0", {T, F, F, T, F}},
        {"-1", "0", {F, T, T, T, F}},
        {"5", "-5", {F, T, F, F, T}},
        {"-1000000000", "5", {F, T, T, T, F}},
        {"1000000000", "999999999", {F, T, F, F, T}},
        {"-1000000000", "-999999999", {F, T, T, T, F}},
        {"-7", "-5", {F, T, T, T, F}},
        {"2305843008139952128", "2305843008139952129", {F, T, T, T, F}},
        {"1518500250", "1518500250", {T, F, F, T, F}},
        {"-1000000000000000000000000000", "-1000000000000000000000000000", {T, F, F, T, F}},
        {"-1000000000000000000000000001", "-1000000000000000000000000000", {F, T, T, T, F}},
        {"999999999999999999999999999", "1000000000000000000000000000", {F, T, T, T, F}},
    };
    for (const Case& c : cases) {
        const InfInt a = big(c.a);
        const InfInt b = big(c.b);
        EXPECT_TRUE(relationsAre(a, b, c.expected)) << c.a << " vs " << c.b;
    }
}

// Comparisons decide on the stored fields, so a zero flagged negative is not
// the zero of normal form.
TEST(Compare, NegativeFlaggedZeroIsBelowZero) {
    // Built from raw fields, since arithmetic results are expected to carry a non-negative zero.
    // The flag alone must decide against 0, in either operand order, while the value still equals
    // itself.
    const InfInt negativeZero = withFields({0}, false);
    EXPECT_TRUE(relationsAre(negativeZero, InfInt(0), {false, true, true, true, false}));
    EXPECT_TRUE(relationsAre(InfInt(0), negativeZero, {false, true, false, false, true}));
    EXPECT_TRUE(relationsAre(negativeZero, negativeZero, {true, false, false, true, false}));
}

TEST(Compare, AgreesWithGmp) {
    Random rng = seededRandom();
    // Stops after the first failing round, so one defect does not print thousands of reports.
    for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round) {
        const mpz_class x = randomValue(rng, 8);
        // Half of the pairs are close: equal, or one step apart.
        mpz_class y = randomValue(rng, 8);
        if (rng.chance(50)) {
            y = x + rng.between(-1, 1);
        }
        const InfInt a = fromMpz(x);
        const InfInt b = fromMpz(y);
        // Only the sign of cmp has a meaning, so the five expected answers are derived by
        // comparing it with 0.
        const int order = cmp(x, y);
        EXPECT_TRUE(relationsAre(a, b, {order == 0, order != 0, order < 0, order <= 0, order > 0}))
            << x.get_str() << " vs " << y.get_str();
        // Comparing must not alter the operands, so their fields are checked against fresh
        // conversions.
        EXPECT_TRUE(sameFields(a, fromMpz(x)));
        EXPECT_TRUE(sameFields(b, fromMpz(y)));
    }
}

// Long values that differ in one limb, at every position, so that the
// difference falls in every place of the blocks that long comparisons pass
// at once, and in the limbs left below them.
TEST(Compare, LongValuesDifferingInOneLimb) {
    Random rng = seededRandom();
    for (const std::size_t length : {5u, 8u, 9u, 16u, 17u, 23u, 40u}) {
        const std::vector<int> limbs = makeLimbs(rng, length, Shape::random);
        const InfInt a = withFields(limbs, true);
        // With no differing limb, the comparison has to get through the whole length before it can
        // answer equal.
        EXPECT_TRUE(relationsAre(a, withFields(limbs, true), {true, false, false, true, false})) << length;
        for (std::size_t k = 0; k < length; ++k) {
            std::vector<int> changed = limbs;
            // Moves the limb by one but keeps it in range: 999999999 becomes 999999998 rather than
            // 10^9. The changed number is therefore usually the larger one, but the smaller where
            // the limb was at its maximum.
            changed[k] = changed[k] == M ? M - 1 : changed[k] + 1;
            const mpz_class x = denotedValue(limbs, true);
            const mpz_class y = denotedValue(changed, true);
            for (const bool negative : {false, true}) {
                const InfInt b = withFields(changed, !negative);
                const InfInt c = withFields(limbs, !negative);
                // Negating both numbers reverses their order, so the expected answer is taken from
                // the negated values instead of reusing the positive result.
                const int order = negative ? cmp(-x, -y) : cmp(x, y);
                EXPECT_TRUE(relationsAre(c, b, {order == 0, order != 0, order < 0, order <= 0, order > 0}))
                    << length << " limbs, limb " << k << (negative ? ", negative" : "");
            }
        }
    }
}

}  // namespace
