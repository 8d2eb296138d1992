// Addition, subtraction and increment for values beyond the 64-bit fast path.
//
// Signs are handled by choosing between adding and subtracting magnitudes:
// equal signs add, unequal signs subtract the smaller magnitude from the
// larger and take the larger one's sign.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <algorithm>
#include <utility>

namespace bigint {

namespace {

// A magnitude in normal form where it lies, with a sign.
struct Signed {
    const int* limbs;
    std::size_t length;
    bool negative;
};

// The length and sign of a sum written by combine; zero is not negative.
struct Combined {
    std::size_t length;
    bool negative;
};

// x + y into result, which has room for max(x.length, y.length) + 1 limbs
// and may be the storage of x or y, as the kernels read every limb before
// they write it.  Inlined in its three callers: called, it took the views
// through the stack, and `a + b` at 10 limbs took 310 instructions a step
// instead of 289 (callgrind), and `a + b` and `a - b` at 10 and 100 limbs
// 1.05-1.10 times as long (bench/bigint_bench, three alternating rounds).
BIGINT_INLINE Combined combine(const Signed& x, const Signed& y, int* result) noexcept {
    const std::size_t longest = std::max(x.length, y.length);
    if (x.negative == y.negative) {
        const Signed& longer = x.length >= y.length ? x : y;
        const Signed& shorter = x.length >= y.length ? y : x;
        result[longest] = kernels::add(result, longer.limbs, longer.length, shorter.limbs, shorter.length);
        const std::size_t length = longest + static_cast<std::size_t>(result[longest]);
        return {length, x.negative && (length > 1 || result[0] != 0)};
    }
    const int order = kernels::compare(x.limbs, x.length, y.limbs, y.length);
    const Signed& larger = order >= 0 ? x : y;
    const Signed& smaller = order >= 0 ? y : x;
    kernels::subtract(result, larger.limbs, larger.length, smaller.limbs, smaller.length);
    return {kernels::trimmedLength(result, larger.length), order == 0 ? false : order > 0 ? x.negative : y.negative};
}

// The magnitude of an operand's view with its sign, flipped when the
// operation subtracts it.
Signed signedOf(const Operand& operand, bool flip = false) {
    return {operand.limbs, operand.length, operand.negative != flip};
}

}  // namespace

// out = a + (b or -b) for operands in normal form of up to five limbs that
// the header did not take (no note, held on the heap, five limbs, or a carry
// into a fifth limb), limb by limb on copies, so that out may be a or b.  A
// result of five limbs fits in out's storage, inline or on the heap, so
// nothing allocates; one of six goes to a new block, where the general path
// would make the same sum again: `a + b` of two values of five limbs with a
// carry into a sixth took 426 instructions a step instead of 730 (callgrind).
bool InfInt::addShortOutOfLine(const InfInt& a, const InfInt& b, bool subtract, InfInt& out) {
    constexpr std::size_t five = shortLimbs + 1;
    if (a.limbs.size() > five || b.limbs.size() > five) {
        return false;  // before any set-up, for the long operands that pass here first
    }
    std::uint32_t x[five];
    std::uint32_t y[five];
    std::size_t count;
    if (!loadShort(a, x, count) || !loadShort(b, y, count)) {
        return false;
    }
    const bool negativeX = !a.nonNegative;
    const bool negativeY = b.nonNegative == subtract;
    std::uint32_t result[five];
    bool negative = negativeX;
    if (negativeX == negativeY) {
        std::uint32_t carry = 0;
        for (std::size_t k = 0; k < five; ++k) {
            result[k] = ShortLimbs::addLimb(x[k], y[k], carry);
        }
        if (carry != 0) {
            int* block = LimbVector::newBlock(five + 1);  // before out changes
            std::copy(std::begin(result), std::end(result), block);
            block[five] = 1;
            out = wideOnBlock(block, five + 1, negativeX);
            return true;
        }
    } else {
        // Both differences, and the one that did not borrow.
        std::uint32_t reversed[five];
        std::uint32_t borrow = 0;
        std::uint32_t reversedBorrow = 0;
        for (std::size_t k = 0; k < five; ++k) {
            result[k] = ShortLimbs::subtractLimb(x[k], y[k], borrow);
            reversed[k] = ShortLimbs::subtractLimb(y[k], x[k], reversedBorrow);
        }
        if (borrow != 0) {
            std::copy(std::begin(reversed), std::end(reversed), std::begin(result));
            negative = negativeY;
        }
    }
    const ShortLimbs low{{result[0], result[1], result[2], result[3]}};
    if (result[shortLimbs] == 0) {
        low.storeIn(out, negative);
    } else {
        low.storeWithFifthIn(out, result[shortLimbs], negative);
    }
    return true;
}

InfInt InfInt::addMagnitudes(const int* a, std::size_t aLength, const int* b, std::size_t bLength, Signs signs) {
    int* limb = LimbVector::newBlock(std::max(aLength, bLength) + 1);
    const Combined sum = combine({a, aLength, signs.aNegative}, {b, bLength, signs.bNegative}, limb);
    InfInt result{Empty{}};
    const auto length = static_cast<std::uint32_t>(sum.length);
    result.limbs.adoptBlock(limb, length);
    result.limbs.setNote(noteOf(limb, length));
    result.nonNegative = !sum.negative;
    return result;
}

InfInt::HeldSum InfInt::addIntoBlock(int* x, std::size_t xLength, const int* b, std::size_t bLength,
                                     Signs signs) noexcept {
    const Combined sum = combine({x, xLength, signs.aNegative}, {b, bLength, signs.bNegative}, x);
    const auto length = static_cast<std::uint32_t>(sum.length);
    return {noteOf(x, length), length, sum.negative};
}

InfInt::HeldSum InfInt::addIntoBlock(int* x, std::size_t xLength, ShortLimbs::Packed b, Signs signs) noexcept {
    constexpr std::size_t five = shortLimbs + 1;
    if (xLength <= five) {
        // Limb by limb, for `x += b` on a value of up to five limbs held on
        // the heap (one that had grown past five limbs, or went there by a
        // long operand).  The block has room for five limbs whatever the
        // length, and for a sixth when x has five.  Against the general sum
        // below, when `+=` at four limbs growing to five and back still came
        // here: 203 instructions a step instead of 228 (callgrind), 0.93-0.95
        // of the time (bench/bigint_bench, alternating short runs).  The
        // same with the length and note taken from the limbs as computed,
        // rather than read back from the block, took fewer instructions (184)
        // but 1.2 times as long.
        const ShortLimbs y = ShortLimbs::of(b);
        const std::uint32_t yLimb[five] = {y.limb[0], y.limb[1], y.limb[2], y.limb[3], 0};
        std::uint32_t xLimb[five];
        for (std::size_t k = 0; k < five; ++k) {
            xLimb[k] = k < xLength ? static_cast<std::uint32_t>(x[k]) : 0;
        }
        bool negative = signs.aNegative;
        std::uint32_t length = five;
        if (signs.aNegative == signs.bNegative) {
            std::uint32_t carry = 0;
            for (std::size_t k = 0; k < five; ++k) {
                x[k] = static_cast<int>(ShortLimbs::addLimb(xLimb[k], yLimb[k], carry));
            }
            if (carry != 0) {
                x[five] = 1;
                ++length;
            }
        } else {
            // x - y, and y - x where that borrows: the limbs stay in
            // registers, where choosing the larger by pointers had put them
            // on the stack (`+=` at four limbs 0.92 of the time,
            // bench/bigint_bench, three alternating rounds).
            std::uint32_t borrow = 0;
            for (std::size_t k = 0; k < five; ++k) {
                x[k] = static_cast<int>(ShortLimbs::subtractLimb(xLimb[k], yLimb[k], borrow));
            }
            if (borrow != 0) {
                borrow = 0;
                for (std::size_t k = 0; k < five; ++k) {
                    x[k] = static_cast<int>(ShortLimbs::subtractLimb(yLimb[k], xLimb[k], borrow));
                }
                negative = signs.bNegative;
            }
        }
        while (length > 1 && x[length - 1] == 0) {
            --length;
        }
        return {noteOf(x, length), length, negative && (length > 1 || x[0] != 0)};
    }
    int limb[shortLimbs];
    ShortLimbs::store(b, limb);
    return addIntoBlock(x, xLength, limb, ShortLimbs::of(b).count(), signs);
}

InfInt InfInt::addLarge(const InfInt& a, const InfInt& b, bool subtract) {
    // Values with notes, one of them too long for the short sum, as they lie
    // (the header takes two on the heap so): a value of one limb held inline
    // and one of ten on the heap took 353 instructions a step for the sum
    // instead of 406 through the views below, and the difference 377
    // instead of 430 (callgrind).
    if (a.limbs.hasNote() && b.limbs.hasNote() && std::max(a.limbs.size(), b.limbs.size()) > shortLimbs + 1) {
        return addMagnitudes(std::as_const(a.limbs).data(), a.limbs.size(), std::as_const(b.limbs).data(),
                             b.limbs.size(), {!a.nonNegative, b.nonNegative == subtract});
    }
    InfInt result{Empty{}};
    if (addShortOutOfLine(a, b, subtract, result)) {
        return result;
    }
    const Operand x(a);
    const Operand y(b);
    return addMagnitudes(x.limbs, x.length, y.limbs, y.length, {x.negative, y.negative != subtract});
}

void InfInt::addInPlaceLarge(const InfInt& other, bool subtract) {
    // A value of five limbs that the header did not step (by one on the heap
    // or without a note) takes the general path, which moves it to the heap,
    // where its note lets the header's in-place sum take the next steps (see
    // addToHeld).
    if (limbs.size() <= shortLimbs && addShortOutOfLine(*this, other, subtract, *this)) {
        return;
    }
    // A const look, as the writable data() would drop the note that spares
    // the view of this value below a scan of its limbs.
    if (other.limbs.data() == std::as_const(limbs).data()) {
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
    limbs.resizeForOverwrite(std::max(x.length, y.length) + 1);  // the kernels write every limb
    const Combined sum = combine(signedOf(x), signedOf(y, subtract), limbs.data());
    limbs.resize(sum.length);
    nonNegative = !sum.negative;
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
