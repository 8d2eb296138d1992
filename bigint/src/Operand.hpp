// A read-only view of an operand as a sign and a trimmed magnitude in range.
//
// The general paths work on magnitudes in normal form.  An operand already in
// normal form is viewed where it lies; any other is copied and brought to
// normal form first, read as the value its fields denote.
#pragma once

#include <bigint/InfInt.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace bigint {

// Whether limb[0 .. count), count >= 1, is a magnitude in normal form:
// every limb below the base, and the top one not 0 unless it is the only
// one.  No early exit, so that the scan vectorises.
inline bool inNormalForm(const std::uint32_t* limb, std::size_t count) noexcept {
    unsigned outOfRange = 0;
    for (std::size_t i = 0; i < count; ++i) {
        outOfRange |= static_cast<unsigned>(limb[i] > static_cast<std::uint32_t>(InfInt::limbMax));
    }
    return outOfRange == 0 && (count == 1 || limb[count - 1] != 0);
}

inline bool isNormal(const InfInt& value) {
    const std::size_t count = value.limbs.size();
    if (count == 0) {
        return false;
    }
    const int* limb = value.limbs.data();
    // A note says the limbs are normal.
    if (!value.limbs.hasNote() && !inNormalForm(reinterpret_cast<const std::uint32_t*>(limb), count)) {
        return false;
    }
    return count > 1 || limb[0] != 0 || value.nonNegative;  // zero is non-negative
}

// Brings a copy to normal form: the denoted value, zero non-negative.
inline InfInt normalized(const InfInt& value) {
    InfInt copy(value);
    copy.correct(false, true);
    const LimbVector& limbs = copy.limbs;  // const reads keep the note correct() left
    if (limbs.size() == 1 && limbs[0] == 0) {
        copy.nonNegative = true;
    }
    return copy;
}

// The values of the header's short paths: up to four limbs, below 10^36.
constexpr std::size_t shortLimbs = 4;

// A value of five limbs held inline in normal form: a sum or product by an
// int that carried out of four limbs, which takes no note (see the
// invariant), while the same limbs on the heap would have one.  Out of line
// (on a stand-in) it can take the paths of a value held with a note.
inline bool isFiveHeldInline(const InfInt& value) {
    return value.limbs.isInline() && value.limbs.size() == shortLimbs + 1 && isNormal(value);
}

// The limbs of a value of up to N limbs in normal form, zero-filled; false for
// any other value.
template <std::size_t N>
inline bool loadShort(const InfInt& value, std::uint32_t (&limb)[N], std::size_t& count) noexcept {
    count = value.limbs.size();
    if (count - 1 >= N) {
        return false;
    }
    const int* stored = value.limbs.data();
    for (std::size_t i = 0; i < N; ++i) {
        limb[i] = i < count ? static_cast<std::uint32_t>(stored[i]) : 0;
    }
    // A note says the limbs are in normal form.
    return value.limbs.hasNote() || inNormalForm(limb, count);
}

// Stores the limbs limb[0 .. count) as out's magnitude, trimmed, with the
// sign negative unless the value is zero; the caller adds the note.  Up to
// shortLimbs limbs always fit; more allocate, before out changes.
inline void storeLimbs(InfInt& out, const std::uint32_t* limb, std::size_t count, bool negative) {
    while (count > 1 && limb[count - 1] == 0) {
        --count;
    }
    int* stored;
    if (count <= shortLimbs) {
        stored = out.limbs.resizeShort(static_cast<std::uint32_t>(count));
    } else {
        out.limbs.resizeForOverwrite(count);
        stored = out.limbs.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        stored[i] = static_cast<int>(limb[i]);
    }
    out.nonNegative = !negative || (count == 1 && limb[0] == 0);
}

class Operand {
public:
    explicit Operand(const InfInt& value) : value_(&value) {
        if (!isNormal(value)) {
            value_ = &copy_.emplace(normalized(value));
        }
        limbs = value_->limbs.data();
        length = value_->limbs.size();
        negative = !value_->nonNegative;
    }

    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    bool isZero() const { return length == 1 && limbs[0] == 0; }

    // The operand in normal form: the original or the normalised copy.
    const InfInt& value() const { return *value_; }

    const int* limbs;
    std::size_t length;
    bool negative;

private:
    const InfInt* value_;
    std::optional<InfInt> copy_;
};

}  // namespace bigint
