// Addition, subtraction, increment and multiplication.
#include "test_support.hpp"

#include <functional>

namespace {

using namespace infint_test;

// Operands and expected result are decimal strings, because many rows exceed every built-in
// integer type. The addition and subtraction tables share the layout; big() turns an operand into
// an InfInt, while GMP parses the result.
struct BinaryCase {
    const char* a;
    const char* b;
    const char* result;
};

// The rows sit where the method changes course: a carry into a new limb (999999999 + 1), a borrow
// that drops one (1000000000 + -1), unlike signs with either magnitude larger, and exact
// cancellation to zero.
TEST(Add, Table) {
    const BinaryCase cases[] = {
        {"999999999", "1", "1000000000"},
        {"1", "999999999999999999", "1000000000000000000"},
        {"1000000000", "-1", "999999999"},
        {"-1000000000", "1", "-999999999"},
        {"5", "-7", "-2"},
        {"-5", "7", "2"},
        {"-7", "7", "0"},
        {"1518500249", "1", "1518500250"},
        {"0", "0", "0"},
        {"-999999999999999999999999999", "-1", "-1000000000000000000000000000"},
        {"1000000000000000000000000000", "-1", "999999999999999999999999999"},
        {"18446744073709551615", "1", "18446744073709551616"},
        {"17999999999999999999", "17999999999999999999", "35999999999999999998"},
        {"-18446744073709551616", "18446744073709551616", "0"},
    };
    for (const BinaryCase& c : cases) {
        const mpz_class expected(c.result);
        EXPECT_TRUE(matches(big(c.a) + big(c.b), expected)) << c.a << " + " << c.b;
        // Addition commutes, so the swapped call must reach the same value. It also puts the
        // longer or the negative operand on the other side without a second row.
        EXPECT_TRUE(matches(big(c.b) + big(c.a), expected)) << c.b << " + " << c.a;
        InfInt sum = big(c.a);
        // Comparing addresses shows that += returns its own left operand; a returned copy would
        // hold the right value and still break chained calls.
        InfInt& result = (sum += big(c.b));
        EXPECT_EQ(&result, &sum);
        EXPECT_TRUE(matches(sum, expected)) << c.a << " += " << c.b;
    }
    // Limbs are base 1000000000, lowest first, so 10^18 + 5 is {5, 0, 1}. A target of one limb has
    // to grow to three here, with the middle one set to zero.
    InfInt five(5);
    five += big("1000000000000000000");
    EXPECT_TRUE(hasFields(five, {5, 0, 1}, true));
}

// Subtraction does not commute, so each row runs in its written order only. Like signs subtract
// magnitudes and may flip the sign (-5 - -7 = 2), unlike signs add them, and 10^27 - (10^27 - 1)
// shrinks from four limbs to one.
TEST(Subtract, Table) {
    const BinaryCase cases[] = {
        {"0", "1", "-1"},
        {"1", "1", "0"},
        {"-5", "-7", "2"},
        {"1000000000000000000", "1", "999999999999999999"},
        {"7", "7", "0"},
        {"-1", "-1", "0"},
        {"0", "-1000000000", "1000000000"},
        {"1000000000000000000000000000", "999999999999999999999999999", "1"},
        {"-1000000000000000000000000000", "1", "-1000000000000000000000000001"},
        {"-18446744073709551615", "1", "-18446744073709551616"},
    };
    for (const BinaryCase& c : cases) {
        const mpz_class expected(c.result);
        EXPECT_TRUE(matches(big(c.a) - big(c.b), expected)) << c.a << " - " << c.b;
        InfInt difference = big(c.a);
        InfInt& result = (difference -= big(c.b));
        EXPECT_EQ(&result, &difference);
        EXPECT_TRUE(matches(difference, expected)) << c.a << " -= " << c.b;
    }
}

// For a negative value the increment lowers the magnitude, so it borrows where a positive one
// carries: -1000000000 is {0, 1} and becomes {999999999}, one limb shorter. 1999999998 fills its
// low limb to 999999999 without a carry.
TEST(Increment, PostfixTable) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"0", "1"},
        {"-1", "0"},
        {"999999999", "1000000000"},
        {"-1000000000", "-999999999"},
        {"999999999999999999", "1000000000000000000"},
        {"-1000000000000000000", "-999999999999999999"},
        {"1999999998", "1999999999"},
        {"999999999999999999999999999999999999", "1000000000000000000000000000000000000"},
        {"-1000000000000000000000000000000000000", "-999999999999999999999999999999999999"},
        {"-2", "-1"},
        {"123456789999999999999999999", "123456790000000000000000000"},
        {"999999999999999999999999999", "1000000000000000000000000000"},
        {"-1000000000000000000000000000000000000000000000", "-999999999999999999999999999999999999999999999"},
        {"-1000000000000000000000000000000000001", "-1000000000000000000000000000000000000"},
        {"-123000000000000000000000000000000000000000000000000000", "-122999999999999999999999999999999999999999999999999999"},
    };
    for (const Case& c : cases) {
        InfInt value = big(c.before);
        // The returned object must hold the value from before the step and stay apart from the one
        // that changed, so both are checked against their own column.
        const InfInt returned = value++;
        EXPECT_TRUE(matches(returned, mpz_class(c.before))) << c.before << "++ returned";
        EXPECT_TRUE(matches(value, mpz_class(c.after))) << c.before << "++";
    }
    InfInt zero = withFields({0}, true);
    zero++;
    EXPECT_TRUE(hasFields(zero, {1}, true));
    // 999999999 is the largest value of a single limb, so one more step must leave {0, 1} and not
    // a limb of 1000000000.
    InfInt boundary(999999999);
    boundary++;
    EXPECT_TRUE(hasFields(boundary, {0, 1}, true));
}

// The expected results are limbs and sign, so the stored form is checked as well as the value. For
// example 999999999 * 2147483647 = 2147483644852516353, which splits from the low end into
// 852516353, 147483644 and 2.
TEST(MultiplyByInt, Table) {
    struct Case {
        const char* a;
        int factor;
        std::vector<int> limbs;
        // Zero is expected with true here, even for -123 * 0 and 0 * INT_MIN: a product of zero
        // must not keep a minus sign.
        bool nonNegative;
    };
    const Case cases[] = {
        {"999999999", 999999999, {1, 999999998}, true},
        {"999999999", 2147483647, {852516353, 147483644, 2}, true},
        {"1000000000", 999999999, {0, 999999999}, true},
        {"-123", 0, {0}, true},
        {"123", -3, {369}, false},
        {"-123", -3, {369}, true},
        {"-1000000005", -1000, {5000, 1000}, true},
        {"0", INT_MIN, {0}, true},
        {"1", INT_MIN, {147483648, 2}, false},
        {"-1", INT_MIN, {147483648, 2}, true},
        {"999999999999999999999999999", 1, {M, M, M}, true},
        {"999999999999999999999999999", -1, {M, M, M}, false},
    };
    for (const Case& c : cases) {
        const InfInt a = big(c.a);
        EXPECT_TRUE(hasFields(a * c.factor, c.limbs, c.nonNegative)) << c.a << " * " << c.factor;
        InfInt product = a;
        InfInt& result = (product *= c.factor);
        EXPECT_EQ(&result, &product);
        EXPECT_TRUE(hasFields(product, c.limbs, c.nonNegative)) << c.a << " *= " << c.factor;
    }
}

// Eight steps reach 10^8, still one limb; the ninth makes 10^9 and must open a second.
TEST(MultiplyByInt, RepeatedTimesTen) {
    InfInt value(1);
    for (int step = 0; step < 8; ++step) {
        value *= 10;
    }
    EXPECT_TRUE(hasFields(value, {100000000}, true));
    value *= 10;
    EXPECT_TRUE(hasFields(value, {0, 1}, true));
    // Thirty factors of -10 flip the sign an even number of times, so the result is positive: 10^9
    // * 10^30 = 10^39.
    for (int step = 0; step < 30; ++step) {
        value *= -10;
    }
    EXPECT_TRUE(matches(value, power(10, 39)));
}

// -2147483648 has no positive int counterpart, so its magnitude needs care.
TEST(MultiplyByInt, MostNegativeFactor) {
    // Full limbs give the largest carries: over the 45 limbs of 10^405 - 1 the carry settles at
    // 2147483647, more than one limb can hold, so the product ends up two limbs longer. 10^63 + 1
    // has zero limbs between its ends instead.
    const mpz_class operands[] = {
        0,
        1,
        -1,
        999999999,
        -1000000000,
        mpz_class("4294967296"),
        mpz_class("-17999999999999999999"),
        mpz_class("18446744073709551615"),
        power(10, 36) - 1,
        -(power(10, 9 * 45) - 1),
        power(10, 9 * 7) + 1,
    };
    for (const mpz_class& v : operands) {
        const mpz_class expected = v * mpz_class(INT_MIN);
        EXPECT_TRUE(matches(fromMpz(v) * INT_MIN, expected)) << v.get_str() << " * INT_MIN";
        InfInt product = fromMpz(v);
        product *= INT_MIN;
        EXPECT_TRUE(matches(product, expected)) << v.get_str() << " *= INT_MIN";
    }
}

// Exact limbs for products small enough to work out by hand: 4294967296 squared is
// 18446744073709551616, so {709551616, 446744073, 18}. The square of 10^18 - 1 is 10^36 - 2 *
// 10^18 + 1, whose second limb is a zero that must not be lost.
TEST(Multiply, Table) {
    struct Case {
        const char* a;
        const char* b;
        std::vector<int> limbs;
        bool nonNegative;
    };
    const Case cases[] = {
        {"3", "3", {9}, true},
        {"999999999", "999999999", {1, 999999998}, true},
        {"1000000001", "1000000001", {1, 2, 1}, true},
        {"999999999999999999", "999999999999999999", {1, 0, 999999998, 999999999}, true},
        {"-7", "6", {42}, false},
        {"-7", "-6", {42}, true},
        {"0", "-5", {0}, true},
        {"-5", "0", {0}, true},
        {"4294967296", "4294967296", {709551616, 446744073, 18}, true},
        {"-1", "999999999999999999999999999", {M, M, M}, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(hasFields(big(c.a) * big(c.b), c.limbs, c.nonNegative)) << c.a << " * " << c.b;
        EXPECT_TRUE(hasFields(big(c.b) * big(c.a), c.limbs, c.nonNegative)) << c.b << " * " << c.a;
    }
}

// Lengths on both sides of the Karatsuba threshold (96 limbs, 112 with the
// AVX-512 products, whose pieces of sixteen limbs come in too), of the
// schoolbook method's blocks of eighteen rows and of its paired form (34 limbs
// in the shorter operand, 96 in the longer, odd lengths leaving half a pair),
// of the columns (up to eight limbs, and nine or ten by up to eight),
// near-equal and very unequal, with limb patterns whose products carry in
// every column.
TEST(Multiply, LongAndUnbalancedOperandsAgreeWithGmp) {
    Random rng = seededRandom();
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {39, 39},  {40, 40},  {41, 41},   {39, 40},   {40, 79},  {40, 80},   {41, 81},  {64, 64},
        {63, 100}, {127, 128}, {200, 150}, {257, 256}, {3, 500},  {500, 3},   {100, 2000}, {39, 1000},
        {40, 1000}, {41, 123}, {80, 161},  {1, 700},  {300, 301}, {45, 90},  {46, 91},
        {17, 17},  {18, 18},  {19, 19},   {18, 37},   {19, 1000}, {95, 95},  {96, 96},  {97, 97},
        {95, 96},  {96, 191}, {96, 192},  {97, 193},  {95, 1000}, {96, 1000}, {97, 500},
        {5, 5},    {5, 6},    {7, 10},    {33, 33},   {34, 34},   {35, 35},  {34, 96},  {33, 95},
        {34, 97},  {35, 96},  {96, 34},   {111, 111}, {112, 112}, {113, 113}, {111, 112}, {112, 224},
        {113, 227}, {16, 16},  {17, 200}, {9, 5},    {9, 8},     {10, 6},   {8, 10},   {10, 8},
    };
    for (const auto& [aLength, bLength] : lengths) {
        for (const Shape shape : allShapes) {
            mpz_class x = denotedValue(makeLimbs(rng, aLength, shape), true);
            // The second operand takes either the shape of the first or a random one, so that like
            // patterns meet as well as unlike ones. Both start as non-negative and get their signs
            // separately below, which allows all four combinations.
            mpz_class y = denotedValue(makeLimbs(rng, bLength, rng.chance(50) ? shape : randomShape(rng)), true);
            if (rng.chance(50)) {
                x = -x;
            }
            if (rng.chance(50)) {
                y = -y;
            }
            const InfInt a = fromMpz(x);
            const InfInt b = fromMpz(y);
            EXPECT_TRUE(matches(a * b, x * y)) << aLength << " x " << bLength << " limbs, shape "
                                               << static_cast<int>(shape);
            // The product must leave its operands as they were; a fresh conversion from GMP's
            // value shows whether any limb or the sign has changed.
            EXPECT_TRUE(sameFields(a, fromMpz(x)));
            EXPECT_TRUE(sameFields(b, fromMpz(y)));
        }
    }
}

// An operator whose result is also its operand, or whose operands are one
// and the same object.
TEST(Aliasing, OperandIsAlsoTheResult) {
    // The lengths run from one limb to 91. The last value has 45 full limbs, then zeros up to a
    // single 1 at the top, so its square mixes long carries with empty stretches.
    const mpz_class values[] = {0,
                                1,
                                -1,
                                999999999,
                                -mpz_class("999999999999999999"),
                                mpz_class("17999999999999999999"),
                                power(10, 36) - 1,
                                -(power(10, 9 * 50) - 1),
                                power(10, 9 * 90) + power(10, 9 * 45) - 1};
    for (const mpz_class& v : values) {
        for (const bool noted : {false, true}) {
            // As built from limbs, and as operations leave a value: with its
            // note, and room to grow in place once it is on the heap.
            SCOPED_TRACE(noted ? "noted, with room" : "from limbs");
            // Makes a new value for each check, since the one before has usually overwritten x.
            // The two spare limbs let a result that carries into a new limb fit in the block its
            // operand already occupies.
            const auto start = [&v, noted] {
                InfInt value = fromMpz(v);
                if (noted) {
                    value.limbs.reserve(value.limbs.size() + 2);
                    value.correct(false, true);
                }
                return value;
            };
            const InfInt original = start();
            InfInt x = start();
            // Through a reference, so that the compiler does not flag the
            // deliberate self-assignment.
            InfInt& sameX = x;
            // Each limb of the operand is a limb of the result too, so one that is overwritten
            // before its last read would spoil the sum.
            x += sameX;
            EXPECT_TRUE(matches(x, 2 * v)) << "x += x for " << v.get_str();
            x = start();
            x -= sameX;
            EXPECT_TRUE(matches(x, 0)) << "x -= x for " << v.get_str();
            x = start();
            x = x + x;
            EXPECT_TRUE(matches(x, 2 * v)) << "x = x + x for " << v.get_str();
            x = start();
            x = x - x;
            EXPECT_TRUE(matches(x, 0)) << "x = x - x for " << v.get_str();
            x = start();
            x = x * x;
            EXPECT_TRUE(matches(x, v * v)) << "x = x * x for " << v.get_str();
            x = start();
            EXPECT_TRUE(matches(x * x, v * v)) << "x * x for " << v.get_str();
            // With the product not stored back, x must still have the limbs and sign it started
            // with, even though it served as both operands.
            EXPECT_TRUE(sameFields(x, original));
            // Zero is left out because it cannot be a divisor. The first two checks store nothing
            // in x, so x = x / x can follow without a new start; afterwards x is 1 and has to be
            // rebuilt for the remainder.
            if (v != 0) {
                EXPECT_TRUE(matches(x / x, 1)) << "x / x for " << v.get_str();
                EXPECT_TRUE(matches(x % x, 0)) << "x % x for " << v.get_str();
                x = x / x;
                EXPECT_TRUE(matches(x, 1)) << "x = x / x for " << v.get_str();
                x = start();
                x = x % x;
                EXPECT_TRUE(matches(x, 0)) << "x = x % x for " << v.get_str();
            }
        }
    }
}

// A value that shrinks in place keeps its heap block (capacity only grows), so
// the short paths meet values of one to three limbs on the heap as well as
// inline ones; both must give the same results.
TEST(HeapStorage, ShortValuesOnTheHeapComputeLikeInlineOnes) {
    // Within this test the name hides the helper big(), so values are built with fromMpz. 10^54 +
    // 12345 takes seven limbs, too many to be held inline.
    const mpz_class big = power(10, 9 * 6) + 12345;
    // Reaches the wanted value by subtraction, big - (big - value) = value, so the object begins
    // long and shrinks in place. Converting the value directly would give an inline one.
    const auto onTheHeap = [&big](const mpz_class& value) {
        InfInt x = fromMpz(big);
        x -= fromMpz(big - value);
        return x;
    };
    const mpz_class values[] = {0, 7, -999999999, mpz_class("17999999999999999999"), -power(10, 18)};
    const mpz_class others[] = {1, -3, 999999999, mpz_class("-1000000000000")};
    for (const mpz_class& v : values) {
        InfInt x = onTheHeap(v);
        ASSERT_TRUE(matches(x, v));
        // Stops the test if the value is inline after all, since the checks below would then pass
        // without touching the case they are for.
        ASSERT_FALSE(x.limbs.isInline()) << "the test needs a short value on the heap";
        const InfInt inlineX = fromMpz(v);
        EXPECT_TRUE(matches(x + x, v + v)) << v.get_str() << " + itself";
        EXPECT_TRUE(matches(x - x, 0)) << v.get_str() << " - itself";
        for (const mpz_class& w : others) {
            const InfInt y = fromMpz(w);
            EXPECT_TRUE(matches(x + y, v + w)) << v.get_str() << " + " << w.get_str();
            EXPECT_TRUE(matches(y - x, w - v)) << w.get_str() << " - " << v.get_str();
            // The second operand is tried inline and then on the heap, so that the short paths see
            // mixed storage as well as two heap blocks.
            const InfInt heldY = onTheHeap(w);
            EXPECT_TRUE(matches(x + heldY, v + w)) << v.get_str() << " + " << w.get_str() << ", both on the heap";
            EXPECT_TRUE(matches(heldY - x, w - v)) << w.get_str() << " - " << v.get_str() << ", both on the heap";
            EXPECT_TRUE(matches(x * y, v * w)) << v.get_str() << " * " << w.get_str();
            // GMP's operators truncate toward zero and give the remainder the sign of the
            // dividend, and InfInt has to agree: 7 / -3 is -2 and 7 % -3 is 1. None of the
            // divisors in others is zero.
            EXPECT_TRUE(matches(x / y, v / w)) << v.get_str() << " / " << w.get_str();
            EXPECT_TRUE(matches(x % y, v % w)) << v.get_str() << " % " << w.get_str();
            EXPECT_EQ(x < y, v < w);
            EXPECT_EQ(y < x, w < v);
        }
        EXPECT_TRUE(x == inlineX);
        EXPECT_EQ(x.toString(), v.get_str());
        // The copy may be stored differently from x, so the increment is tried on the copy first
        // and then on x itself.
        InfInt stepped = x;
        stepped++;
        EXPECT_TRUE(matches(stepped, v + 1));
        x++;
        EXPECT_TRUE(matches(x, v + 1));
        // Comes on top of the increment above, hence v + 1 + 5 = v + 6.
        x += InfInt(5);
        EXPECT_TRUE(matches(x, v + 6));
    }
}

// Short values keep their magnitude in a note of the limb container for the
// fast paths.  Writing through the public fields must not leave a stale one:
// every operator sees the changed value.
TEST(PublicFields, ChangedShortValuesComputeWithTheirNewValue) {
    struct Change {
        const char* name;
        std::function<void(InfInt&)> apply;
        mpz_class value;
    };
    // Each change starts from 5000000007, limbs {7, 5}, and lists the value the fields denote
    // afterwards. Pushing 1 adds 10^18; inserting a low 0 multiplies by 10^9; a low limb of
    // 1000000002 counts in full, 5000000000 + 1000000002 = 6000000002.
    const Change changes[] = {
        {"limbs[0] = 8", [](InfInt& x) { x.limbs[0] = 8; }, mpz_class("5000000008")},
        {"back() = 6", [](InfInt& x) { x.limbs.back() = 6; }, mpz_class("6000000007")},
        {"push_back(1)", [](InfInt& x) { x.limbs.push_back(1); }, mpz_class("1000000005000000007")},
        {"pop_back()", [](InfInt& x) { x.limbs.pop_back(); }, 7},
        {"insert a low 0", [](InfInt& x) { x.limbs.insert(x.limbs.begin(), 0); }, mpz_class("5000000007000000000")},
        {"resize(1)", [](InfInt& x) { x.limbs.resize(1); }, 7},
        {"assign {3}", [](InfInt& x) { x.limbs = {3}; }, 3},
        {"nonNegative = false", [](InfInt& x) { x.nonNegative = false; }, mpz_class("-5000000007")},
        {"a zero top limb", [](InfInt& x) { x.limbs.data()[1] = 0; }, 7},
        {"a limb out of range", [](InfInt& x) { x.limbs[0] = InfInt::limbBase + 2; }, mpz_class("6000000002")},
    };
    for (const Change& change : changes) {
        // Built by a product and a sum, because the result of an operation carries a note; the
        // assertion after it makes sure there is one that could go stale.
        InfInt x = InfInt(5) * InfInt(InfInt::limbBase) + InfInt(7);
        ASSERT_TRUE(x.limbs.hasNote()) << "the test needs a value with a note";
        change.apply(x);
        const mpz_class& v = change.value;
        EXPECT_TRUE(matches(x + InfInt(1), v + 1)) << change.name;
        EXPECT_TRUE(matches(x - InfInt(1), v - 1)) << change.name;
        EXPECT_TRUE(matches(x * InfInt(3), v * 3)) << change.name;
        EXPECT_TRUE(matches(x * 3, v * 3)) << change.name;
        // The row with the changed sign shows the rounding: -5000000007 / 2 must be -2500000003,
        // and the remainder by 1000 must be -7.
        EXPECT_TRUE(matches(x / InfInt(2), v / 2)) << change.name;
        EXPECT_TRUE(matches(x % InfInt(1000), v % 1000)) << change.name;
        // The arithmetic above has to cope with a zero top limb or a limb beyond the base, but
        // comparison and printing are asked only of values in normal form.
        if (inNormalForm(x)) {
            EXPECT_TRUE(x == fromMpz(v)) << change.name;
            EXPECT_TRUE(x < fromMpz(v + 1)) << change.name;
            EXPECT_FALSE(x < fromMpz(v)) << change.name;
            EXPECT_EQ(x.toString(), v.get_str()) << change.name;
        }
        // The increment changes x itself, perhaps from a form that is not normal. Adding zero then
        // reads it back through an operator, where a note left from before the step would give the
        // old value.
        x++;
        EXPECT_TRUE(matches(x + InfInt(0), v + 1)) << change.name;
    }
}

}  // namespace
