// Every operator against GMP on generated operands, with the normal form
// checked after every operation and const operands checked to be untouched.
#include "test_support.hpp"

namespace {

using namespace infint_test;

int sign(const mpz_class& v) {
    return sgn(v);
}

// The division identities, checked on the results themselves.
::testing::AssertionResult divisionHolds(const mpz_class& a, const mpz_class& b, const InfInt& quotient,
                                         const InfInt& remainder) {
    mpz_class q;
    mpz_class r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    if (::testing::AssertionResult check = matches(quotient, q); !check) {
        return check << " (quotient)";
    }
    if (::testing::AssertionResult check = matches(remainder, r); !check) {
        return check << " (remainder)";
    }
    const mpz_class qv = toMpz(quotient);
    const mpz_class rv = toMpz(remainder);
    if (qv * b + rv != a) {
        return ::testing::AssertionFailure() << "q * b + r != a";
    }
    if (abs(rv) >= abs(b)) {
        return ::testing::AssertionFailure() << "|r| >= |b|";
    }
    if (rv != 0 && sign(rv) != sign(a)) {
        return ::testing::AssertionFailure() << "remainder sign differs from the dividend's";
    }
    if (qv != 0 && sign(qv) != sign(a) * sign(b)) {
        return ::testing::AssertionFailure() << "quotient sign wrong";
    }
    return ::testing::AssertionSuccess();
}

// Every arithmetic operator, the text and the root of a and b against GMP's
// x and y; the operands must come out unchanged.
void expectOperatorsAgree(const InfInt& a, const InfInt& b, const mpz_class& x, const mpz_class& y, int factor,
                          const std::string& operands) {
    const InfInt aBefore = a;
    const InfInt bBefore = b;
    EXPECT_TRUE(matches(a + b, x + y)) << "a + b; " << operands;
    EXPECT_TRUE(matches(a - b, x - y)) << "a - b; " << operands;
    EXPECT_TRUE(matches(a * b, x * y)) << "a * b; " << operands;
    EXPECT_TRUE(matches(a * factor, x * factor)) << "a * factor; " << operands;
    InfInt sum = a;
    sum += b;
    EXPECT_TRUE(matches(sum, x + y)) << "a += b; " << operands;
    InfInt difference = a;
    difference -= b;
    EXPECT_TRUE(matches(difference, x - y)) << "a -= b; " << operands;
    InfInt product = a;
    product *= factor;
    EXPECT_TRUE(matches(product, x * factor)) << "a *= factor; " << operands;
    InfInt stepped = a;
    const InfInt returned = stepped++;
    EXPECT_TRUE(matches(stepped, x + 1)) << "a++; " << operands;
    EXPECT_TRUE(sameFields(returned, aBefore)) << "a++ returned; " << operands;
    if (y != 0) {
        EXPECT_TRUE(divisionHolds(x, y, a / b, a % b)) << operands;
    }
    EXPECT_EQ(a.toString(), x.get_str()) << operands;
    if (x > 0) {
        mpz_class root;
        mpz_sqrt(root.get_mpz_t(), x.get_mpz_t());
        EXPECT_TRUE(matches(a.intSqrt(), root)) << "intSqrt; " << operands;
    }
    EXPECT_TRUE(sameFields(a, aBefore)) << "a changed; " << operands;
    EXPECT_TRUE(sameFields(b, bBefore)) << "b changed; " << operands;
}

// The same value as it comes out of an operation, with its note: operands
// built from limbs have none, and the fast paths for short values read notes.
// A value of five limbs takes one only on the heap, where `onHeap` moves it
// (every other value keeps its note either way).
InfInt withNote(const InfInt& value, bool onHeap = false) {
    InfInt noted = value;
    if (onHeap) {
        noted.limbs.reserve(bigint::LimbVector::inlineCapacity + 1);
    }
    noted.correct(false, true);
    return noted;
}

TEST(Differential, EveryOperatorAgreesWithGmp) {
    Random rng = seededRandom();
    for (int round = 0; round < 6000 && !::testing::Test::HasFailure(); ++round) {
        const mpz_class x = randomValue(rng, 50);
        mpz_class y = randomValue(rng, 50);
        switch (rng.between(0, 9)) {
            case 0: y = x; break;
            case 1: y = -x; break;
            case 2: y = x + rng.between(-2, 2); break;
            default: break;
        }
        const int factor = randomFactor(rng);
        // Noted or not, as values from operations and from limbs come: noted
        // values on the heap go out of line where they lie.
        const InfInt a = rng.chance(50) ? withNote(fromMpz(x)) : fromMpz(x);
        const InfInt b = rng.chance(50) ? withNote(fromMpz(y)) : fromMpz(y);
        auto operands = [&] { return "a = " + describe(a) + ", b = " + describe(b) + ", factor " + std::to_string(factor); };

        expectOperatorsAgree(a, b, x, y, factor, operands());

        const int order = cmp(x, y);
        EXPECT_EQ(a == b, order == 0) << operands();
        EXPECT_EQ(a != b, order != 0) << operands();
        EXPECT_EQ(a < b, order < 0) << operands();
        EXPECT_EQ(a <= b, order <= 0) << operands();
        EXPECT_EQ(a > b, order > 0) << operands();

        EXPECT_TRUE(sameFields(a, fromMpz(x))) << "a changed; " << operands();
        EXPECT_TRUE(sameFields(b, fromMpz(y))) << "b changed; " << operands();
    }
}

// Products of a value on the heap with its note and one of two to five
// limbs held inline (four at most with a note): by columns from the long
// one's limbs up to 22 limbs, and beyond by the vector kernel's short form
// (two, four or eight products a block), the product by two limbs or the
// rows of products by a limb.  A long value of five limbs comes both on the
// heap and held inline.  Every shape on both sides, in both orders.
TEST(Differential, ProductsByShortValuesAgreeWithGmp) {
    Random rng = seededRandom();
    const std::size_t longLengths[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                       19, 20, 21, 22, 23, 24, 47, 48, 71, 72, 100};
    for (const std::size_t aLength : longLengths) {
        for (std::size_t bLength = 2; bLength <= 5 && !::testing::Test::HasFailure(); ++bLength) {
            for (const Shape aShape : allShapes) {
                for (const Shape bShape : allShapes) {
                    mpz_class x = denotedValue(makeLimbs(rng, aLength, aShape), true);
                    mpz_class y = denotedValue(makeLimbs(rng, bLength, bShape), true);
                    if (rng.chance(50)) {
                        x = -x;
                    }
                    if (rng.chance(50)) {
                        y = -y;
                    }
                    for (const bool onHeap : {true, false}) {
                        if (!onHeap && aLength != 5) {
                            continue;
                        }
                        const InfInt a = withNote(fromMpz(x), onHeap);
                        const InfInt b = withNote(fromMpz(y));
                        EXPECT_TRUE(matches(a * b, x * y)) << describe(a) << " * " << describe(b);
                        EXPECT_TRUE(matches(b * a, x * y)) << describe(b) << " * " << describe(a);
                        EXPECT_TRUE(sameFields(a, withNote(fromMpz(x), onHeap))) << describe(a);
                        EXPECT_TRUE(sameFields(b, withNote(fromMpz(y)))) << describe(b);
                    }
                }
            }
        }
    }
}

// Values one step either side of powers of the base, where every limb
// carries or borrows, combined with each other.
TEST(Differential, NeighboursOfPowersOfTheBase) {
    std::vector<mpz_class> values;
    for (const unsigned long limbs : {1ul, 2ul, 3ul, 4ul, 5ul, 8ul, 39ul, 40ul, 41ul}) {
        const mpz_class p = power(10, 9 * limbs);
        for (const mpz_class& v : {mpz_class(p - 1), p, mpz_class(p + 1), mpz_class(2 * p - 1)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const mpz_class& x : values) {
        const InfInt a = fromMpz(x);
        InfInt stepped = a;
        stepped++;
        EXPECT_TRUE(matches(stepped, x + 1)) << x.get_str() << "++";
        for (const mpz_class& y : values) {
            const InfInt b = fromMpz(y);
            EXPECT_TRUE(matches(a + b, x + y)) << x.get_str() << " + " << y.get_str();
            EXPECT_TRUE(matches(a - b, x - y)) << x.get_str() << " - " << y.get_str();
            EXPECT_TRUE(matches(a * b, x * y)) << x.get_str() << " * " << y.get_str();
            EXPECT_TRUE(divisionHolds(x, y, a / b, a % b)) << x.get_str() << " / " << y.get_str();
        }
    }
}

// A value times itself, which takes the squaring paths (each product of two
// different digits made once and doubled; Karatsuba's method on squares from
// 96 limbs, 112 with the AVX-512 products): every length up to 140 and some
// longer, in every limb shape,
// each against GMP and against the product with an equal copy.
TEST(Differential, SquaresAgreeWithGmp) {
    Random rng = seededRandom();
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 140; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n : {191u, 192u, 193u, 385u, 1000u}) {
        lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        for (const Shape shape : allShapes) {
            const mpz_class x = denotedValue(makeLimbs(rng, n, shape), rng.chance(50));
            const InfInt a = fromMpz(x);
            const InfInt copy = fromMpz(x);
            EXPECT_TRUE(matches(a * a, x * x)) << n << " limbs: square of " << x.get_str();
            EXPECT_TRUE(matches(a * copy, x * x)) << n << " limbs: product with a copy of " << x.get_str();
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// Short values with their notes, where the fast paths run: random ones of one
// to five limbs and the edges of those paths (2^63, 2^64 - 2, 2^64, 10^36,
// and 2^97, whose product with 2^31 is 2^128, and their neighbours), each
// combined with each, noted or not.
TEST(Differential, ShortValuesWithNotesAgreeWithGmp) {
    Random rng = seededRandom();
    std::vector<mpz_class> values = {0, 1, 2, M, B};
    for (const mpz_class& edge :
         {power(2, 63), power(2, 64), power(2, 97), power(10, 36), power(10, 27), power(10, 18)}) {
        for (int step = -3; step <= 2; ++step) {
            values.push_back(edge + step);
        }
    }
    const std::size_t edgeCount = values.size();
    for (std::size_t i = 0; i < edgeCount; ++i) {
        values.push_back(-values[i]);
    }
    for (int k = 0; k < 40; ++k) {
        values.push_back(randomValue(rng, 5));
    }
    for (const mpz_class& x : values) {
        const InfInt a = withNote(fromMpz(x), rng.chance(50));
        ASSERT_TRUE(a.limbs.hasNote() || a.limbs.size() > 4) << x.get_str();
        EXPECT_TRUE(matches(a * INT_MIN, x * INT_MIN)) << x.get_str() << " * INT_MIN";
        for (const mpz_class& y : values) {
            const InfInt b = rng.chance(80) ? withNote(fromMpz(y), rng.chance(50)) : fromMpz(y);
            const int factor = randomFactor(rng);
            auto operands = [&] { return "a = " + x.get_str() + ", b = " + describe(b) + ", factor " + std::to_string(factor); };
            expectOperatorsAgree(a, b, x, y, factor, operands());
            const int order = cmp(x, y);
            EXPECT_EQ(a == b, order == 0) << operands();
            EXPECT_EQ(a < b, order < 0) << operands();
            EXPECT_EQ(a <= b, order <= 0) << operands();
            EXPECT_EQ(b < a, order > 0) << operands();
            // A value that shrank in place keeps its old limbs past its size.
            InfInt shrunk = a;
            shrunk *= 0;
            shrunk += InfInt(7);
            EXPECT_TRUE(matches(shrunk + b, y + 7)) << "(a * 0 + 7) + b; " << operands();
            EXPECT_TRUE(matches(b - shrunk, y - 7)) << "b - (a * 0 + 7); " << operands();
            InfInt grown = shrunk;
            grown += b;
            EXPECT_TRUE(matches(grown, y + 7)) << "(a * 0 + 7) += b; " << operands();
            InfInt lowered = shrunk;
            lowered -= b;
            EXPECT_TRUE(matches(lowered, 7 - y)) << "(a * 0 + 7) -= b; " << operands();
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Sums of two values of four limbs, and products of one by an int, that carry
// into a fifth limb are held inline without a note: every operator must read
// them from their limbs.  Copies of five-limb values held on the heap, with a
// note, must not land inline with it.
TEST(Differential, FiveLimbResultsHeldInlineAgreeWithGmp) {
    Random rng = seededRandom();
    // Magnitudes of four limbs with a top limb of at least 5 * 10^8, so that
    // any two of them carry; limbs of 0 and 999999999 from the shapes.
    auto fourLimbs = [&rng] {
        std::vector<int> limbs = makeLimbs(rng, 4, randomShape(rng));
        limbs[3] = rng.chance(20) ? M : static_cast<int>(rng.between(B / 2, M));
        return denotedValue(limbs, true);
    };
    for (int round = 0; round < 60 && !::testing::Test::HasFailure(); ++round) {
        const bool negative = rng.chance(50);
        const mpz_class x = negative ? mpz_class(-fourLimbs()) : fourLimbs();
        const mpz_class y = negative ? mpz_class(-fourLimbs()) : fourLimbs();
        const int factor = static_cast<int>(rng.between(2, INT_MAX)) * (rng.chance(50) ? 1 : -1);
        const InfInt a = withNote(fromMpz(x));
        const InfInt sum = a + withNote(fromMpz(y));
        InfInt product = a;
        product *= factor;
        ASSERT_TRUE(matches(sum, x + y)) << x.get_str() << " + " << y.get_str();
        ASSERT_TRUE(matches(product, x * factor)) << x.get_str() << " * " << factor;
        EXPECT_TRUE(sum.limbs.isInline()) << "a sum of five limbs is held inline";
        for (const InfInt* value : {&sum, static_cast<const InfInt*>(&product)}) {
            const mpz_class v = toMpz(*value);
            for (int k = 0; k < 6; ++k) {
                const mpz_class w = k == 0 ? v : k == 1 ? mpz_class(-v) : randomValue(rng, 6);
                const InfInt b = k == 0 ? *value : withNote(fromMpz(w), rng.chance(50));
                expectOperatorsAgree(*value, b, v, w, randomFactor(rng), "a = " + v.get_str() + ", b = " + w.get_str());
                InfInt copied(1);
                copied = b;
                EXPECT_TRUE(matches(copied, w)) << "a copy of " << describe(b);
            }
            InfInt doubled = *value;
            doubled += doubled;
            EXPECT_TRUE(matches(doubled, 2 * v)) << "a += a for a = " << v.get_str();
        }
    }
}

// A value of five limbs held inline steps in place by short values: back to
// four limbs with a note (its magnitude below 2^64 at the edges), within five
// limbs, or on to six on the heap.  Each step is checked, and a value that
// grows to five limbs and shrinks again, as `x += b; x -= b` does, too.
TEST(Differential, FiveLimbValuesHeldInlineStepInPlace) {
    const mpz_class base36 = power(10, 36);
    const mpz_class two64 = power(2, 64);
    // Five-limb values as the operators make them: sums of two values of
    // four limbs and products of one by an int that carry into a fifth limb.
    const InfInt nines = withNote(fromMpz(base36 - 1));
    std::vector<InfInt> fives = {nines + InfInt(1), nines + nines, nines + withNote(fromMpz(two64 + 12345)),
                                 nines * 1000000000, nines * -999999999};
    for (const InfInt& five : fives) {
        ASSERT_TRUE(five.limbs.isInline() && five.limbs.size() == 5 && !five.limbs.hasNote()) << describe(five);
        const mpz_class x = toMpz(five);
        const mpz_class above = abs(x) - base36;  // what the low four limbs hold
        std::vector<mpz_class> steps = {1,
                                        2,
                                        above,
                                        above + 1,
                                        base36 - 1,
                                        abs(x) - 1,
                                        abs(x) - two64,
                                        abs(x) - two64 + 1,
                                        abs(x) - two64 + 2,
                                        abs(x) - two64 + 3,
                                        power(10, 45) - abs(x),
                                        power(10, 45) - abs(x) - 1};
        for (const mpz_class& step : steps) {
            if (step <= 0 || step >= base36) {
                continue;  // short values only
            }
            for (const mpz_class& y : {step, mpz_class(-step)}) {
                const InfInt b = withNote(fromMpz(y));
                InfInt sum = five;
                sum += b;
                EXPECT_TRUE(matches(sum, x + y)) << x.get_str() << " += " << y.get_str();
                InfInt difference = five;
                difference -= b;
                EXPECT_TRUE(matches(difference, x - y)) << x.get_str() << " -= " << y.get_str();
                InfInt bouncing = five;
                for (int k = 0; k < 3; ++k) {
                    bouncing -= b;
                    EXPECT_TRUE(matches(bouncing, x - y)) << x.get_str() << " -= " << y.get_str() << ", step " << k;
                    bouncing += b;
                    EXPECT_TRUE(matches(bouncing, x)) << "back to " << x.get_str() << ", step " << k;
                }
            }
        }
    }
}

// A value cut from four limbs to three through `limbs` keeps its old fourth
// limb in storage; corrected, it has a note again, and the short paths must
// read only the limbs it has.
TEST(Differential, StoredLimbsPastTheSizeAreNotRead) {
    Random rng = seededRandom();
    for (const mpz_class& low :
         {mpz_class(power(2, 64) - 2), mpz_class(power(2, 64) + 12345), mpz_class(power(10, 27) - 1)}) {
        InfInt cut = fromMpz(low + 987654321 * power(10, 27));
        cut.limbs.pop_back();
        cut.correct(false, true);
        ASSERT_TRUE(cut.limbs.hasNote()) << low.get_str();
        for (int k = 0; k < 40; ++k) {
            const mpz_class y = randomValue(rng, 4);
            expectOperatorsAgree(cut, withNote(fromMpz(y)), low, y, randomFactor(rng),
                                 "a = " + low.get_str() + " cut from four limbs, b = " + y.get_str());
        }
    }
}

// Operands that are not in normal form are read as the value their fields
// denote, and the results are still in normal form.
TEST(Differential, WorkingFormOperandsAreReadAsTheirValue) {
    Random rng = seededRandom();
    static constexpr int edges[] = {0, 0, 0, 1, -1, M, -M, B, -B, INT_MAX, INT_MIN, 17, 18};
    auto workingForm = [&rng] {
        if (rng.chance(10)) {
            // A zero of several limbs, flagged either way.
            std::vector<int> zero(static_cast<std::size_t>(rng.between(1, 5)), 0);
            if (rng.chance(50)) {
                zero[0] = -B;
                zero.push_back(1);
            }
            return withFields(zero, rng.chance(50));
        }
        std::vector<int> limbs(static_cast<std::size_t>(rng.between(0, 7)));
        for (int& limb : limbs) {
            switch (rng.between(0, 2)) {
                case 0: limb = edges[rng.between(0, std::size(edges) - 1)]; break;
                case 1: limb = rng.limb(); break;
                default: limb = static_cast<int>(rng.between(INT_MIN, INT_MAX)); break;
            }
        }
        return withFields(limbs, rng.chance(50));
    };
    for (int round = 0; round < 3000 && !::testing::Test::HasFailure(); ++round) {
        const InfInt a = workingForm();
        // Normal values with notes too, which the header's short paths take
        // with a working form of five limbs held inline.
        const InfInt b = rng.chance(20)   ? fromMpz(randomValue(rng, 5))
                         : rng.chance(20) ? withNote(fromMpz(randomValue(rng, 4)))
                                          : workingForm();
        const mpz_class x = toMpz(a);
        const mpz_class y = toMpz(b);
        const int factor = randomFactor(rng);
        auto operands = [&] { return "a = " + describe(a) + ", b = " + describe(b) + ", factor " + std::to_string(factor); };

        expectOperatorsAgree(a, b, x, y, factor, operands());
    }
}

// Working forms that denote zero, flagged negative or not, act as zero in
// every operator.
TEST(Differential, ZeroWorkingFormsActAsZero) {
    const InfInt zeros[] = {
        withFields({0, 0}, false),       withFields({0, 0, 0, 0, 0, 0}, false), withFields({-1000000000, 1}, false),
        withFields({1000000000, -1}, true), withFields({}, false),              withFields({0}, false),
        withFields({0, 0, 0}, true),
    };
    const mpz_class others[] = {1, -1, 7, -999999999, mpz_class("-1000000000000000000000000000"),
                                power(10, 9 * 45) + 3};
    for (const InfInt& zero : zeros) {
        const InfInt before = zero;
        const std::string what = describe(zero);
        for (const mpz_class& v : others) {
            const InfInt other = fromMpz(v);
            EXPECT_TRUE(matches(zero + other, v)) << what;
            EXPECT_TRUE(matches(other + zero, v)) << what;
            EXPECT_TRUE(matches(zero - other, -v)) << what;
            EXPECT_TRUE(matches(other - zero, v)) << what;
            EXPECT_TRUE(matches(zero * other, 0)) << what;
            EXPECT_TRUE(matches(other * zero, 0)) << what;
            EXPECT_TRUE(matches(zero / other, 0)) << what << " / " << v.get_str();
            EXPECT_TRUE(matches(zero % other, 0)) << what << " % " << v.get_str();
            InfInt sum = zero;
            sum += other;
            EXPECT_TRUE(matches(sum, v)) << what;
            InfInt difference = zero;
            difference -= other;
            EXPECT_TRUE(matches(difference, -v)) << what;
            CerrCapture cerr;
            EXPECT_TRUE(matches(other / zero, 0)) << what;
            EXPECT_TRUE(matches(other % zero, 0)) << what;
            EXPECT_EQ(cerr.text(), "Division by zero!\nDivision by zero!\n") << what;
        }
        EXPECT_TRUE(matches(zero + zero, 0)) << what;
        EXPECT_TRUE(matches(zero - zero, 0)) << what;
        EXPECT_TRUE(matches(zero * INT_MIN, 0)) << what;
        EXPECT_TRUE(matches(zero * -1, 0)) << what;
        InfInt scaled = zero;
        scaled *= -3;
        EXPECT_TRUE(matches(scaled, 0)) << what;
        InfInt stepped = zero;
        stepped++;
        EXPECT_TRUE(matches(stepped, 1)) << what;
        EXPECT_EQ(zero.toString(), "0") << what;
        {
            CerrCapture cerr;
            EXPECT_TRUE(matches(zero.intSqrt(), 0)) << what;
            EXPECT_EQ(cerr.text(), "intSqrt called for non-positive integer: 0\n") << what;
        }
        EXPECT_TRUE(sameFields(zero, before)) << what;
    }
}

}  // namespace
