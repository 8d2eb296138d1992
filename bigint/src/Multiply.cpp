// Multiplication: schoolbook for short operands (eight columns at a time in
// AVX-512 registers where the machine has them; otherwise on pairs of limbs
// when the longer one is short too, limb by limb when it is long), Karatsuba
// and then Toom's three-way split above measured thresholds, and
// number-theoretic transforms (Transform.cpp, Avx512Transform.cpp) for long
// operands where they cost less; the paired squares make each product of two
// different digits once.  The same on digits of 10^18 for the division,
// which works on them.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace bigint {

namespace kernels {

namespace {

// Below this many limbs in the shorter operand the schoolbook method wins.
// Measured with bench/bigint_bench (BM_Mul/InfInt at 48, 64, 96, 128, 1000
// and 10000 limbs, the library built with thresholds 48, 64, 96 and 128, three
// alternating rounds): at 64 limbs schoolbook and Karatsuba were level, at 96
// schoolbook was 10-15% faster, and from 128 limbs up 48, 64 and 96 were
// level within the noise of the machine; 128 lost 20-30% at 128 limbs.
// Checked again with the paired base case below (thresholds 64 and 128, at 64
// to 10000 limbs): 64 was level or up to 13% slower, 128 level, 10% faster at
// 100 limbs and 8% slower at 1000.
constexpr std::size_t karatsubaThreshold = 96;

// The same with the AVX-512 base case.  Measured as above (thresholds 64, 96,
// 112, 128 and 160, three to six alternating rounds at 64 to 10000 limbs):
// 112 took 0.85-0.91 of the time of 96 at 100 limbs in four rounds of five
// (1.06 in one), and was level with it within the noise (0.9-1.05) at 1000
// and 10000; 128 was 1.07-1.13 times slower than 96 at 1000 limbs, and 160
// up to 1.4 times; 64 was 1.05-1.2 times slower at 64 to 1000 limbs.
constexpr std::size_t vectorKaratsubaThreshold = 112;

// From this many limbs in the shorter operand, products whose shorter
// operand has more than two thirds of the longer one's limbs take Toom's
// three-way split (toom3 below) instead of Karatsuba's.  Measured by a
// harness of products of equal lengths (best of three runs, against
// Karatsuba's method alone, scratch blocks kept): from 2048 limbs, 0.89 of
// the time at 3000 limbs, level at 5000, 0.90 at 7000 and 0.89 at 10000;
// from 1536, 1.05 times as long at 2000 limbs; from 384 or 768, 1.1 times as
// long at 1000.
constexpr std::size_t toomThreshold = 2048;

// Products by number-theoretic transforms (Transform.cpp, and with AVX-512
// IFMA Avx512Transform.cpp) take the place of Toom's and Karatsuba's methods
// where an estimate of the two costs says so.  A transform's time grows as
// n log n in its length n, the power of two at or above the number of
// coefficients (digits of two limbs in Transform.cpp, limbs with IFMA), and
// so in steps; the methods above grow as L^1.5 in the shorter length L
// (Toom's split, measured 1.48-1.52 from 8192 to 262144 limbs), times the
// number of slices of the longer operand.  Each transform's constant comes
// from equal lengths at a full transform in a harness (the best of three),
// against which the estimates were checked:
//  - Transform.cpp: 5.78, from 0.83 of the time at 8192 limbs; the model
//    said 0.97 at 12288 limbs (measured 0.93), 1.78 at 8200 (1.9, a
//    transform of twice the length), 0.42 at 98304 (0.41), 0.20 at 262144
//    (0.19).  Below 4096 limbs even its shortest transform loses.
//  - IFMA: 0.665, from 0.26-0.28 of the time at 4096 limbs (two runs); the
//    model said 0.70 at 768 limbs (measured 0.80-0.89), 1.00 at 1025
//    (0.89-0.96, a transform of twice the length), 0.76 at 2049 (0.74), 0.43
//    at 8300 (0.38-0.48), 0.16 at 16384 (0.14-0.15) and 0.09 at 65536
//    (0.08).  At 512 and 700 limbs it said 0.59 and 0.81 where the transform
//    took 0.93-1.00 and 0.88-1.04 of the time: below 768 limbs Karatsuba's
//    method keeps the products.
// The longest transform taken, in values per row: its scratch is four rows
// (five for Transform.cpp) of 64-bit values, 1 GiB at this length.  Longer
// products are split by the methods above, whose pieces take transforms
// again: five of a third of the length cost about 1.7 times one transform,
// in a fraction of its memory.
constexpr std::size_t longestChosenTransform = std::size_t{1} << 25;
static_assert(longestChosenTransform <= longestTransform && longestChosenTransform <= avx512::longestTransform,
              "lengths the transforms have roots for");

struct TransformEstimate {
    std::size_t minimumLength;  // of the shorter operand
    double costPerStep;         // against the split's L^1.5
};
constexpr TransformEstimate wordTransform{4096, 5.78};
constexpr TransformEstimate ifmaTransform{768, 0.665};

enum class Transform { none, scalar, ifma };

Transform chooseTransform(std::size_t aLength, std::size_t bLength, bool vectorProducts) {
    const bool ifma = vectorProducts && avx512::transformAvailable();
    const TransformEstimate& estimate = ifma ? ifmaTransform : wordTransform;
    if (bLength < estimate.minimumLength) {
        return Transform::none;
    }
    const std::size_t coefficients = ifma ? aLength + bLength - 1 : (aLength + 1) / 2 + (bLength + 1) / 2 - 1;
    if (coefficients > longestChosenTransform) {
        return Transform::none;
    }
    const auto n = static_cast<double>(std::bit_ceil(coefficients));
    const double transformCost = estimate.costPerStep * n * std::log2(n);
    // aLength / bLength slices of bLength^1.5 each.
    const double splitCost = static_cast<double>(aLength) * std::sqrt(static_cast<double>(bLength));
    if (transformCost >= splitCost) {
        return Transform::none;
    }
    return ifma ? Transform::ifma : Transform::scalar;
}

// A limb product is below 10^18, so eighteen of them on top of a limb, or of a
// carry below 2^64 / 10^9, still fit in 64 bits.
constexpr std::size_t rowsPerFold = 18;

// Carries w[0 .. length) up so that each holds one limb, the last carry going
// into w[length].
void foldColumns(std::uint64_t* w, std::size_t length) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint64_t sum = w[k] + carry;
        carry = sum / base;
        w[k] = sum - carry * base;
    }
    w[length] += carry;
}

void storeFolded(int* out, const std::uint64_t* w, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        out[k] = static_cast<int>(w[k]);
    }
}

// Operand scanning into 64-bit column sums, b the shorter operand: row i adds
// a[i] * b[j] to column i + j for every j, a loop without a carry that the
// compiler vectorises.  The rows come in blocks of eighteen, so no column
// gains more than eighteen products between two folds.  After a block the
// columns below its last row get nothing more: they are folded into limbs of
// the result, and the window of column sums moves up past them.  When b has
// at most eighteen limbs no column ever collects more than eighteen products,
// so only those final columns need the fold; otherwise the whole window is
// folded after every block.  The carries then run once per column, where
// scanning by column splits every column sum as well.
void schoolbook(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    std::uint64_t window[rowsPerFold + karatsubaThreshold];  // bLength < karatsubaThreshold
    std::fill(window, window + rowsPerFold + bLength, 0);
    for (std::size_t first = 0; first < aLength; first += rowsPerFold) {
        const std::size_t rows = std::min(aLength - first, rowsPerFold);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint64_t factor = static_cast<std::uint32_t>(a[first + r]);
            std::uint64_t* columns = window + r;
            for (std::size_t j = 0; j < bLength; ++j) {
                columns[j] += factor * static_cast<std::uint32_t>(b[j]);
            }
        }
        const std::size_t live = rows + bLength - 1;  // columns this block touched
        const bool lastBlock = first + rows == aLength;
        foldColumns(window, lastBlock || bLength > rowsPerFold ? live : rows);
        if (lastBlock) {
            storeFolded(out + first, window, live + 1);
        } else {
            storeFolded(out + first, window, rows);
            std::copy(window + rows, window + live + 1, window);
            std::fill(window + bLength, window + bLength + rows, 0);
        }
    }
}

// Products on pairs of limbs: digits of base C = B^2 = 10^18, so that a
// quarter of the products are made, each of 64 by 64 bits into 128, summed by
// result column in registers.  With b of at most pairedDigits digits a column
// sums at most 17 products below 10^36: its high word stays below 10^18, so
// one 128-by-64 division splits it into a digit and a carry below
// 1.7 * 10^19, and the digit, the carry of the column below and the small
// carry of the normalisation still fit in 64 bits.  The divisions of the
// columns are independent of each other; only the cheap normalisation runs
// from column to column.  a of at most pairedMaxDigits digits keeps the
// columns on the stack; a longer b goes in pieces.  Measured with
// bench/bigint_bench (BM_Mul, operands of equal length, three alternating
// runs against the schoolbook below): 0.63, 0.72, 0.59 and 0.58 of its time
// at 10, 16, 24 and 32 limbs, and the same within the noise at 3 and 4.
constexpr std::size_t pairedDigits = 17;
constexpr std::size_t pairedMaxDigits = longProductDigits;
constexpr std::size_t maxColumns = pairedMaxDigits + pairedDigits;  // digits of a paired product

// From this many limbs in the shorter operand products go to the AVX-512
// kernel (Avx512Kernels.cpp) where the machine has it.  Measured on the
// kernels alone (four alternating rounds, the best of each): 0.76-0.78 of the
// paired columns' time for 10 limbs by two to four, 0.77 for 5 by 3, 0.81
// for 4 by 4 and 0.80 for 5 by 5 (0.97-1.35 at 5 limbs while the kernel read
// its operand with masked loads), and 0.56-0.74 from 8 to 16 limbs.
constexpr std::size_t productMinimum = 2;

// Products by a b of one limb, and of up to thinProductLimbs limbs when a is
// at least thinRowsPerLimb limbs long for every limb of b past the first, go
// row by row (thinProduct): one pass over a for each limb of b, where the
// kernels above cost about the same for b of two limbs as for sixteen.
// Measured with `a * b` on InfInt values (a harness, three runs, the best of
// each), against the products above (the AVX-512 kernel, or the paired
// columns and the columns of schoolbook elsewhere): b of one limb at 100
// limbs 0.07 of the time (39 ns against 558, when schoolbook took it) and at
// 1000 0.04; two limbs 0.95 at 10, 0.88 at 16, 0.42 at 100 and 0.33 at 1000;
// three limbs 1.67 at 10, 0.96 at 32, 0.82 at 50 and 0.52 at 1000; four 1.97
// at 10, 1.11 at 50, 0.83 at 100 and 0.71 at 1000.  Without the AVX-512
// kernel the paired columns come out alike: rows took 0.74 of their time for
// 10 limbs by two, 1.72 for 10 by four and 0.43 for 50 by three.
constexpr std::size_t thinProductLimbs = 4;
constexpr std::size_t thinRowsPerLimb = 24;

// Products by a b of two limbs where the machine has AVX-512 go in one pass
// of the product by a few limbs (avx512::multiplyByFewLimbs) for a shorter
// than this, ahead of the rows above and the kernel's columns, and those by
// four limbs where the rows would take them.  Measured on the kernels alone
// (the best of nine rounds): by two limbs 0.60-0.76 of the time from 2 to
// 40 limbs, 0.99 at 64, 1.00 at 100 and 1.07 at 1000; by four 0.73-0.88 of
// the rows' time from 72 to 3000 limbs, but 0.79-1.09 of the kernel's from
// 16 to 64, and by three (with a zero limb) 0.79-1.27 up to 127 limbs and
// 1.14-1.23 times the rows' from 128 on.
constexpr std::size_t twoLimbFactorLimbs = 64;

// The column sums of a * b, bCount <= pairedDigits and aCount <=
// pairedMaxDigits: column k leaves low[k] in digit k and carryIn[k + 1] for
// digit k + 1; the top column is 0.  Returns the number of digits.  The
// operands are arrays of fixed length, which lets the compiler unroll the sum
// of each column.
BIGINT_INLINE std::size_t sumColumns(const std::uint64_t (&a)[pairedMaxDigits], std::size_t aCount,
                                     const std::uint64_t (&b)[pairedDigits], std::size_t bCount,
                                     std::uint64_t (&low)[maxColumns], std::uint64_t (&carryIn)[maxColumns]) {
    const std::size_t columns = aCount + bCount - 1;
    carryIn[0] = 0;
    for (std::size_t k = 0; k < columns; ++k) {
        uint128 sum = 0;
        const std::size_t first = k < bCount ? 0 : k - bCount + 1;
        const std::size_t last = std::min(k, aCount - 1);
        for (std::size_t i = first; i <= last; ++i) {
            sum += uint128{a[i]} * b[k - i];
        }
        const auto sumHigh = static_cast<std::uint64_t>(sum >> 64);
        carryIn[k + 1] = detail::divide128By64(sumHigh, static_cast<std::uint64_t>(sum), baseSquared, low[k]);
    }
    low[columns] = 0;
    return columns + 1;
}

// out[0 .. aCount + bCount) = a * b in digits, within the same bounds.
void multiplyColumns(std::uint64_t* out, const std::uint64_t* a, std::size_t aCount, const std::uint64_t* b,
                     std::size_t bCount) {
    std::uint64_t aDigits[pairedMaxDigits];
    std::uint64_t bDigits[pairedDigits];
    std::copy(a, a + aCount, aDigits);
    std::copy(b, b + bCount, bDigits);
    std::uint64_t low[maxColumns];
    std::uint64_t carryIn[maxColumns];
    const std::size_t digits = sumColumns(aDigits, aCount, bDigits, bCount, low, carryIn);
    // The digits brought into range from the bottom.
    std::uint64_t pending = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const std::uint64_t total = low[k] + carryIn[k] + pending;
        pending = total / baseSquared;
        out[k] = total - pending * baseSquared;
    }
}

// The column sums of a * a for aCount <= pairedDigits, as sumColumns gives
// them, with each product of two different digits made once and doubled
// (a column's sum is the same number, so the same bounds hold).
BIGINT_INLINE void sumSquareColumns(const std::uint64_t (&a)[pairedMaxDigits], std::size_t aCount,
                                    std::uint64_t (&low)[maxColumns], std::uint64_t (&carryIn)[maxColumns]) {
    const std::size_t columns = 2 * aCount - 1;
    carryIn[0] = 0;
    for (std::size_t k = 0; k < columns; ++k) {
        uint128 sum = 0;
        for (std::size_t i = k < aCount ? 0 : k - aCount + 1; 2 * i < k; ++i) {
            sum += uint128{a[i]} * a[k - i];
        }
        sum += sum;
        if (k % 2 == 0) {
            sum += uint128{a[k / 2]} * a[k / 2];
        }
        const auto sumHigh = static_cast<std::uint64_t>(sum >> 64);
        carryIn[k + 1] = detail::divide128By64(sumHigh, static_cast<std::uint64_t>(sum), baseSquared, low[k]);
    }
    low[columns] = 0;
}

// The limbs out[0 .. outLength) of the column sums: the digits brought into
// range from the bottom and written as limbs in one pass.  An odd length has
// no room for the high limb of the top digit, which is 0.
BIGINT_INLINE void storeColumns(int* out, std::size_t outLength, const std::uint64_t (&low)[maxColumns],
                                const std::uint64_t (&carryIn)[maxColumns]) {
    std::uint64_t pending = 0;
    for (std::size_t k = 0; k < (outLength + 1) / 2; ++k) {
        const std::uint64_t total = low[k] + carryIn[k] + pending;
        pending = total / baseSquared;
        const std::uint64_t digit = total - pending * baseSquared;
        const std::uint64_t high = digit / base;
        out[2 * k] = static_cast<int>(digit - high * base);
        if (2 * k + 1 < outLength) {
            out[2 * k + 1] = static_cast<int>(high);
        }
    }
}

// The paired product of limbs: a of at most 2 * pairedMaxDigits limbs and b
// of at most 2 * pairedDigits.
void pairedSchoolbook(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    std::uint64_t aDigits[pairedMaxDigits];
    std::uint64_t bDigits[pairedDigits];
    std::uint64_t low[maxColumns];
    std::uint64_t carryIn[maxColumns];
    const std::size_t aCount = toDigits(aDigits, a, aLength);
    const std::size_t bCount = toDigits(bDigits, b, bLength);
    sumColumns(aDigits, aCount, bDigits, bCount, low, carryIn);
    storeColumns(out, aLength + bLength, low, carryIn);
}

// The same for a square, a of at most 2 * pairedDigits limbs.
void pairedSquare(int* out, const int* a, std::size_t length) {
    std::uint64_t digits[pairedMaxDigits];
    std::uint64_t low[maxColumns];
    std::uint64_t carryIn[maxColumns];
    sumSquareColumns(digits, toDigits(digits, a, length), low, carryIn);
    storeColumns(out, 2 * length, low, carryIn);
}

// target[0..targetLength) += source[0..sourceLength); the sum must fit.
void addInto(int* target, std::size_t targetLength, const int* source, std::size_t sourceLength) {
    sourceLength = trimmedLength(source, sourceLength);
    add(target, target, targetLength, source, std::min(sourceLength, targetLength));
}

void karatsuba(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, bool vectorProducts);
void toom3(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, bool vectorProducts);

// The length of the pieces of toom3 for a longer operand of `length` limbs.
constexpr std::size_t toomPiece(std::size_t length) { return (length + 2) / 3; }

// out = x * y from x cut into slices of `slice` limbs: the product of each
// slice with y, which product(target, slice, length) writes as length +
// yLength limbs, goes in at the slice's place, the first one directly and the
// others added.  partial has room for slice + yLength limbs.
template <class Product>
void multiplyBySlices(int* out, const int* x, std::size_t xLength, std::size_t yLength, std::size_t slice, int* partial,
                      Product product) {
    const std::size_t first = std::min(xLength, slice);
    product(out, x, first);
    std::fill(out + first + yLength, out + xLength + yLength, 0);
    for (std::size_t offset = first; offset < xLength; offset += slice) {
        const std::size_t length = std::min(xLength - offset, slice);
        product(partial, x + offset, length);
        addInto(out + offset, xLength + yLength - offset, partial, length + yLength);
    }
}

// a * b for b of a few limbs, row by row: a times each limb of b (the
// product by a limb, whose carry out is below the limb), added in at the
// limb's place.
void thinProduct(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    out[aLength] = static_cast<int>(multiplyByWord(out, a, aLength, static_cast<std::uint32_t>(b[0])));
    std::fill(out + aLength + 1, out + aLength + bLength, 0);
    if (bLength == 1) {
        return;
    }
    Scratch<int, 512> row(aLength + 1);
    for (std::size_t j = 1; j < bLength; ++j) {
        row.data()[aLength] = static_cast<int>(multiplyByWord(row.data(), a, aLength, static_cast<std::uint32_t>(b[j])));
        addInto(out + j, aLength + bLength - j, row.data(), aLength + 1);
    }
}

// Dispatches on the shape of the operands; aLength >= bLength.
// vectorProducts: the base case may take the AVX-512 kernel (which the
// machine then has).
void multiplyOrdered(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength,
                     bool vectorProducts) {
    if (vectorProducts && ((bLength == 2 && aLength < twoLimbFactorLimbs) ||
                           (bLength == 4 && aLength >= thinRowsPerLimb * (bLength - 1)))) {
        avx512::multiplyByFewLimbs(out, a, aLength, b, bLength);
    } else if (bLength == 1 || (bLength <= thinProductLimbs && aLength >= thinRowsPerLimb * (bLength - 1))) {
        thinProduct(out, a, aLength, b, bLength);
    } else if (vectorProducts && bLength >= productMinimum && bLength < vectorKaratsubaThreshold) {
        // b in pieces of at most avx512::maxShortLength limbs.
        constexpr std::size_t pieceLimbs = avx512::maxShortLength;
        Scratch<int, 2 * pairedMaxDigits + pieceLimbs> partial(aLength + pieceLimbs);
        multiplyBySlices(out, b, bLength, aLength, pieceLimbs, partial.data(),
                         [&](int* target, const int* piece, std::size_t length) {
                             avx512::multiply(target, a, aLength, piece, length);
                         });
    } else if (a == b && aLength == bLength && aLength <= 2 * pairedDigits) {
        pairedSquare(out, a, aLength);
    } else if (bLength < karatsubaThreshold && aLength <= 2 * pairedMaxDigits) {
        // b in pieces of at most 2 * pairedDigits limbs.
        constexpr std::size_t pieceLimbs = 2 * pairedDigits;
        int partial[2 * pairedMaxDigits + pieceLimbs];
        multiplyBySlices(out, b, bLength, aLength, pieceLimbs, partial,
                         [&](int* target, const int* piece, std::size_t length) {
                             pairedSchoolbook(target, a, aLength, piece, length);
                         });
    } else if (bLength < karatsubaThreshold) {
        schoolbook(out, a, aLength, b, bLength);
    } else if (const Transform transform = chooseTransform(aLength, bLength, vectorProducts);
               transform != Transform::none) {
        if (transform == Transform::ifma) {
            avx512::multiplyByTransform(out, a, aLength, b, bLength);
        } else {
            multiplyByTransform(out, a, aLength, b, bLength);
        }
    } else if (aLength >= 2 * bLength) {
        // Unbalanced: b by slices of a of b's length.
        Scratch<int, 512> partial(2 * bLength);
        multiplyBySlices(out, a, aLength, bLength, bLength, partial.data(),
                         [&](int* target, const int* slice, std::size_t length) {
                             if (length >= bLength) {
                                 multiplyOrdered(target, slice, length, b, bLength, vectorProducts);
                             } else {
                                 multiplyOrdered(target, b, bLength, slice, length, vectorProducts);
                             }
                         });
    } else if (bLength >= toomThreshold && bLength > 2 * toomPiece(aLength)) {
        toom3(out, a, aLength, b, bLength, vectorProducts);
    } else {
        karatsuba(out, a, aLength, b, bLength, vectorProducts);
    }
}

// Either operand may be the longer.
void multiplyEither(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength,
                    bool vectorProducts) {
    if (aLength >= bLength) {
        multiplyOrdered(out, a, aLength, b, bLength, vectorProducts);
    } else {
        multiplyOrdered(out, b, bLength, a, aLength, vectorProducts);
    }
}

// With a = a1 * B^h + a0 and b = b1 * B^h + b0 (B the base, h = aLength / 2,
// so bLength > h):
//   a * b = z2 * B^2h + z1 * B^h + z0,  z0 = a0 * b0,  z2 = a1 * b1,
//   z1 = (a0 + a1) * (b0 + b1) - z0 - z2,
// three half-size products in place of four.
void karatsuba(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, bool vectorProducts) {
    const std::size_t h = aLength / 2;
    const int* a0 = a;
    const int* a1 = a + h;
    const int* b0 = b;
    const int* b1 = b + h;
    const std::size_t a1Length = aLength - h;
    const std::size_t b1Length = bLength - h;

    multiplyEither(out, a0, h, b0, h, vectorProducts);
    multiplyEither(out + 2 * h, a1, a1Length, b1, b1Length, vectorProducts);

    const std::size_t aSumLength = std::max(h, a1Length) + 1;
    const std::size_t bSumLength = std::max(h, b1Length) + 1;
    Scratch<int, 512> scratch(aSumLength + bSumLength + aSumLength + bSumLength);
    int* aSum = scratch.data();
    int* bSum = aSum + aSumLength;
    int* middle = bSum + bSumLength;
    const std::size_t middleLength = aSumLength + bSumLength;

    // a1 is at least as long as a0; b1 may be the shorter half of b.  For a
    // square the sums are the same, and the three products are squares too.
    aSum[aSumLength - 1] = add(aSum, a1, a1Length, a0, h);
    if (a == b && aLength == bLength) {
        bSum = aSum;
    } else if (b1Length >= h) {
        bSum[bSumLength - 1] = add(bSum, b1, b1Length, b0, h);
    } else {
        bSum[bSumLength - 1] = add(bSum, b0, h, b1, b1Length);
    }
    multiplyEither(middle, aSum, aSumLength, bSum, bSumLength, vectorProducts);
    subtract(middle, middle, middleLength, out, 2 * h);
    subtract(middle, middle, middleLength, out + 2 * h, a1Length + b1Length);
    addInto(out + h, aLength + bLength - h, middle, middleLength);
}

// The values at 1, 2 and 3 of p0 + p1 x + p2 x^2, for pieces p0 and p1 of k
// limbs and p2 of p2Length <= k: k + 1 limbs each (below 13 B^k).
// scratch has room for k limbs.
void evaluate(int* at1, int* at2, int* at3, const int* p, std::size_t k, std::size_t p2Length, int* scratch) {
    const int* p0 = p;
    const int* p1 = p + k;
    const int* p2 = p + 2 * k;
    std::copy(p2, p2 + p2Length, scratch);  // p2 with zero limbs up to k
    std::fill(scratch + p2Length, scratch + k, 0);
    // at1 = p0 + p1 + p2
    at1[k] = add(at1, p0, k, p1, k);
    at1[k] += add(at1, at1, k, p2, p2Length);  // the sum stays below 3 B^k
    // at2 = p0 + 2 (p1 + 2 p2), at3 = p0 + 3 (p1 + 3 p2)
    for (const std::uint32_t x : {2u, 3u}) {
        int* at = x == 2 ? at2 : at3;
        at[k] = static_cast<int>(multiplyByWord(at, scratch, k, x));  // x p2, below x B^k
        at[k] += add(at, at, k, p1, k);
        at[k] = static_cast<int>(multiplyByWord(at, at, k, x)) + at[k] * static_cast<int>(x);
        at[k] += add(at, at, k, p0, k);
    }
}

// Toom and Cook's three-way split, for aLength >= bLength > 2k with
// k = ceil(aLength / 3): with a = a2 B^2k + a1 B^k + a0 and b likewise, the
// product c4 x^4 + ... + c0 of the polynomials a(x) and b(x) at x = B^k.
// Its coefficients come from five products of a third of the length, where
// Karatsuba's method makes three of half the length: c0 = a0 b0, c4 = a2 b2,
// and the products P1, P2 and P3 of the values at x = 1, 2 and 3.  Those
// points keep every step below non-negative, so the limbs need no sign:
//   s1 = P1 - c0 - c4              = c1 + c2 + c3
//   s2 = (P2 - c0 - 16 c4) / 2     = c1 + 2 c2 + 4 c3
//   s3 = (P3 - c0 - 81 c4) / 3     = c1 + 3 c2 + 9 c3
//   t1 = s2 - s1 = c2 + 3 c3,  t2 = s3 - s2 = c2 + 5 c3
//   c3 = (t2 - t1) / 2,  c2 = t1 - 3 c3,  c1 = s1 - c2 - c3.
void toom3(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, bool vectorProducts) {
    const std::size_t k = toomPiece(aLength);
    const std::size_t a2Length = aLength - 2 * k;
    const std::size_t b2Length = bLength - 2 * k;
    const bool square = a == b && aLength == bLength;
    const std::size_t value = k + 1;          // limbs of a value at 1, 2 or 3
    const std::size_t product = 2 * value;    // limbs of a product of two values
    const std::size_t c4Length = a2Length + b2Length;
    Scratch<int, 512> scratch(6 * value + 3 * product + c4Length + 1 + value);
    int* aAt1 = scratch.data();
    int* aAt2 = aAt1 + value;
    int* aAt3 = aAt2 + value;
    int* bAt1 = aAt3 + value;
    int* bAt2 = bAt1 + value;
    int* bAt3 = bAt2 + value;
    int* s1 = bAt3 + value;
    int* s2 = s1 + product;
    int* s3 = s2 + product;
    int* scaledC4 = s3 + product;  // c4Length + 1 limbs
    int* piece = scaledC4 + c4Length + 1;

    evaluate(aAt1, aAt2, aAt3, a, k, a2Length, piece);
    if (square) {
        bAt1 = aAt1;
        bAt2 = aAt2;
        bAt3 = aAt3;
    } else {
        evaluate(bAt1, bAt2, bAt3, b, k, b2Length, piece);
    }
    multiplyEither(s1, aAt1, value, bAt1, value, vectorProducts);
    multiplyEither(s2, aAt2, value, bAt2, value, vectorProducts);
    multiplyEither(s3, aAt3, value, bAt3, value, vectorProducts);

    // c0 and c4 in place; the limbs between them are 0 until c1, c2 and c3
    // are added in.
    int* c0 = out;
    int* c4 = out + 4 * k;
    multiplyEither(c0, a, k, b, k, vectorProducts);
    multiplyEither(c4, a + 2 * k, a2Length, b + 2 * k, b2Length, vectorProducts);
    std::fill(out + 2 * k, c4, 0);

    subtract(s1, s1, product, c0, 2 * k);
    subtract(s1, s1, product, c4, c4Length);
    subtract(s2, s2, product, c0, 2 * k);
    scaledC4[c4Length] = static_cast<int>(multiplyByWord(scaledC4, c4, c4Length, 16));
    subtract(s2, s2, product, scaledC4, c4Length + 1);
    divideByWord(s2, product, 2);
    subtract(s3, s3, product, c0, 2 * k);
    scaledC4[c4Length] = static_cast<int>(multiplyByWord(scaledC4, c4, c4Length, 81));
    subtract(s3, s3, product, scaledC4, c4Length + 1);
    divideByWord(s3, product, 3);

    // t2 in s3's place and t1 in s2's, then c3 in t2's, c2 in t1's and c1
    // in s1's.
    subtract(s3, s3, product, s2, product);
    subtract(s2, s2, product, s1, product);
    int* c3 = s3;
    subtract(c3, c3, product, s2, product);
    divideByWord(c3, product, 2);
    int* c2 = s2;
    for (int times = 0; times < 3; ++times) {
        subtract(c2, c2, product, c3, product);
    }
    int* c1 = s1;
    subtract(c1, c1, product, c2, product);
    subtract(c1, c1, product, c3, product);

    const std::size_t outLength = aLength + bLength;
    addInto(out + k, outLength - k, c1, product);
    addInto(out + 2 * k, outLength - 2 * k, c2, product);
    addInto(out + 3 * k, outLength - 3 * k, c3, product);
}

}  // namespace

void multiplyDigits(std::uint64_t* out, const std::uint64_t* a, std::size_t aLength, const std::uint64_t* b,
                    std::size_t bLength, int* workspace) {
    if (aLength < bLength) {
        std::swap(a, b);
        std::swap(aLength, bLength);
    }
    if (aLength > longProductDigits) {
        // Long enough for Karatsuba's method, which works on limbs.
        int* aLimbs = workspace;
        int* bLimbs = aLimbs + 2 * aLength;
        int* product = bLimbs + 2 * bLength;
        toLimbs(aLimbs, 2 * aLength, a);
        toLimbs(bLimbs, 2 * bLength, b);
        multiply(product, aLimbs, 2 * aLength, bLimbs, 2 * bLength);
        toDigits(out, product, 2 * (aLength + bLength));
        return;
    }
    // b in pieces of at most pairedDigits digits, each product after the
    // first added in at its place.  The sum never carries past the piece's
    // product: below the place of a piece of `length` digits lie only the
    // products of the pieces before it, so the digits from there up hold less
    // than C^aLength, and with the piece's product, at most
    // (C^aLength - 1) * (C^length - 1), less than C^(aLength + length).
    const std::size_t first = std::min(bLength, pairedDigits);
    multiplyColumns(out, a, aLength, b, first);
    std::fill(out + aLength + first, out + aLength + bLength, 0);
    for (std::size_t offset = first; offset < bLength; offset += pairedDigits) {
        const std::size_t length = std::min(bLength - offset, pairedDigits);
        std::uint64_t partial[pairedMaxDigits + pairedDigits];
        multiplyColumns(partial, a, aLength, b + offset, length);
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < aLength + length; ++k) {
            const std::uint64_t sum = out[offset + k] + partial[k] + carry;
            carry = sum >= baseSquared;
            out[offset + k] = sum - (carry ? baseSquared : 0);
        }
    }
}

void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    multiplyEither(out, a, aLength, b, bLength, avx512::available());
}

void portable::multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    multiplyEither(out, a, aLength, b, bLength, false);
}

}  // namespace kernels

namespace {

// Operands of up to four limbs, whose product the header could not hold,
// of up to eight, a of up to thinColumnsLimbs limbs by a b of up to four or
// five, and of nine or ten by up to ten: column k of the product collects
// at most ten limb products below 10^18 and a carry below 10^10, so every
// column sum is below 10^19 + 10^10 < 1.2 * 10^19 and splits into a limb
// and a carry by quotientByLimbBase.  When neither
// operand has a fourth limb, the columns of three limbs do: nine products
// in five columns instead of sixteen in seven, and two divisions fewer in
// the chain of carries.
//
// The sums are made row by row, a times each limb of b, which the compiler
// turns into vector products on a's limbs as they lie.  Summed column by
// column they were vector loads of a and of b reversed from copies just
// stored, which waited for those stores to complete: 9 by 4 limbs took
// 23 ns where 8 by 4 took 11 (a harness).  Unrolled whole: GCC left the
// rows and the carries of 15 limbs and more as loops (a product by four
// limbs 1.2-1.4 times as long), and the rows of 20 limbs and more by five
// (1.5-1.6 times as long), and with eight rows unrolled a product of 10 by
// 10 limbs took twice as long as with all ten.
template <std::size_t aCount, std::size_t bCount = aCount>
std::size_t shortColumns(const std::uint32_t* a, const std::uint32_t* b, int* limb) {
    static_assert(std::min(aCount, bCount) <= 10, "column sums within quotientByLimbBase's bound");
    std::uint64_t column[aCount + bCount] = {};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 10
#endif
    for (std::size_t j = 0; j < bCount; ++j) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 32
#endif
        for (std::size_t i = 0; i < aCount; ++i) {
            column[i + j] += std::uint64_t{a[i]} * b[j];
        }
    }
    // The carries chain from column to column, one multiplication and two
    // additions a step, and with few products a column that chain is most of
    // the time.  From 14 columns on, for b of up to five limbs, the upper
    // half starts a chain of its own from no carry, and the lower half's
    // carry out is added at its first limb after: it runs one limb further,
    // and more only through limbs of limbMax.  0.63-0.92 of the time from
    // 12 by 4 to 22 by 5 limbs (15 by 4 0.63), level below and for b of
    // eight; three chains were no faster (a harness of `a * b`, the best of
    // five rounds).
    constexpr std::size_t count = aCount + bCount;
    constexpr std::size_t half = bCount <= 5 && count >= 14 ? count / 2 : count;
    std::uint64_t carry = 0;
    std::uint64_t upperCarry = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 32
#endif
    for (std::size_t k = 0; k < half; ++k) {
        if (k + 1 < count) {
            const std::uint64_t sum = column[k] + carry;
            carry = detail::quotientByLimbBase(sum);
            limb[k] = static_cast<int>(sum - carry * kernels::base);
        }
        if (half + k + 1 < count) {
            const std::uint64_t sum = column[half + k] + upperCarry;
            upperCarry = detail::quotientByLimbBase(sum);
            limb[half + k] = static_cast<int>(sum - upperCarry * kernels::base);
        }
    }
    if constexpr (half == count) {
        limb[count - 1] = static_cast<int>(carry);
    } else {
        limb[count - 1] = static_cast<int>(upperCarry);
        for (std::size_t k = half; carry != 0; ++k) {
            const std::uint64_t sum = static_cast<std::uint32_t>(limb[k]) + carry;
            carry = detail::quotientByLimbBase(sum);
            limb[k] = static_cast<int>(sum - carry * kernels::base);
        }
    }
    return count;
}

// Products of a value on the heap of up to this many limbs by one of up to
// four held inline go by the columns above; longer ones as any product
// (the AVX-512 kernel, or rows of products by a limb).  Measured with
// `a * b` on InfInt values (a harness, three to five alternating rounds,
// the best of each): 0.45-0.62 of the kernel's time from 9 to 14 limbs by
// two to four, 0.51-0.57 from 6 to 8 (where both operands went by columns
// of eight limbs), and 0.73-0.96 from 15 to 22 by three and four; at 23 and
// 24 limbs level, and with columns up to 28 limbs the compiler no longer
// made the longer ones whole (1.9-2.0 times the kernel's time at 26 and 28
// limbs, and 1.04-1.15 times for those from 20 to 24).
constexpr std::size_t thinColumnsLimbs = 22;
// For a b of two limbs, up to this many limbs, by columns of two limbs
// rather than of b padded to four: 0.81-0.93 of the time of those columns
// from 6 to 11 limbs, and 0.79-0.97 of the AVX-512 product by two limbs
// from 12 to 19, 1.01-1.04 times at 20 (a harness as above, both orders).
// Past it, where the machine has AVX-512, the product by two limbs takes
// them (measured before: 0.81-0.91 of the time of the columns of four, and
// of the general path beyond 22 limbs, from 12 to 56 limbs).  The columns
// of two add 11 KB of code.
constexpr std::size_t twoLimbColumnsLimbs = 19;

// The length of a product of magnitudes in normal form written in `length`
// limbs, length or length - 1 (it is at least B^(length - 2)).
std::uint32_t productLength(const int* limb, std::size_t length) {
    return static_cast<std::uint32_t>(length - (limb[length - 1] == 0 ? 1 : 0));
}

// The product of a of aCount limbs and b of bCount, in normal form (short
// ones padded with zero limbs), neither 0 and one of them of at least five
// limbs, in a new block: at least 10^36, so five limbs or more, whose number
// goes to `length`.  Inlined wherever it is used: out of line, as a
// function of two callers, fiveByShort's product by two limbs took 1.05
// times as long.
template <std::size_t aCount, std::size_t bCount>
BIGINT_INLINE int* columnProduct(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t& length) {
    int* limb = LimbVector::newBlock(aCount + bCount);
    std::size_t filled = shortColumns<aCount, bCount>(a, b, limb);
    while (limb[filled - 1] == 0) {
        --filled;
    }
    length = static_cast<std::uint32_t>(filled);
    return limb;
}

// The same for magnitudes of up to `count` limbs, count from five to eight.
template <std::size_t count>
int* columnProduct(const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::uint32_t& length) {
    std::uint32_t aLimbs[count] = {};
    std::uint32_t bLimbs[count] = {};
    std::copy(a, a + aLength, aLimbs);
    std::copy(b, b + bLength, bLimbs);
    return columnProduct<count, count>(aLimbs, bLimbs, length);
}

// a[0 .. aLength) by the limbs low and high by those columns, for aLength
// from five to twoLimbColumnsLimbs, into a new block; length takes the
// product's.  Out of line, with the factor by value: inlined in
// multiplyByShort, or handed b's limbs by address, it made the caller keep
// them in memory on every path, and the products by three and four limbs
// took 1.02-1.07 times as long.
[[gnu::noinline]] int* twoLimbColumns(const std::uint32_t* a, std::size_t aLength, std::uint32_t low,
                                      std::uint32_t high, std::uint32_t& length) {
    const std::uint32_t b[] = {low, high};
    int* block = nullptr;
    [&]<std::size_t... k>(std::index_sequence<k...>) {
        const auto take = [&]<std::size_t count>() {
            block = columnProduct<count, 2>(a, b, length);
            return true;
        };
        static_cast<void>(((aLength == shortLimbs + 1 + k && take.template operator()<shortLimbs + 1 + k>()) || ...));
    }(std::make_index_sequence<twoLimbColumnsLimbs - shortLimbs>{});
    return block;
}

}  // namespace

InfInt InfInt::wideOnBlock(int* block, std::uint32_t count, bool negative) noexcept {
    InfInt value{Empty{}};
    value.limbs.adoptBlock(block, count);
    value.limbs.setNote(wideNote);
    value.nonNegative = !negative;
    return value;
}

InfInt InfInt::shortProduct(const ShortLimbs& a, const ShortLimbs& b, bool negative) {
    // The columns go straight into a new block, which the header's case, a
    // product of five limbs or more, keeps: 248 instructions a product of
    // three limbs and 288 of four (callgrind) instead of 271 and 308 with the
    // columns made on the stack and copied, and 0.92-0.93 of the time
    // (bench/bigint_bench, alternating short runs).
    const bool fourLimbs = (a.limb[3] | b.limb[3]) != 0;
    int* limb = LimbVector::newBlock(fourLimbs ? 2 * shortLimbs : 2 * 3);
    std::size_t length = fourLimbs ? shortColumns<4>(a.limb, b.limb, limb) : shortColumns<3>(a.limb, b.limb, limb);
    while (length > 1 && limb[length - 1] == 0) {
        --length;
    }
    if (length <= shortLimbs) {
        // Only from operands that the header did not take.
        InfInt product{Empty{}};
        storeLimbs(product, reinterpret_cast<const std::uint32_t*>(limb), length, negative);
        detail::releaseLimbBlock(limb);
        product.noteMagnitude();
        return product;
    }
    return wideOnBlock(limb, static_cast<std::uint32_t>(length), negative);  // past 2^64
}

// The product above made here in full, the columns too, with the limbs in
// registers.  Called, it took them through the stack, and three and four
// limbs took 1.06 and 1.21 times as long as with the packed limbs before.
[[gnu::flatten]] InfInt InfInt::shortProduct(const LimbVector& aLimbs, const LimbVector& bLimbs, bool negative) {
    return shortProduct(ShortLimbs::of(aLimbs), ShortLimbs::of(bLimbs), negative);
}

InfInt InfInt::multiplyLarge(const InfInt& a, const InfInt& b) {
    ShortLimbs aLimbs;
    ShortLimbs bLimbs;
    std::size_t aCount;
    std::size_t bCount;
    if (loadShort(a, aLimbs.limb, aCount) && loadShort(b, bLimbs.limb, bCount)) {
        return shortProduct(aLimbs, bLimbs, a.nonNegative != b.nonNegative);
    }
    // A value of five limbs held inline has no note, so the header sends its
    // products here but for those by one of up to four held inline with a
    // note (fiveByShort): two of five limbs by columns from their limbs
    // where they lie, others by columns as in multiplyMagnitudes below,
    // without the operands' views (4 by 5 limbs 0.55 of the time of the
    // general product, 5 by 3 0.61, 5 by 5 0.50, a harness, the best of five
    // rounds).
    const bool negative = a.nonNegative != b.nonNegative;
    const bool aHeldFive = isFiveHeldInline(a);
    const bool bHeldFive = isFiveHeldInline(b);
    if (aHeldFive && bHeldFive) {
        std::uint32_t length;
        int* block = columnProduct<shortLimbs + 1, shortLimbs + 1>(
            reinterpret_cast<const std::uint32_t*>(std::as_const(a.limbs).data()),
            reinterpret_cast<const std::uint32_t*>(std::as_const(b.limbs).data()), length);
        return wideOnBlock(block, length, negative);
    }
    if (aHeldFive || bHeldFive) {
        // By a value on the heap with a note, as the header's multiplyHeld
        // does for two such values (5 by 9 to 5 by 30 limbs 0.89-0.95 of the
        // time through the operands' views).
        const int* five = std::as_const(aHeldFive ? a.limbs : b.limbs).data();
        if (const LimbVector& other = aHeldFive ? b.limbs : a.limbs; !other.isInline() && other.hasNote()) {
            return multiplyMagnitudes(five, shortLimbs + 1, other.heapData(), other.size(), negative);
        }
    }
    std::uint32_t aFive[shortLimbs + 1];
    std::uint32_t bFive[shortLimbs + 1];
    if (loadShort(a, aFive, aCount) && loadShort(b, bFive, bCount)) {
        if ((aCount == 1 && aFive[0] == 0) || (bCount == 1 && bFive[0] == 0)) {
            return InfInt();
        }
        std::uint32_t length;
        int* block = columnProduct<shortLimbs + 1, shortLimbs + 1>(aFive, bFive, length);
        return wideOnBlock(block, length, negative);
    }
    const Operand x(a);
    const Operand y(b);
    return multiplyMagnitudes(x.limbs, x.length, y.limbs, y.length, x.negative != y.negative);
}

InfInt InfInt::multiplyByShort(const int* a, std::size_t aLength, ShortLimbs::Packed bWords, bool negative) {
    const ShortLimbs b = ShortLimbs::of(bWords);
    const std::size_t bCount = b.count();
    // The AVX-512 kernels straight into the new block, which they fill: they
    // cannot fail.
    const auto intoNewBlock = [&](std::size_t bCount, auto kernel) {
        const std::size_t length = aLength + bCount;
        int* limb = LimbVector::newBlock(length);
        kernel(limb);
        return wideOnBlock(limb, productLength(limb, length), negative);
    };
    if (bCount == 2 && aLength > twoLimbColumnsLimbs && aLength < kernels::twoLimbFactorLimbs &&
        kernels::avx512::available()) {
        const int factor[] = {static_cast<int>(b.limb[0]), static_cast<int>(b.limb[1])};
        return intoNewBlock(2, [&](int* limb) { kernels::avx512::multiplyByFewLimbs(limb, a, aLength, factor, 2); });
    }
    // By three and four limbs past the columns, where the kernels' dispatch
    // would hand them to the kernel's short form, without that dispatch and
    // the general product's tests: 0.82-0.95 of the time from 23 to 71 limbs
    // (a harness of `a * b`, the best of five rounds).
    if (bCount > 2 && aLength > thinColumnsLimbs && aLength < kernels::thinRowsPerLimb * (bCount - 1) &&
        kernels::avx512::available()) {
        const int factor[] = {static_cast<int>(b.limb[0]), static_cast<int>(b.limb[1]), static_cast<int>(b.limb[2]),
                              static_cast<int>(b.limb[3])};
        return intoNewBlock(bCount, [&](int* limb) { kernels::avx512::multiply(limb, a, aLength, factor, bCount); });
    }
    if (aLength > shortLimbs && aLength <= thinColumnsLimbs) {
        // By columns, from a's limbs where they lie and b's four, or two.
        std::uint32_t length = 0;
        int* block = nullptr;
        const auto* aLimbs = reinterpret_cast<const std::uint32_t*>(a);
        if (bCount == 2 && aLength <= twoLimbColumnsLimbs) {
            block = twoLimbColumns(aLimbs, aLength, b.limb[0], b.limb[1], length);
            return wideOnBlock(block, length, negative);
        }
        [&]<std::size_t... k>(std::index_sequence<k...>) {
            // The count of a's limbs as a constant: the first that matches.
            // Written out here: the same fold in a helper of its own took
            // 1.15-1.48 times as long (6 to 22 limbs by two to four).
            const auto take = [&]<std::size_t count>() {
                block = columnProduct<count, shortLimbs>(aLimbs, b.limb, length);
                return true;
            };
            static_cast<void>(((aLength == shortLimbs + 1 + k && take.template operator()<shortLimbs + 1 + k>()) || ...));
        }(std::make_index_sequence<thinColumnsLimbs - shortLimbs>{});
        return wideOnBlock(block, length, negative);
    }
    int limb[shortLimbs];
    ShortLimbs::store(bWords, limb);
    return multiplyMagnitudes(a, aLength, limb, bCount, negative);
}

InfInt InfInt::fiveByShort(ShortLimbs::Packed low, FifthLimb high, ShortLimbs::Packed b) {
    const ShortLimbs a = ShortLimbs::of(low);
    const std::uint32_t limb[shortLimbs + 1] = {a.limb[0], a.limb[1], a.limb[2], a.limb[3], high.limb};
    if (inNormalForm(limb, shortLimbs + 1)) {
        // By two limbs in seven columns, not nine (5 by 2 limbs 0.72 of the
        // time of the product by four).
        if (const ShortLimbs factor = ShortLimbs::of(b); (factor.limb[2] | factor.limb[3]) == 0) {
            std::uint32_t length;
            int* block = columnProduct<shortLimbs + 1, 2>(limb, factor.limb, length);
            return wideOnBlock(block, length, high.negative);
        }
        return multiplyByShort(reinterpret_cast<const int*>(limb), shortLimbs + 1, b, high.negative);
    }
    InfInt five{Empty{}};
    int* stored = five.limbs.resizeShort(shortLimbs + 1);
    std::copy(std::begin(limb), std::end(limb), stored);
    five.nonNegative = !high.negative;
    InfInt other{Empty{}};
    ShortLimbs::of(b).storeIn(other, false);
    return multiplyLarge(five, other);
}

InfInt InfInt::multiplyMagnitudes(const int* a, std::size_t aLength, const int* b, std::size_t bLength,
                                  bool negative) {
    InfInt product{Empty{}};
    if ((aLength == 1 && a[0] == 0) || (bLength == 1 && b[0] == 0)) {
        product.setMagnitude32(0, false);
        return product;
    }
    // Operands of five to eight limbs go by columns (the shorter one padded
    // with zero limbs), where the kernels' fixed cost is most of the product:
    // 0.60-0.74 of the time for 6 by 2 to 7 by 7 limbs and 0.71-0.84 for
    // 8 by 3 to 8 by 8 (a harness, the best of five rounds).
    if (const std::size_t longer = std::max(aLength, bLength); longer > shortLimbs && longer <= 8) {
        std::uint32_t columnsLength;
        int* block = longer == 5   ? columnProduct<5>(a, aLength, b, bLength, columnsLength)
                     : longer == 6 ? columnProduct<6>(a, aLength, b, bLength, columnsLength)
                     : longer == 7 ? columnProduct<7>(a, aLength, b, bLength, columnsLength)
                                   : columnProduct<8>(a, aLength, b, bLength, columnsLength);
        return wideOnBlock(block, columnsLength, negative);
    }
    // Nine or ten limbs by up to ten by columns too, the longer operand's
    // limbs where they lie (0.80-0.83 of the kernel's time for 9 and 10 by 5
    // to 8 limbs, 0.73-0.77 for 9 and 10 by 9 and 0.78-0.79 for 10 by 10;
    // 10 by 9 padded to 10 by 10 took 1.04-1.23 times as long as by nine;
    // at 11 limbs by 10 and 11 0.91-0.93, and at 12 by 9 and 12 1.03-1.08,
    // not worth their code; at 12 and 14 by 8 the compiler made the 96 and
    // 112 products no longer whole, 1.4-1.9 times as long), and up to
    // thinColumnsLimbs limbs by up to five, as by four from the header
    // (columns of five: 0.79-0.80 of the time of eight at 9 and 10 limbs by
    // five, 0.65-0.87 of the kernel's from 11 to 22 limbs, a harness of
    // `a * b`, the best of five rounds).
    if (const std::size_t longer = std::max(aLength, bLength), shorter = std::min(aLength, bLength);
        longer > 8 && (longer <= 10 || (shorter <= shortLimbs + 1 && longer <= thinColumnsLimbs))) {
        const int* longOne = aLength >= bLength ? a : b;
        const int* shortOne = aLength >= bLength ? b : a;
        std::uint32_t shortPadded[10] = {};
        std::copy(shortOne, shortOne + shorter, shortPadded);
        std::uint32_t length = 0;
        int* block = nullptr;
        const auto* longLimbs = reinterpret_cast<const std::uint32_t*>(longOne);
        [&]<std::size_t... k>(std::index_sequence<k...>) {
            const auto take = [&]<std::size_t count>() {
                if constexpr (count <= 10) {
                    if (shorter > 8) {
                        block = shorter == 9 ? columnProduct<count, 9>(longLimbs, shortPadded, length)
                                             : columnProduct<count, count>(longLimbs, shortPadded, length);
                        return true;
                    }
                    if (shorter > shortLimbs + 1) {
                        block = columnProduct<count, 8>(longLimbs, shortPadded, length);
                        return true;
                    }
                }
                block = columnProduct<count, shortLimbs + 1>(longLimbs, shortPadded, length);
                return true;
            };
            static_cast<void>(((longer == 9 + k && take.template operator()<9 + k>()) || ...));
        }(std::make_index_sequence<thinColumnsLimbs - 8>{});
        return wideOnBlock(block, length, negative);
    }
    // Operands in normal form make a product of length or length - 1 limbs,
    // at least B^(length - 2): from six limbs on past 10^36, so on the heap
    // with a wide note, which spares the general resize and note.  The
    // product holds its block while the kernel, which may allocate, writes it.
    const std::size_t length = aLength + bLength;
    if (length >= 2 * 3) {
        int* limb = LimbVector::newBlock(length);
        product.limbs.adoptBlock(limb, static_cast<std::uint32_t>(length));
        kernels::multiply(limb, a, aLength, b, bLength);
        product.limbs.setShortSize(productLength(limb, length));
        product.limbs.setNote(wideNote);
        product.nonNegative = !negative;
        return product;
    }
    product.limbs.resizeForOverwrite(length);  // the kernel writes every limb
    kernels::multiply(product.limbs.data(), a, aLength, b, bLength);
    product.limbs.resize(kernels::trimmedLength(product.limbs.data(), length));
    product.nonNegative = !negative;
    product.noteMagnitude();
    return product;
}

// For short products by an int that carry past the fourth limb.  carry is not
// 0, so the value comes out trimmed: a fifth limb, or two more limbs of which
// the higher is not 0.
InfInt InfInt::withCarry(ShortLimbs::Packed words, std::uint64_t carry, bool negative) {
    const std::uint32_t high = static_cast<std::uint32_t>(carry / kernels::base);
    if (high == 0) {
        InfInt value{Empty{}};
        ShortLimbs::of(words).storeWithFifthIn(value, static_cast<std::uint32_t>(carry), negative);
        return value;
    }
    int* limb = LimbVector::newBlock(shortLimbs + 2);
    ShortLimbs::store(words, limb);
    limb[shortLimbs] = static_cast<int>(carry - std::uint64_t{high} * kernels::base);
    limb[shortLimbs + 1] = static_cast<int>(high);
    return wideOnBlock(limb, shortLimbs + 2, negative);  // at least 10^45
}

InfInt InfInt::multiplyLarge(const InfInt& a, int factor) {
    const std::uint64_t magnitude = intMagnitude(factor);
    InfInt product{Empty{}};
    // A short value that the header could not take (no note, or on the heap):
    // limb by limb as there.
    ShortLimbs limbs;
    std::size_t count;
    if (loadShort(a, limbs.limb, count)) {
        const bool negative = a.nonNegative != (factor >= 0);
        ShortLimbs productLimbs;
        if (const std::uint64_t carry = ShortLimbs::multiply(limbs, magnitude, productLimbs); carry != 0) {
            return withCarry(productLimbs.packed(), carry, negative);
        }
        productLimbs.storeIn(product, negative);
        return product;
    }
    // Five limbs held inline come here only by 0; the header takes them by
    // other factors (multiplyFive).
    const Operand x(a);
    return multiplyLimbs(x.limbs, x.length, factor, x.negative);
}

InfInt InfInt::multiplyLimbs(const int* limbs, std::size_t length, int factor, bool negative) {
    const std::uint64_t magnitude = intMagnitude(factor);
    InfInt product{Empty{}};
    if (magnitude == 0 || (length == 1 && limbs[0] == 0)) {
        product.setMagnitude32(0, false);
        return product;
    }
    // |factor| <= 2^31, so the carry out is at most 2^31: two more limbs at
    // most, written whether they are needed or not and trimmed after.  Into a
    // new block that the product then takes: 329 instructions a product at
    // 10 limbs (callgrind) instead of 343 with the product's own storage
    // grown first.
    const std::size_t room = length + 2;
    int* limb = LimbVector::newBlock(room);
    const std::uint64_t carry = kernels::multiplyByWord(limb, limbs, length, magnitude);
    limb[length] = static_cast<int>(carry % kernels::base);
    limb[length + 1] = static_cast<int>(carry / kernels::base);
    product.limbs.adoptBlock(limb, static_cast<std::uint32_t>(kernels::trimmedLength(limb, room)));
    product.nonNegative = negative == (factor < 0);
    product.noteMagnitude();
    return product;
}

}  // namespace bigint
