// Integer square root.
//
// Values of up to four limbs (below 10^36) use the floating-point root, made
// exact (see floorSqrtWide); the header does so for the values that carry
// their magnitude in a note.  Longer values take one step of Newton's
// iteration x' = floor((x + floor(v / x)) / 2) from a start found from the
// root of the top half of the limbs, found the same way, and then one
// squaring decides between the two values the step can give.  With v of n
// limbs, r = sqrt(v) (real) and s = floor((n - 1) / 4) >= 1:
//
//  - H = floor(v / B^2s) has n - 2s >= 2s + 1 limbs, so its floor root t is
//    at least B^s.  H * B^2s <= v < (H + 1) * B^2s <= (t + 1)^2 * B^2s, so
//    the start x = (t + 1) * B^s lies above r, by e = x - r <= B^s.
//  - The step gives x' = floor((x + v / x) / 2) (an inner floor of a
//    quotient does not change the outer one), and (x + v / x) / 2 is
//    r + e^2 / (2x) <= r + B^2s / (2 (t + 1) B^s) < r + 1/2, and at least r.
//    So x' is floor(r) or floor(r) + 1: x' * x' > v says which.
//  - floor(v / x) = floor(floor(v / B^s) / (t + 1)), a division of about 3n/4
//    limbs by n/4, not of n limbs by n/2.
//
// The cost is that of the division and the squaring, plus the same for the
// top half: a small multiple of one division.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <cmath>
#include <iostream>

namespace bigint {

namespace {

// The limbs of `value` from `first` upward, as a value of their own.
InfInt highLimbs(const InfInt& value, std::size_t first) {
    InfInt high;
    high.limbs.assign(value.limbs.data() + first, value.limbs.size() - first);
    return high;
}

using kernels::uint128;

}  // namespace

// floor(sqrt(value)) for 0 < value < 10^36 (up to four limbs).  The double
// root r0 is within 2^8 of the true root s (53 bits of a root below 2^60),
// and one Newton step r1 = floor((r0 + floor(value / r0)) / 2) lands on
// floor(s) or one above it: the step never goes below floor(s), and above s
// by at most (r0 - s)^2 / (2 r0) < 1/2 before the floors.  The high word of
// value is below r0, so the quotient takes one 128-by-64 division.
std::uint64_t InfInt::floorSqrtWide(Wide value) noexcept {
    const std::uint64_t high = static_cast<std::uint64_t>(value >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(value);
    const double approximate = static_cast<double>(high) * 0x1p64 + static_cast<double>(low);
    const std::uint64_t start = static_cast<std::uint64_t>(std::sqrt(approximate));
    std::uint64_t rest;
    std::uint64_t root = (start + detail::divide128By64(high, low, start, rest)) / 2;
    if (uint128{root} * root > value) {
        --root;
    }
    return root;
}

namespace {

// floor(sqrt(value)) for a positive value in normal form.
InfInt sqrtPositive(const InfInt& value) {
    const std::size_t count = value.limbs.size();
    if (count <= shortLimbs) {
        return value.intSqrt();  // the short path below, or the header's
    }
    // The start and the one step, as described at the top.
    const std::size_t shift = (count - 1) / 4;
    const InfInt tPlusOne = sqrtPositive(highLimbs(value, 2 * shift)) + InfInt(1);
    InfInt start = tPlusOne;
    start.limbs.insert(start.limbs.begin(), shift, 0);
    InfInt root = (start + highLimbs(value, shift) / tPlusOne) / InfInt(2);
    if (root * root > value) {
        root -= InfInt(1);
    }
    return root;
}

}  // namespace

InfInt InfInt::sqrtLarge(const InfInt& value) {
    std::uint32_t limb[shortLimbs];
    std::size_t count;
    if (value.nonNegative && loadShort(value, limb, count) && (count > 1 || limb[0] != 0)) {
        // Positive, in normal form and below 10^36 < 2^120: the root is below
        // 10^18 and fits in 64 bits.
        uint128 magnitude = 0;
        for (std::size_t i = count; i-- > 0;) {
            magnitude = magnitude * limbBase + limb[i];
        }
        InfInt root{Empty{}};
        root.setMagnitude(floorSqrtWide(magnitude), false);
        return root;
    }
    const Operand operand(value);
    if (operand.negative || operand.isZero()) {
        std::cerr << "intSqrt called for non-positive integer: " << value << std::endl;
        return InfInt(0);
    }
    return sqrtPositive(operand.value());  // made by operators, so noted when short
}

}  // namespace bigint
