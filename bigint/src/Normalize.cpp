// correct(): from working form to normal form.
//
// Arithmetic may leave limbs of either sign, out of range, or with zero limbs
// on top.  correct() keeps the value and restores the invariant in five steps:
//   1. carry pass, upward: split every limb outside -limbMax..limbMax into a
//      limb and a carry into the next limb (appending a limb if needed);
//   2. find the most significant non-zero limb: its sign is the sign of the
//      whole sum, since every limb now has magnitude below limbBase;
//   3. borrow pass, downward: give every lower limb the sign of the top one by
//      borrowing from the nearest non-zero limb above;
//   4. set the sign flag and take absolute values;
//   5. strip zero limbs from the top, keeping at least one.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <cstdint>
#include <cstdlib>

namespace bigint {

namespace {

// Splits an int64 limb value into a limb in -limbMax..limbMax and the carry
// into the next limb; the remainder keeps the sign of the value.
inline std::int64_t splitCarry(std::int64_t& limbValue) {
    if (limbValue > InfInt::limbMax || limbValue < -InfInt::limbMax) {
        const std::int64_t carry = limbValue / InfInt::limbBase;
        limbValue -= carry * InfInt::limbBase;
        return carry;
    }
    return 0;
}

}  // namespace

void InfInt::correct(bool trimOnly, bool signValid) {
    if (limbs.empty()) {
        limbs.push_back(0);
    }
    if (!trimOnly) {
        // A carry into the top limb can make it leave the range, and only then
        // is a limb appended; reserving for it first means nothing below can
        // throw once a limb has changed.
        if (std::llabs(static_cast<std::int64_t>(limbs.back())) > limbMax - 2) {
            limbs.reserve(limbs.size() + 1);
        }
        int* limb = limbs.data();
        const std::size_t count = limbs.size();

        // 1. Carry pass.  A limb plus its incoming carry can leave 32 bits, so
        // the sum is formed in 64 bits; the split brings it back in range.
        std::int64_t carry = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t value = std::int64_t{limb[i]} + carry;
            carry = splitCarry(value);
            limb[i] = static_cast<int>(value);
        }
        if (carry != 0) {
            limbs.push_back(static_cast<int>(carry));
            limb = limbs.data();
        }
        const std::size_t total = limbs.size();

        // 2. Leading limb.
        std::size_t top = total;
        while (top > 0 && limb[top - 1] == 0) {
            --top;
        }
        const bool limbsNegative = top != 0 && limb[top - 1] < 0;

        // 3. Borrow pass.  The limbs above k always hold a value of the sign of
        // the top limb, so a non-zero limb above k exists whenever one is needed.
        if (top != 0) {
            const int sign = limbsNegative ? -1 : 1;
            for (std::size_t k = top - 1; k-- > 0;) {
                if (limb[k] * sign >= 0) {
                    continue;
                }
                std::size_t j = k + 1;
                while (limb[j] == 0) {
                    limb[j] = sign * limbMax;
                    ++j;
                }
                limb[j] -= sign;
                limb[k] += sign * limbBase;
            }
        }

        // 4. Sign.
        if (!limbsNegative) {
            if (total == 1 && limb[0] == 0) {
                nonNegative = true;
            } else if (!signValid) {
                nonNegative = true;
            }
        } else {
            nonNegative = signValid ? !nonNegative : false;
            for (std::size_t i = 0; i < total; ++i) {
                limb[i] = -limb[i];
            }
        }
    }

    // 5. Trim.
    std::size_t count = limbs.size();
    const int* limb = limbs.data();
    while (count > 1 && limb[count - 1] == 0) {
        --count;
    }
    limbs.resize(count);
    if (!trimOnly) {
        noteMagnitude();
    } else if (std::uint64_t magnitude; magnitude64(magnitude)) {
        limbs.setNote(magnitude);  // trimmed, and magnitude64 checked the range
    }
}

void InfInt::noteMagnitude() noexcept {
    const auto count = static_cast<std::uint32_t>(limbs.size());
    // Five limbs held inline take no note (see the invariant).
    limbs.setNote(count > shortLimbs && limbs.isInline() ? LimbVector::noNote
                                                         : noteOf(std::as_const(limbs).data(), count));
}

std::uint64_t InfInt::noteOf(const int* limb, std::uint32_t count) noexcept {
    // Four limbs and more are beyond 2^64, and so are three with a top limb
    // above 18 (19 * 10^18 > 2^64), as most of them have; the others are
    // below 10^27 < 2^90.
    if (count > 3 || (count == 3 && limb[2] > 18)) {
        return wideNote;
    }
    const Wide magnitude = kernels::shortValue(limb, count);
    return magnitude < wideNote ? static_cast<std::uint64_t>(magnitude) : wideNote;
}

}  // namespace bigint
