// intSqrt: the integer square root, rounded down.
#include "test_support.hpp"

namespace {

using namespace infint_test;

mpz_class floorRoot(const mpz_class& v) {
    mpz_class root;
    mpz_sqrt(root.get_mpz_t(), v.get_mpz_t());
    return root;
}

TEST(IntSqrt, Table) {
    struct Case {
        const char* value;
        const char* root;
    };
    const Case cases[] = {
        {"1", "1"},
        {"2", "1"},
        {"3", "1"},
        {"4", "2"},
        {"8", "2"},
        {"9", "3"},
        {"10", "3"},
        {"24", "4"},
        {"99", "9"},
        {"120", "10"},
        {"999", "31"},
        {"1000", "31"},
        {"10000", "100"},
        {"123456789", "11111"},
        {"999999999999999999", "999999999"},
        {"1000000000000000000", "1000000000"},
        {"2305843006213062001", "1518500249"},
        {"2305843008139952128", "1518500249"},
        {"2305843009250062499", "1518500249"},
        {"2305843009250062500", "1518500250"},
        {"18446744073709551615", "4294967295"},
        {"18446744073709551616", "4294967296"},
        {"999999999999999999999999999999999999", "999999999999999999"},
        {"1000000000000000000000000000000000000", "1000000000000000000"},
    };
    for (const Case& c : cases) {
        const InfInt value = big(c.value);
        EXPECT_TRUE(matches(value.intSqrt(), mpz_class(c.root))) << "root of " << c.value;
        EXPECT_TRUE(sameFields(value, big(c.value)));
    }
}

TEST(IntSqrt, NonPositiveReportsAndGivesZero) {
    struct Case {
        InfInt value;
        const char* message;
    };
    const Case cases[] = {
        {InfInt(0), "intSqrt called for non-positive integer: 0\n"},
        {InfInt(-5), "intSqrt called for non-positive integer: -5\n"},
        {big("-1000000000000000000000000000"), "intSqrt called for non-positive integer: -1000000000000000000000000000\n"},
        {withFields({0, 0}, false), "intSqrt called for non-positive integer: 0\n"},
    };
    for (const Case& c : cases) {
        CerrCapture cerr;
        const InfInt root = c.value.intSqrt();
        EXPECT_EQ(cerr.text(), c.message);
        EXPECT_TRUE(hasFields(root, {0}, true));
    }
}

TEST(IntSqrt, EverySmallValue) {
    for (std::uint64_t v = 1; v <= 300000; ++v) {
        const InfInt root = InfInt(static_cast<int>(v)).intSqrt();
        ASSERT_TRUE(isNormalForm(root)) << "root of " << v;
        ASSERT_EQ(root.limbs.size(), 1u);
        const std::uint64_t r = static_cast<std::uint64_t>(root.limbs[0]);
        ASSERT_TRUE(root.nonNegative && r * r <= v && v < (r + 1) * (r + 1)) << "root of " << v << " gave " << r;
    }
}

// r * r - 1, r * r and r * r + 1 for roots around the limb boundaries and the
// limits of 32 and 64 bits, where the floating-point root and the recursion
// take over from each other, and up to 10^18 - 1, the largest root
// of four limbs; each value as built from limbs and as an operation makes it.
TEST(IntSqrt, AroundPerfectSquares) {
    const mpz_class centres[] = {
        1000,         31623,        power(10, 9),     mpz_class("4294967296"), mpz_class("1518500250"),
        power(10, 18), mpz_class("18446744073709551616"), power(10, 27), power(10, 45), power(2, 100),
        power(2, 59), power(10, 18) - 6,
    };
    for (const mpz_class& centre : centres) {
        for (int offset = -5; offset <= 5; ++offset) {
            const mpz_class r = centre + offset;
            for (int step = -1; step <= 1; ++step) {
                const mpz_class v = r * r + step;
                EXPECT_TRUE(matches(fromMpz(v).intSqrt(), floorRoot(v))) << "root of " << v.get_str();
                EXPECT_TRUE(matches((fromMpz(v) + InfInt(0)).intSqrt(), floorRoot(v))) << "root of noted " << v.get_str();
            }
        }
    }
}

// Values made by arithmetic carry their magnitude in a note, up to 2^64 - 2,
// and take the header's root; text above 1.8 * 10^19 does not, so these reach
// the top of the 64-bit range, where the floating-point root rounds to 2^32.
TEST(IntSqrt, NotedValuesUpTo2To64) {
    const InfInt half = InfInt(1 << 30) * InfInt(1 << 30) * InfInt(1 << 3) - InfInt(1);  // 2^63 - 1
    const mpz_class largest = power(2, 64) - 2;
    // value in [2^63 - 1, 2^64 - 2] as a sum of two values below 2^63.
    auto noted = [&half, &largest](const mpz_class& value) { return half + (half - fromMpz(largest - value)); };
    std::vector<mpz_class> values;
    for (int below = 0; below < 3000; ++below) {
        values.push_back(largest - below);
    }
    // Around the two largest squares below 2^64.
    for (const mpz_class& root : {mpz_class(power(2, 32) - 1), mpz_class(power(2, 32) - 2)}) {
        for (int offset = -2; offset <= 2; ++offset) {
            values.push_back(root * root + offset);
        }
    }
    for (const mpz_class& value : values) {
        const InfInt v = noted(value);
        ASSERT_TRUE(v.limbs.hasNote() && toMpz(v) == value) << value.get_str();
        EXPECT_TRUE(matches(v.intSqrt(), floorRoot(value))) << "root of " << value.get_str();
    }
}

TEST(IntSqrt, LargeValuesAgreeWithGmp) {
    Random rng = seededRandom();
    for (int round = 0; round < 400 && !::testing::Test::HasFailure(); ++round) {
        const std::size_t length = static_cast<std::size_t>(rng.between(1, round < 350 ? 60 : 300));
        mpz_class v = denotedValue(makeLimbs(rng, length, randomShape(rng)), true);
        if (rng.chance(40)) {
            // A perfect square or one off it.
            const mpz_class r = floorRoot(v) + rng.between(0, 3);
            v = r * r + rng.between(-1, 1);
            if (v == 0) {
                v = 1;
            }
        }
        const InfInt value = fromMpz(v);
        EXPECT_TRUE(matches(value.intSqrt(), floorRoot(v))) << length << " limbs: root of " << v.get_str();
        EXPECT_TRUE(sameFields(value, fromMpz(v)));
    }
}

// Values of every length from 5 to 160 limbs (every length modulo 4, which
// sets how the recursion splits the limbs): a power of the base (top limb 1,
// the smallest top part the recursion can meet), all limbs 999999999, and
// r^2 - 1, r^2 and r^2 + 2r = (r + 1)^2 - 1 for r the root of a random value
// with a top limb of 1 or 999999998.  The root the last level first finds is
// the floor root for some and one above it, lowered by the correction, for
// others.
TEST(IntSqrt, EveryLengthAroundSquares) {
    Random rng = seededRandom();
    for (std::size_t n = 5; n <= 160 && !::testing::Test::HasFailure(); ++n) {
        const mpz_class smallTop = denotedValue(makeLimbs(rng, n, Shape::smallTop), true);
        const mpz_class r = floorRoot(rng.chance(50) ? smallTop : mpz_class(power(B, n) - 1 - smallTop));
        const mpz_class values[] = {power(B, n - 1), power(B, n) - 1, r * r - 1, r * r, r * r + 2 * r};
        for (const mpz_class& v : values) {
            EXPECT_TRUE(matches(fromMpz(v).intSqrt(), floorRoot(v))) << n << " limbs: root of " << v.get_str();
        }
    }
}

// Roots of long values come from the root of v * B^2, whose last step is
// corrected only when it ends in a limb of 0; otherwise its limbs above that
// one are the root even if it is one too large.  t^2 - 1, t^2 and t^2 + 1
// (root t - 1, t, t) lead to the correction, and every shape of limbs to
// either case; lengths just past the threshold (every length modulo 4) and
// a few longer ones.
TEST(IntSqrt, LongValuesNearSquares) {
    Random rng = seededRandom();
    for (const std::size_t n : {99, 100, 101, 102, 103, 104, 300, 1000, 1001, 2002}) {
        for (const Shape shape : allShapes) {
            const mpz_class v = denotedValue(makeLimbs(rng, n, shape), true);
            const mpz_class t = floorRoot(v) + 1;
            for (const mpz_class& value : {v, mpz_class(t * t - 1), mpz_class(t * t), mpz_class(t * t + 1)}) {
                EXPECT_TRUE(matches(fromMpz(value).intSqrt(), floorRoot(value)))
                    << n << " limbs: root of " << value.get_str();
            }
        }
    }
}

}  // namespace
