// Limb kernels shared by the additive, multiplicative and division code.
#include "Kernels.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bigint::kernels {

int compare(const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (aLength != bLength) {
        return aLength < bLength ? -1 : 1;
    }
    for (std::size_t k = aLength; k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

namespace {

// Sums two limbs at a time, as the 32-bit halves of one 64-bit word (the
// lower limb in the low half, as a little-endian machine loads them).  With
// K = 2^32 - B added to each half, a half overflows into the next exactly
// when its limb sum, carry included, reaches B: the overflow is the decimal
// carry, and the half keeps the sum less B, below B < 2^31.  A half that does
// not overflow keeps the sum plus K, at least K > 2^31, so its top bit tells
// it apart, and taking K off again leaves the sum.  So the carry runs from
// pair to pair, not from limb to limb, and half as many steps wait for it.
// Measured with bench/bigint_bench (three alternating rounds against the
// loop limb by limb): a + b 0.59-0.68 of the time at 100 to 10000 limbs,
// a += b 0.78-0.79, a - b 0.91-0.97, a * b 0.90-0.92 (the sums of
// Karatsuba's method).
constexpr bool pairedSums = std::endian::native == std::endian::little;
constexpr std::uint64_t halfOffset = (std::uint64_t{1} << 32) - base;
constexpr std::uint64_t lowHalves = 0x100000001;  // bit 0 of each half
constexpr std::uint64_t ninesInBoth = std::uint64_t{InfInt::limbMax} * lowHalves;

BIGINT_INLINE std::uint64_t loadPair(const int* limbs) {
    std::uint64_t pair;
    std::memcpy(&pair, limbs, sizeof pair);
    return pair;
}

BIGINT_INLINE void storePair(int* limbs, std::uint64_t pair) { std::memcpy(limbs, &pair, sizeof pair); }

// x + y + carry for pairs whose limbs are below B (so x + y stays below 2^63
// and its halves apart); carry becomes the carry out of the upper limb.
BIGINT_INLINE std::uint64_t addPair(std::uint64_t x, std::uint64_t y, unsigned& carry) {
    constexpr std::uint64_t offsets = halfOffset * lowHalves;
    std::uint64_t halves = x + y + offsets;
    const bool wrapped = halves < offsets;
    halves += carry;  // cannot wrap again: after a wrap halves is below 2^63 + K - 2^64
    carry = static_cast<unsigned>(wrapped) | static_cast<unsigned>(halves < carry);
    const std::uint64_t unchanged = (halves >> 31) & lowHalves;  // the halves that did not overflow
    return halves - unchanged * halfOffset;
}

}  // namespace

namespace portable {

int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::size_t start,
        unsigned carry) {
    std::size_t i = start;
    if constexpr (pairedSums) {
        for (; i + 2 <= bLength; i += 2) {
            storePair(out + i, addPair(loadPair(a + i), loadPair(b + i), carry));
        }
    }
    for (; i < bLength; ++i) {
        const unsigned sum = static_cast<unsigned>(a[i] + b[i]) + carry;  // at most 2 * limbMax + 1
        carry = sum >= base;
        out[i] = static_cast<int>(carry ? sum - base : sum);
    }
    // The carry runs through a's limbs of limbMax; the rest is a copy.
    for (; carry != 0 && i < aLength; ++i) {
        carry = a[i] == InfInt::limbMax;
        out[i] = carry ? 0 : a[i] + 1;
    }
    if (out != a) {
        std::copy(a + i, a + aLength, out + i);
    }
    return static_cast<int>(carry);
}

// a - b - borrow limb by limb is a + (limbMax - b) + (1 - borrow) - B: the
// sum of the nines' complement with the carry 1 - borrow, so the paired sum
// serves here too.
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::size_t start,
             unsigned borrow) {
    std::size_t i = start;
    if constexpr (pairedSums) {
        unsigned carry = 1 - borrow;
        for (; i + 2 <= bLength; i += 2) {
            storePair(out + i, addPair(loadPair(a + i), ninesInBoth - loadPair(b + i), carry));
        }
        borrow = 1 - carry;
    }
    for (; i < bLength; ++i) {
        const int difference = a[i] - b[i] - static_cast<int>(borrow);
        borrow = difference < 0;
        out[i] = borrow ? difference + InfInt::limbBase : difference;
    }
    // The borrow runs through a's zero limbs; the rest is a copy.
    for (; borrow != 0 && i < aLength; ++i) {
        borrow = a[i] == 0;
        out[i] = borrow ? InfInt::limbMax : a[i] - 1;
    }
    if (out != a) {
        std::copy(a + i, a + aLength, out + i);
    }
    return static_cast<int>(borrow);
}

// On pairs of limbs, digits of C = 10^18 (see scaleDigit).
std::uint64_t multiplyByWord(int* out, const int* a, std::size_t length, std::uint64_t factor) {
    std::uint64_t carry = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        const std::uint64_t digit =
            std::uint64_t{static_cast<std::uint32_t>(a[i + 1])} * base + static_cast<std::uint32_t>(a[i]);
        const std::uint64_t total = scaleDigit(digit, factor, carry);
        const std::uint64_t high = total / base;
        out[i] = static_cast<int>(total - high * base);
        out[i + 1] = static_cast<int>(high);
    }
    if (i < length) {
        const std::uint64_t total = static_cast<std::uint32_t>(a[i]) * factor + carry;
        carry = total / base;
        out[i] = static_cast<int>(total - carry * base);
    }
    return carry;
}

}  // namespace portable

// The vector loops take eight limbs a step, so they start at eight.  Those
// of AVX-512 take sixteen, and start where they were measured to win: on the
// kernels alone, one call after another (five rounds, the best of each,
// AVX-512 time over AVX2 time):
//   - sums with the output apart: 0.97 at 16 limbs, 0.95 at 24, 0.83 at 32,
//     0.74 at 48 and 0.71 at 64; in place, where each call loads what the
//     one before stored, 1.06 at 16, 1.33 at 24, 0.99 at 32, 0.86 at 48 and
//     0.84 at 64;
//   - products by a limb with the output apart: 1.23 at 8
//     limbs (one block of AVX2 against a permuted half-empty one), 0.55 at 9,
//     0.84 at 10, 0.73 at 16, 0.83 at 24 and 0.67 at 32.
constexpr std::size_t vectorMinimum = 8;
constexpr std::size_t wideSumMinimum = 48;
constexpr std::size_t wideProductMinimum = 9;

int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (bLength >= wideSumMinimum && avx512::available()) {
        return avx512::add(out, a, aLength, b, bLength);
    }
    if (bLength >= vectorMinimum && avx2::available()) {
        return avx2::add(out, a, aLength, b, bLength);
    }
    return portable::add(out, a, aLength, b, bLength);
}

int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (bLength >= wideSumMinimum && avx512::available()) {
        return avx512::subtract(out, a, aLength, b, bLength);
    }
    if (bLength >= vectorMinimum && avx2::available()) {
        return avx2::subtract(out, a, aLength, b, bLength);
    }
    return portable::subtract(out, a, aLength, b, bLength);
}

std::uint64_t multiplyByWord(int* out, const int* a, std::size_t length, std::uint64_t factor) {
    if (length >= wideProductMinimum && factor < base && avx512::available()) {
        return avx512::multiplyByLimb(out, a, length, static_cast<std::uint32_t>(factor));
    }
    if (length >= vectorMinimum && factor < base && avx2::available()) {
        return avx2::multiplyByLimb(out, a, length, static_cast<std::uint32_t>(factor));
    }
    return portable::multiplyByWord(out, a, length, factor);
}

}  // namespace bigint::kernels
