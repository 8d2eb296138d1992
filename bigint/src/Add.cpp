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
    out.limbs.resizeForOverwrite(longest + 1);  // the kernels write every limb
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

// out = a + (b or -b) for operands that fit inline, limb by limb on copies,
// so that out may be a or b.  Only a carry into a fifth limb allocates.
// These are the sums too long for 64 bits but too short for the general path
// to pay off.
bool combineShort(const InfInt& a, const InfInt& b, bool subtract, InfInt& out) {
    std::uint32_t x[shortLimbs];
    std::uint32_t y[shortLimbs];
    std::size_t xCount;
    std::size_t yCount;
    if (!loadShort(a, x, xCount) || !loadShort(b, y, yCount)) {
        return false;
    }
    const bool negativeX = !a.nonNegative;
    const bool negativeY = b.nonNegative == subtract;
    std::uint32_t result[shortLimbs + 1];
    bool negative = negativeX;
    if (negativeX == negativeY) {
        std::uint32_t carry = 0;
        for (std::size_t i = 0; i < shortLimbs; ++i) {
            const std::uint32_t sum = x[i] + y[i] + carry;
            carry = sum >= kernels::base;
            result[i] = carry ? sum - kernels::base : sum;
        }
        result[shortLimbs] = carry;
    } else {
        std::size_t top = shortLimbs;
        while (top > 1 && x[top - 1] == y[top - 1]) {
            --top;
        }
        const bool xLarger = x[top - 1] >= y[top - 1];
        const std::uint32_t* larger = xLarger ? x : y;
        const std::uint32_t* smaller = xLarger ? y : x;
        negative = xLarger ? negativeX : negativeY;
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < shortLimbs; ++i) {
            const std::uint32_t difference = larger[i] - smaller[i] - borrow;
            borrow = larger[i] < smaller[i] + borrow;
            result[i] = borrow ? difference + kernels::base : difference;
        }
        result[shortLimbs] = 0;
    }
    storeLimbs(out, result, shortLimbs + 1, negative);
    return true;
}

}  // namespace

InfInt InfInt::addLarge(const InfInt& a, const InfInt& b, bool subtract) {
    InfInt result{Empty{}};
    if (!combineShort(a, b, subtract, result)) {
        const Operand x(a);
        const Operand y(b);
        result.limbs.reserve(std::max(x.length, y.length) + 1);
        combine(x, y, y.negative != subtract, result);
    }
    result.noteMagnitude();
    return result;
}

void InfInt::addInPlaceLarge(const InfInt& other, bool subtract) {
    if (combineShort(*this, other, subtract, *this)) {
        noteMagnitude();
        return;
    }
    if (other.limbs.data() == limbs.data()) {
        // other reads this value's own heap block (x += x), which the room
        // made below may move.
        *this = addLarge(*this, other, subtract);
        return;
    }
    // Room first: a normalised copy of an operand has at most one limb more
    // than it stores, and the sum one more again.  With the room in place the
    // views below stay valid and nothing after this point can throw.
    limbs.reserve(std::max(limbs.size(), other.limbs.size()) + 2);
    const Operand x(*this);
    const Operand y(other);
    combine(x, y, y.negative != subtract, *this);
    noteMagnitude();
}

// A value in normal form steps in place: a positive one turns its run of
// limbMax limbs at the bottom into zeros and carries into the next limb (or a
// new top limb); a negative one steps its magnitude down, turning a run of
// zero limbs into limbMax and borrowing from the next.  Other values go
// through the general addition.
void InfInt::incrementLarge() {
    if (!isNormal(*this)) {
        addInPlaceLarge(InfInt(1), false);
        return;
    }
    const std::size_t count = limbs.size();
    std::size_t k = 0;
    if (nonNegative) {
        while (k < count && limbs[k] == limbMax) {
            ++k;
        }
        if (k == count) {
            limbs.push_back(1);  // the only step that can throw, and it comes first
        } else {
            ++limbs[k];
        }
        std::fill(limbs.begin(), limbs.begin() + static_cast<std::ptrdiff_t>(k), 0);
        noteMagnitude();
        return;
    }
    // A negative value in normal form has a limb that is not zero.
    while (limbs[k] == 0) {
        ++k;
    }
    --limbs[k];
    std::fill(limbs.begin(), limbs.begin() + static_cast<std::ptrdiff_t>(k), limbMax);
    if (count > 1 && limbs[count - 1] == 0) {
        limbs.pop_back();
    }
    nonNegative = limbs.size() == 1 && limbs[0] == 0;
    noteMagnitude();
}

}  // namespace bigint
