// Integer square root.
//
// Values of up to four limbs (below 10^36) use the floating-point root, made
// exact (see floorSqrtWide); the header does so for the values that carry
// their magnitude in a note.  Longer values use Zimmermann's recursive
// square root ("Karatsuba Square Root", 1999), which finds the root together
// with the remainder v - root^2.  For v of n >= 5 limbs, take
// k = floor((n - 1) / 4) and b = B^k, and write v = h * b^2 + a1 * b + a0
// with a1 and a0 below b; h has n - 2k >= 2k + 1 limbs, so h >= b^2.
//
//  1. Find s' and r' with h = s'^2 + r', 0 <= r' <= 2s', by recursion.
//     s' >= b, as h >= b^2.
//  2. Divide r' * b + a1 by 2s': quotient q, remainder u.
//  3. Then v = (s' * b + q)^2 + u * b + a0 - q^2, so s = s' * b + q with
//     r = u * b + a0 - q^2 is a root and remainder except that r may be
//     negative.
//  4. If r < 0, lower s by one and raise r by 2s + 1 (the new s).
//
// Step 4 is needed at most once.  From step 2, q <= (2s' * b + b - 1) / 2s'
// < b + 1, so q <= b and q^2 <= b^2 < 2s' * b <= 2s, which makes
// r > -2s: (s - 1)^2 <= v.  And r <= (2s' - 1) * b + b - 1 < 2s + 1, so
// v < (s + 1)^2.  The division has a quotient of about k limbs and the
// squaring is of q, k limbs, so each level costs about a quarter of the
// work of a division of v by its root, plus the level below on half the
// limbs.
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

// high * B^count + the limbs source[from .. from + count - 1], in normal form.
InfInt InfInt::withLowLimbs(const InfInt& high, const InfInt& source, std::size_t from, std::size_t count) {
    const bool highIsZero = high.limbs.size() == 1 && high.limbs[0] == 0;
    const std::size_t highLength = highIsZero ? 0 : high.limbs.size();
    InfInt result{Empty{}};
    result.limbs.resizeForOverwrite(count + highLength);
    int* out = result.limbs.data();
    std::copy(source.limbs.data() + from, source.limbs.data() + from + count, out);
    std::copy(high.limbs.data(), high.limbs.data() + highLength, out + count);
    result.limbs.resize(kernels::trimmedLength(out, count + highLength));
    result.nonNegative = true;
    result.noteMagnitude();
    return result;
}

// Root and (unless remainder is null) remainder of a positive value in
// normal form, as described at the top.
void InfInt::sqrtRemainder(const InfInt& value, InfInt& root, InfInt* remainder) {
    const std::size_t count = value.limbs.size();
    if (count <= shortLimbs) {
        Wide magnitude = 0;
        for (std::size_t i = count; i-- > 0;) {
            const auto limb = static_cast<std::uint32_t>(value.limbs.limb(static_cast<std::uint32_t>(i)));
            magnitude = magnitude * limbBase + limb;
        }
        const std::uint64_t shortRoot = floorSqrtWide(magnitude);
        root.setMagnitude(shortRoot, false);
        if (remainder != nullptr) {
            remainder->setMagnitudeWide(magnitude - Wide{shortRoot} * shortRoot, false);
        }
        return;
    }
    const std::size_t k = (count - 1) / 4;
    InfInt highRoot{Empty{}};
    InfInt highRemainder{Empty{}};
    sqrtRemainder(highLimbs(value, 2 * k), highRoot, &highRemainder);
    InfInt q{Empty{}};
    InfInt u{Empty{}};
    divideLarge(withLowLimbs(highRemainder, value, k, k), highRoot * 2, &q, &u);
    q.noteMagnitude();
    u.noteMagnitude();
    root = std::move(highRoot);
    root.limbs.insert(root.limbs.begin(), k, 0);
    root.noteMagnitude();
    root += q;
    const InfInt low = withLowLimbs(u, value, 0, k);
    const InfInt qSquared = q * q;
    if (low < qSquared) {
        root -= InfInt(1);
        if (remainder != nullptr) {
            *remainder = low - qSquared + root * 2 + InfInt(1);
        }
    } else if (remainder != nullptr) {
        *remainder = low - qSquared;
    }
}

InfInt InfInt::sqrtLarge(const InfInt& value) {
    const Operand operand(value);
    if (operand.negative || operand.isZero()) {
        std::cerr << "intSqrt called for non-positive integer: " << value << std::endl;
        return InfInt(0);
    }
    InfInt root{Empty{}};
    sqrtRemainder(operand.value(), root, nullptr);
    return root;
}

}  // namespace bigint
