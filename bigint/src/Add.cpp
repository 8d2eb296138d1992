// Addition, subtraction and increment for values beyond the 64-bit fast path.
//
// Signs are handled by choosing between adding and subtracting magnitudes:
// equal signs add, unequal signs subtract the smaller magnitude from the
// larger and take the larger one's sign.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <algorithm>

namespace bigint {

namespace {

// out = x + (negativeY ? -|y| : |y|).  out.limbs must already have room for
// max(x.length, y.length) + 1 limbs; it may share storage with x or y, as the
// kernels read every limb before they write it.
void combine(const Operand& x, const Operand& y, bool negativeY, InfInt& out) noexcept {
    const std::size_t longest = std::max(x.length, y.length);
    out.limbs.resize(longest + 1);
    int* result = out.limbs.data();
    bool negative;
    std::size_t length;
    if (x.negative == negativeY) {
        const Operand& longer = x.length >= y.length ? x : y;
        const Operand& shorter = x.length >= y.length ? y : x;
        result[longest] = kernels::add(result, longer.limbs, longer.length, shorter.limbs, shorter.length);
        length = longest + static_cast<std::size_t>(result[longest]);
        negative = x.negative;
    } else {
        const int order = kernels::compare(x.limbs, x.length, y.limbs, y.length);
        const Operand& larger = order >= 0 ? x : y;
        const Operand& smaller = order >= 0 ? y : x;
        kernels::subtract(result, larger.limbs, larger.length, smaller.limbs, smaller.length);
        length = kernels::trimmedLength(result, larger.length);
        negative = order > 0 ? x.negative : negativeY;
    }
    out.limbs.resize(length);
    out.nonNegative = !negative || (length == 1 && result[0] == 0);
}

}  // namespace

InfInt InfInt::addLarge(const InfInt& a, const InfInt& b, bool subtract) {
    const Operand x(a);
    const Operand y(b);
    InfInt result{Empty{}};
    result.limbs.reserve(std::max(x.length, y.length) + 1);
    combine(x, y, y.negative != subtract, result);
    return result;
}

void InfInt::addInPlaceLarge(const InfInt& other, bool subtract) {
    // Room first: a normalised copy of an operand has at most one limb more
    // than it stores, and the sum one more again.  With the room in place the
    // views below stay valid and nothing after this point can throw.
    limbs.reserve(std::max(limbs.size(), other.limbs.size()) + 2);
    const Operand x(*this);
    const Operand y(other);
    combine(x, y, y.negative != subtract, *this);
}

void InfInt::incrementLarge() {
    addInPlaceLarge(InfInt(1), false);
}

}  // namespace bigint
