// The limb kernels that come in three versions, the portable loops and the
// AVX2 and AVX-512 ones, and the products of two values with and without the
// AVX-512 kernel, each checked against GMP directly: the public operators
// reach only the version that this machine dispatches to.  Lengths run across
// the vector loops' blocks of eight and sixteen limbs and their hand-over to
// the portable loops, and the limb shapes make carries and borrows run
// through whole blocks.
#include "Kernels.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace infint_test;
namespace kernels = bigint::kernels;

struct KernelSet {
    const char* name;
    bool (*available)();
    int (*add)(int*, const int*, std::size_t, const int*, std::size_t);
    int (*subtract)(int*, const int*, std::size_t, const int*, std::size_t);
    std::uint64_t (*multiply)(int*, const int*, std::size_t, std::uint32_t);
};

int portableAdd(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return kernels::portable::add(out, a, aLength, b, bLength);
}
int portableSubtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return kernels::portable::subtract(out, a, aLength, b, bLength);
}
std::uint64_t portableMultiply(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    return kernels::portable::multiplyByWord(out, a, length, factor);
}
std::uint64_t avx2Multiply(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    return kernels::avx2::multiplyByLimb(out, a, length, factor);
}

std::uint64_t avx512Multiply(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    return kernels::avx512::multiplyByLimb(out, a, length, factor);
}

bool everywhere() { return true; }

const KernelSet portableKernels{"portable", everywhere, portableAdd, portableSubtract, portableMultiply};
const KernelSet avx2Kernels{"avx2", kernels::avx2::available, kernels::avx2::add, kernels::avx2::subtract,
                            avx2Multiply};
const KernelSet avx512Kernels{"avx512", kernels::avx512::available, kernels::avx512::add,
                              kernels::avx512::subtract, avx512Multiply};

mpz_class valueOf(const std::vector<int>& limbs) { return denotedValue(limbs, true); }

// The limbs are in 0..limbMax and, with `top` times B^(their count) added,
// make `expected`.
::testing::AssertionResult limbsMake(const std::vector<int>& limbs, std::int64_t top, const mpz_class& expected) {
    for (int limb : limbs) {
        if (limb < 0 || limb > M) {
            return ::testing::AssertionFailure() << "limb " << limb << " out of range";
        }
    }
    const mpz_class value = valueOf(limbs) + mpz_class(std::to_string(top)) * power(B, limbs.size());
    if (value != expected) {
        return ::testing::AssertionFailure() << "got " << value.get_str() << ", expected " << expected.get_str();
    }
    return ::testing::AssertionSuccess();
}

using ProductKernel = void (*)(int*, const int*, std::size_t, const int*, std::size_t);

// Runs a product kernel on a and b (b the same vector as a for a square)
// into an output with guard limbs past its aLength + bLength, and checks that
// those limbs make a * b and that nothing past them was written.
::testing::AssertionResult multipliesLikeGmp(ProductKernel multiply, const std::vector<int>& a,
                                             const std::vector<int>& b) {
    const std::size_t length = a.size() + b.size();
    std::vector<int> out(length + 8, -7);
    multiply(out.data(), a.data(), a.size(), b.data(), b.size());
    const std::vector<int> beyond(out.begin() + static_cast<std::ptrdiff_t>(length), out.end());
    out.resize(length);
    if (beyond != std::vector<int>(8, -7)) {
        return ::testing::AssertionFailure() << "written past the product, lengths " << a.size() << " and " << b.size();
    }
    return limbsMake(out, 0, valueOf(a) * valueOf(b)) << ", lengths " << a.size() << " and " << b.size();
}

// For each pair of lengths and every limb shape of a, with b of the same
// shape or a random one: a * b and the square a * a.
template <std::size_t count>
void expectEveryShapeMultipliesLikeGmp(Random& rng, const char* name, ProductKernel multiply,
                                       const std::pair<std::size_t, std::size_t> (&lengths)[count]) {
    for (const auto& [aLength, bLength] : lengths) {
        for (const Shape shape : allShapes) {
            const std::vector<int> a = makeLimbs(rng, aLength, shape);
            const std::vector<int> b = makeLimbs(rng, bLength, rng.chance(50) ? shape : randomShape(rng));
            EXPECT_TRUE(multipliesLikeGmp(multiply, a, b)) << name << ", shape " << static_cast<int>(shape);
            EXPECT_TRUE(multipliesLikeGmp(multiply, a, a)) << name << " square, shape " << static_cast<int>(shape);
        }
    }
}

using SumKernel = int (*)(int*, const int*, std::size_t, const int*, std::size_t);

// Runs a sum (sign 1) or difference (sign -1) kernel with its output apart
// from the operands, over a and over b, and checks each time that the limbs
// with the returned carry added (or borrow taken off) make a + b (a - b).
void checkPlacements(SumKernel kernel, int sign, const std::vector<int>& a, const std::vector<int>& b,
                     const std::string& what) {
    const std::size_t length = a.size();
    const mpz_class expected = valueOf(a) + sign * valueOf(b);
    std::vector<int> apart(length + 1, -7);
    std::vector<int> overA = a;
    std::vector<int> overB = b;
    overA.resize(length + 1, -7);
    overB.resize(length + 1, -7);
    const struct {
        const char* name;
        std::vector<int>& out;
        const int* x;
        const int* y;
    } placements[] = {{"apart", apart, a.data(), b.data()},
                      {"over a", overA, overA.data(), b.data()},
                      {"over b", overB, a.data(), overB.data()}};
    for (const auto& placement : placements) {
        const int returned = kernel(placement.out.data(), placement.x, length, placement.y, b.size());
        placement.out.resize(length);
        EXPECT_TRUE(limbsMake(placement.out, sign * returned, expected)) << what << ", output " << placement.name;
    }
}

void PrintTo(const KernelSet& set, std::ostream* out) { *out << set.name; }

// Lengths around the vector loops' blocks of eight and sixteen limbs (with
// the tails that go to the portable loop in place), around the 64 columns
// that one pass of the product's carries covers, and a few long ones.
std::vector<std::size_t> kernelLengths() {
    std::vector<std::size_t> result;
    for (std::size_t n = 1; n <= 34; ++n) {
        result.push_back(n);
    }
    for (std::size_t n : {49, 50, 51, 52, 55, 56, 57, 63, 64, 65, 100, 257}) {
        result.push_back(n);
    }
    return result;
}

class KernelsTest : public ::testing::TestWithParam<KernelSet> {
protected:
    void SetUp() override {
        if (!GetParam().available()) {
            GTEST_SKIP() << "this machine lacks " << GetParam().name;
        }
    }
};

TEST_P(KernelsTest, SumsAndDifferencesMatchGmpInPlaceAndApart) {
    const KernelSet& set = GetParam();
    Random rng = seededRandom();
    for (std::size_t aLength : kernelLengths()) {
        for (int trial = 0; trial < 24; ++trial) {
            const std::size_t bLength = trial % 3 == 0 ? aLength : static_cast<std::size_t>(rng.between(1, aLength));
            const std::vector<int> a = makeLimbs(rng, aLength, randomShape(rng));
            const std::vector<int> b = makeLimbs(rng, bLength, randomShape(rng));
            const std::string lengths = std::string(set.name) + ", lengths " + std::to_string(aLength) + " and " +
                                        std::to_string(bLength);
            checkPlacements(set.add, 1, a, b, "sum, " + lengths);
            // Below b the difference wraps: a - b + B^aLength, with borrow 1.
            checkPlacements(set.subtract, -1, a, b, "difference, " + lengths);
        }
    }
}

TEST_P(KernelsTest, ProductsByALimbMatchGmp) {
    const KernelSet& set = GetParam();
    Random rng = seededRandom();
    const std::uint32_t edgeFactors[] = {0, 1, 2, 3, 10, 999999, 500000000, 999999998, M};
    for (std::size_t length : kernelLengths()) {
        for (int trial = 0; trial < 24; ++trial) {
            const std::uint32_t factor = trial < static_cast<int>(std::size(edgeFactors))
                                             ? edgeFactors[trial]
                                             : static_cast<std::uint32_t>(rng.limb());
            const std::vector<int> a = makeLimbs(rng, length, randomShape(rng));
            const mpz_class expected = valueOf(a) * factor;

            std::vector<int> apart(length, -7);
            const std::uint64_t carry = set.multiply(apart.data(), a.data(), length, factor);
            EXPECT_TRUE(limbsMake(apart, static_cast<std::int64_t>(carry), expected))
                << set.name << " apart, length " << length << ", factor " << factor;

            std::vector<int> inPlace = a;
            const std::uint64_t carryInPlace = set.multiply(inPlace.data(), inPlace.data(), length, factor);
            EXPECT_TRUE(limbsMake(inPlace, static_cast<std::int64_t>(carryInPlace), expected))
                << set.name << " in place, length " << length << ", factor " << factor;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, KernelsTest, ::testing::Values(portableKernels, avx2Kernels, avx512Kernels),
                         [](const ::testing::TestParamInfo<KernelSet>& info) { return info.param.name; });

// The portable product takes factors of up to 32 bits, whose carry out is
// more than one limb.
TEST(PortableKernels, ProductsByAWord) {
    Random rng = seededRandom();
    const std::uint64_t factors[] = {1000000000, 2147483647, 2147483648, 4294967295};
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::uint64_t factor : factors) {
            const std::vector<int> a = makeLimbs(rng, length, randomShape(rng));
            const mpz_class expected = valueOf(a) * mpz_class(std::to_string(factor));
            std::vector<int> out(length, -7);
            const std::uint64_t carry = kernels::portable::multiplyByWord(out.data(), a.data(), length, factor);
            EXPECT_TRUE(limbsMake(out, static_cast<std::int64_t>(carry), expected))
                << "length " << length << ", factor " << factor;
        }
    }
}

// The column carries' division by the base, exact below 1.2 * 10^19 (ten
// limb products and a carry): quotients at both ends of the range with the
// rests that put a sum nearest to the next quotient, and random sums.
TEST(PortableKernels, QuotientByLimbBaseMatchesDivision) {
    constexpr std::uint64_t base = kernels::base;
    constexpr std::uint64_t limit = 12 * base * base;
    constexpr std::uint64_t quotientAt2to63 = (std::uint64_t{1} << 63) / base;
    const std::uint64_t quotients[] = {0,
                                       1,
                                       base - 1,
                                       base,
                                       8 * base - 1,
                                       8 * base,
                                       10 * base - 1,
                                       10 * base,
                                       quotientAt2to63,
                                       limit / base - 1,
                                       limit / base};
    for (std::uint64_t quotient : quotients) {
        for (std::uint64_t rest : {std::uint64_t{0}, std::uint64_t{1}, base - 1}) {
            const std::uint64_t sum = quotient * base + rest;
            if (sum < limit) {
                EXPECT_EQ(bigint::detail::quotientByLimbBase(sum), sum / base) << sum;
            }
        }
    }
    EXPECT_EQ(bigint::detail::quotientByLimbBase(limit - 1), (limit - 1) / base);
    Random rng = seededRandom();
    for (int k = 0; k < 1000000; ++k) {
        const std::uint64_t sum = rng.next() % limit;
        ASSERT_EQ(bigint::detail::quotientByLimbBase(sum), sum / base) << sum;
    }
}

// The AVX-512 product of a by a b of up to sixteen limbs, the longest it
// takes, in each of its forms (the product by a few limbs for b of two,
// columns from a's lanes for b of up to four and eight limbs, the last for
// products of up to two column blocks or a of 16 limbs or more; rows of a
// beyond): limbs of limbMax make the largest column sums and long runs of
// carries, and a of more than 56 limbs makes products of more than the 64
// columns that one pass of the carries covers.  The product must fill
// exactly its aLength + bLength limbs.
TEST(Avx512Kernels, ProductsMatchGmp) {
    if (!kernels::avx512::available()) {
        GTEST_SKIP() << "this machine has no AVX-512";
    }
    Random rng = seededRandom();
    for (std::size_t aLength : kernelLengths()) {
        for (std::size_t bLength = 1; bLength <= kernels::avx512::maxShortLength; ++bLength) {
            const std::vector<int> a = makeLimbs(rng, aLength, randomShape(rng));
            const std::vector<int> b = makeLimbs(rng, bLength, randomShape(rng));
            EXPECT_TRUE(multipliesLikeGmp(kernels::avx512::multiply, a, b));
        }
    }
}

// The AVX-512 product by a factor of two to four limbs, at every length
// around its blocks of sixteen columns, with every shape of a and factors of
// limbs of limbMax, a top limb of 1 or a low limb of 0.  The sum of four
// rests and quotients that two limbs of the factor add to a column,
// r[j][k - j] + q[j][k - j - 1] + r[j+1][k - j - 1] + q[j+1][k - j - 2],
// comes near its bound of 4B - 4 only for chosen limbs: with the pair
// (B - 1, B - 333667) and a's limbs 1, B - 2997 and B - 1 from the top down,
// it is 4B - 336668, as (B - 2997) * (B - 333667) = -1 modulo B.
TEST(Avx512Kernels, ProductsByFewLimbsMatchGmp) {
    if (!kernels::avx512::available()) {
        GTEST_SKIP() << "this machine has no AVX-512";
    }
    const ProductKernel byFewLimbs = kernels::avx512::multiplyByFewLimbs;
    Random rng = seededRandom();
    const std::vector<int> largestColumns = {M, B - 333667, M, B - 333667};
    for (std::size_t factorLength = 2; factorLength <= 4; ++factorLength) {
        std::vector<std::vector<int>> factors = {std::vector<int>(factorLength, M),
                                                 makeLimbs(rng, factorLength, Shape::random),
                                                 makeLimbs(rng, factorLength, Shape::powerOfBase),
                                                 std::vector<int>(largestColumns.begin(),
                                                                  largestColumns.begin() + factorLength)};
        factors.push_back(factors[0]);
        factors.back()[0] = 0;
        for (std::size_t length : kernelLengths()) {
            for (const Shape shape : allShapes) {
                const std::vector<int> a = makeLimbs(rng, length, shape);
                for (const std::vector<int>& factor : factors) {
                    EXPECT_TRUE(multipliesLikeGmp(byFewLimbs, a, factor)) << "shape " << static_cast<int>(shape);
                }
            }
            std::vector<int> pattern(length);
            for (std::size_t k = 0; k < length; ++k) {
                pattern[k] = k % 3 == 0 ? M : k % 3 == 1 ? B - 2997 : 1;
            }
            EXPECT_TRUE(multipliesLikeGmp(byFewLimbs, pattern, factors[3])) << "column sums near 4B";
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// The whole products with and without the AVX-512 kernel: the dispatching
// version reaches only one of them on any machine.
const struct {
    const char* name;
    ProductKernel multiply;
} productVersions[] = {{"portable", kernels::portable::multiply}, {"dispatched", kernels::multiply}};

// Whole products, both versions, around the lengths where the base cases
// change hands (the vector kernel from 6 limbs, pieces of 16 and 34 limbs,
// Karatsuba's method from 96, or 112 with the vector kernel), squares
// included.
TEST(Products, BothVersionsMatchGmp) {
    Random rng = seededRandom();
    const std::size_t lengths[] = {1, 2, 5, 6, 7, 8, 15, 16, 17, 33, 34, 35, 48, 95, 96, 97, 111, 112, 113, 230};
    for (const auto& version : productVersions) {
        for (std::size_t aLength : lengths) {
            for (std::size_t bLength : lengths) {
                const std::vector<int> a = makeLimbs(rng, aLength, randomShape(rng));
                const std::vector<int> b = makeLimbs(rng, bLength, randomShape(rng));
                EXPECT_TRUE(multipliesLikeGmp(version.multiply, a, b)) << version.name;
            }
            const std::vector<int> a = makeLimbs(rng, aLength, randomShape(rng));
            EXPECT_TRUE(multipliesLikeGmp(version.multiply, a, a)) << version.name << " square";
        }
    }
}

// Products around the three-way split (from 2048 limbs in the shorter
// operand when it has more than two thirds of the longer one's limbs), both
// versions, squares included: the shorter operand just above and below two
// thirds, and lengths whose pieces split again (6145 limbs: pieces of 2049,
// values of 2050).  Where the machine has AVX-512 IFMA the dispatched
// version takes its transform for most of these; the portable one takes the
// split for all of them.
TEST(Products, ThreeWaySplitMatchesGmp) {
    Random rng = seededRandom();
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {2047, 2047}, {2048, 2048}, {2049, 2048}, {2050, 2050}, {3000, 2999}, {3000, 2001},
        {3000, 2000}, {3073, 3072}, {4097, 4096}, {6145, 6145}, {6145, 4099}};
    for (const auto& version : productVersions) {
        expectEveryShapeMultipliesLikeGmp(rng, version.name, version.multiply, lengths);
    }
}

// The products by transforms on their own (with 64-bit residues, and with
// the 52-bit ones of AVX-512 IFMA where the machine has it), at short lengths
// where the dispatcher never takes them: odd and even lengths (digits of two
// limbs with a lone limb on top), coefficients that fill the transform
// exactly (34 by 32 limbs: 17 + 16 - 1 = 32 digits; 33 by 32: 64 limbs) or
// pass it by one (35 by 32; 34 by 32 limbs), one-limb operands, squares, and
// every limb shape, the limbs of 999999999 making the largest coefficients
// and carries.
const struct {
    const char* name;
    bool (*available)();
    ProductKernel multiply;
} transformVersions[] = {{"64-bit", [] { return true; }, kernels::multiplyByTransform},
                         {"IFMA", kernels::avx512::transformAvailable, kernels::avx512::multiplyByTransform}};

TEST(Products, TransformsMatchGmp) {
    Random rng = seededRandom();
    const std::pair<std::size_t, std::size_t> lengths[] = {{1, 1},   {2, 1},   {3, 3},    {4, 4},   {7, 2},
                                                           {33, 32}, {34, 32}, {35, 32},  {35, 35}, {64, 64},
                                                           {65, 63}, {300, 7}, {513, 512}};
    for (const auto& version : transformVersions) {
        if (!version.available()) {
            continue;
        }
        expectEveryShapeMultipliesLikeGmp(rng, version.name, version.multiply, lengths);
    }
}

// Both transforms at random lengths up to 3000 limbs (every padding of the
// transforms' powers of two, one operand much shorter than the other at
// times) and random shapes.
TEST(Products, TransformsAtRandomLengthsMatchGmp) {
    Random rng = seededRandom();
    for (const auto& version : transformVersions) {
        if (!version.available()) {
            continue;
        }
        for (int trial = 0; trial < 40; ++trial) {
            const auto aLength = static_cast<std::size_t>(rng.between(1, 3000));
            const auto bLength = static_cast<std::size_t>(rng.chance(25) ? rng.between(1, 40) : rng.between(1, 3000));
            const std::vector<int> a = makeLimbs(rng, aLength, randomShape(rng));
            const std::vector<int> b = makeLimbs(rng, bLength, randomShape(rng));
            EXPECT_TRUE(multipliesLikeGmp(version.multiply, a, b)) << version.name;
        }
    }
}

// Products long enough for the dispatcher to take a transform, both
// versions (the portable one takes the transform with 64-bit residues, the
// dispatched one the IFMA transform where the machine has it): equal
// lengths, a length just past a power of two of digits (where the transform
// doubles, and the split may win again), an odd one, and an unbalanced
// pair.
TEST(Products, LongProductsMatchGmp) {
    Random rng = seededRandom();
    const std::pair<std::size_t, std::size_t> lengths[] = {{8192, 8192}, {16386, 16386}, {20001, 20001}, {60000, 9000}};
    for (const auto& version : productVersions) {
        for (const auto& [aLength, bLength] : lengths) {
            for (const Shape shape : {Shape::random, Shape::allMax, Shape::maxOrZero}) {
                const std::vector<int> a = makeLimbs(rng, aLength, shape);
                const std::vector<int> b = makeLimbs(rng, bLength, randomShape(rng));
                EXPECT_TRUE(multipliesLikeGmp(version.multiply, a, b))
                    << version.name << ", shape " << static_cast<int>(shape);
            }
        }
    }
}

// The coefficients of a transform grow with the shorter operand's length, up
// to length * 999999999^2 for limbs of 999999999, and only past some 660000
// limbs do those of the IFMA transform take every term of their
// reconstruction.  The square of B^n - 1 is B^2n - 2 B^n + 1: limbs 1, then
// n - 1 of 0, then 999999998, then n - 1 of 999999999.
TEST(Products, SquareOfAMillionNines) {
    constexpr std::size_t n = 1000000;
    const std::vector<int> nines(n, M);
    std::vector<int> expected(2 * n, 0);
    expected[0] = 1;
    expected[n] = M - 1;
    std::fill(expected.begin() + n + 1, expected.end(), M);
    for (const auto& version : productVersions) {
        std::vector<int> square(2 * n, -7);
        version.multiply(square.data(), nines.data(), n, nines.data(), n);
        EXPECT_TRUE(square == expected) << version.name;
    }
}

}  // namespace
