// Construction and assignment from int, copies and moves.
#include "test_support.hpp"

#include <utility>

namespace {

using namespace infint_test;

struct IntCase {
    int value;
    std::vector<int> limbs;
    bool nonNegative;
};

const IntCase intCases[] = {
    {0, {0}, true},
    {1, {1}, true},
    {-1, {1}, false},
    {999999999, {999999999}, true},
    {1000000000, {0, 1}, true},
    {-1000000000, {0, 1}, false},
    {2147483647, {147483647, 2}, true},
    {-2147483647, {147483647, 2}, false},
    {INT_MIN, {147483648, 2}, false},
};

TEST(FromInt, DefaultIsZero) {
    EXPECT_TRUE(hasFields(InfInt(), {0}, true));
}

TEST(FromInt, Construction) {
    for (const IntCase& c : intCases) {
        EXPECT_TRUE(hasFields(InfInt(c.value), c.limbs, c.nonNegative)) << "from " << c.value;
    }
}

TEST(FromInt, AssignmentOntoShortAndHeapValues) {
    // Targets of one limb, of four limbs (the short paths' maximum), of five
    // (the inline maximum), and long enough to live on the heap; and a
    // negative several-limb zero working form.
    const InfInt targets[] = {
        InfInt(5),
        fromMpz(-(power(10, 36) - 1)),
        fromMpz(power(10, 45) - 1),
        fromMpz(power(10, 9 * 40) + 7),
        fromMpz(-power(10, 9 * 200)),
        withFields({0, 0, 0, 0, 0, 0, 0}, false),
    };
    for (const InfInt& target : targets) {
        for (const IntCase& c : intCases) {
            InfInt value = target;
            InfInt& result = (value = c.value);
            EXPECT_EQ(&result, &value);
            EXPECT_TRUE(hasFields(value, c.limbs, c.nonNegative)) << c.value << " assigned onto " << describe(target);
            // The value still works after the assignment reused the storage.
            EXPECT_TRUE(matches(value + InfInt(1), mpz_class(c.value) + 1));
        }
    }
}

TEST(Copy, CopiesAreIndependent) {
    const mpz_class values[] = {0, -7, power(10, 30) - 1, -power(10, 9 * 60) + 12345};
    for (const mpz_class& v : values) {
        const InfInt source = fromMpz(v);

        InfInt constructed(source);
        constructed.limbs[0] = 42;
        constructed.nonNegative = !constructed.nonNegative;
        constructed.limbs.push_back(3);
        EXPECT_TRUE(matches(source, v));

        InfInt assigned(1);
        assigned = source;
        EXPECT_TRUE(sameFields(assigned, source));
        assigned += InfInt(1);
        EXPECT_TRUE(matches(source, v));
        EXPECT_TRUE(matches(assigned, v + 1));

        InfInt longTarget = fromMpz(power(10, 9 * 80));
        longTarget = source;
        EXPECT_TRUE(sameFields(longTarget, source));
        longTarget *= 3;
        EXPECT_TRUE(matches(source, v));
        EXPECT_TRUE(matches(longTarget, v * 3));
    }
}

TEST(Copy, SelfAssignmentKeepsTheValue) {
    const mpz_class values[] = {0, -1, power(10, 18), -(power(10, 9 * 50) - 1)};
    for (const mpz_class& v : values) {
        InfInt value = fromMpz(v);
        InfInt& alias = value;
        value = alias;
        EXPECT_TRUE(matches(value, v));
    }
}

TEST(Move, SourceStaysUsable) {
    const mpz_class values[] = {0, 123, -power(10, 27), power(10, 9 * 50) + 1};
    for (const mpz_class& v : values) {
        InfInt source = fromMpz(v);
        InfInt constructed(std::move(source));
        EXPECT_TRUE(matches(constructed, v));
        // A moved-from value may be of any value, but it can be assigned to
        // and corrected and then behaves as any other.
        source.correct(false, true);
        EXPECT_TRUE(isNormalForm(source));
        source = 17;
        EXPECT_TRUE(matches(source + InfInt(1), 18));

        InfInt other = fromMpz(v);
        InfInt assigned(-5);
        assigned = std::move(other);
        EXPECT_TRUE(matches(assigned, v));
        other = fromMpz(v * 2);
        EXPECT_TRUE(matches(other, v * 2));
        EXPECT_TRUE(matches(assigned, v));
    }
}

}  // namespace
