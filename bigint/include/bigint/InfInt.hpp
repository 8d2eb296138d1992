// InfInt: an exact signed integer of unbounded size.
//
// Values are held in base 10^9, so that decimal text converts in linear time
// and every limb prints as nine digits.  A value below 2^64 that an operation
// makes also carries its magnitude as a 64-bit word, the note of its limb
// container (see LimbVector); the inline fast paths in this header work on
// notes with the machine's own arithmetic, and everything else goes to the
// out-of-line code under src/.
#pragma once

#include <bigint/LimbVector.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <string>

namespace bigint {

namespace detail {

// Four limbs, below 10^36 < 2^120, fit in one of these (GCC and Clang).
__extension__ typedef unsigned __int128 uint128;

// (high * 2^64 + low) / divisor, for high < divisor; the remainder goes to
// `rest`.  One hardware division where there is one for 128 by 64 bits.
BIGINT_INLINE std::uint64_t divide128By64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                          std::uint64_t& rest) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
    std::uint64_t quotient;
    asm("divq %[divisor]" : "=a"(quotient), "=d"(rest) : [divisor] "rm"(divisor), "a"(low), "d"(high) : "cc");
    return quotient;
#else
    const uint128 dividend = (static_cast<uint128>(high) << 64) | low;
    rest = static_cast<std::uint64_t>(dividend % divisor);
    return static_cast<std::uint64_t>(dividend / divisor);
#endif
}

// floor(sum / 10^9), the limb base, for a sum below 1.2 * 10^19 by one
// multiplication, where the compiler's division of any 64-bit value by the
// constant shifts first: one step less in a chain of carries.  With
// m = ceil(2^93 / 10^9) and m * 10^9 = 2^93 + e, e = 807006208 < 2^30,
// sum * m / 2^93 exceeds sum / 10^9 by sum * e / (10^9 * 2^93), which is
// below 1 / 10^9 for every sum below 2^93 / e > 1.227 * 10^19: too little
// to reach the next integer.  (Products by columns 0.87-0.96 of
// the time with it in their carries, from 5 by 2 to 22 by 4 limbs, and
// `a * int` at three limbs 0.91, level at two and four.)
BIGINT_INLINE std::uint64_t quotientByLimbBase(std::uint64_t sum) noexcept {
    constexpr std::uint64_t base = 1000000000;
    constexpr std::uint64_t reciprocal = static_cast<std::uint64_t>(((uint128{1} << 93) + base - 1) / base);
    return static_cast<std::uint64_t>((uint128{sum} * reciprocal) >> 93);
}

}  // namespace detail

// Normal form, the invariant of this type:
//   - `limbs` holds the magnitude in base `limbBase`, least significant limb
//     first; there is at least one limb; every limb lies in 0..`limbMax`;
//   - the most significant limb is not 0, except for zero, which is exactly
//     one limb 0;
//   - `nonNegative` is true for zero and positive values.
// Every operation delivers its results in normal form.
//
// A note on `limbs`, when there is one, says that the limbs are in normal
// form (the sign is `nonNegative` alone) and gives their magnitude: the
// magnitude itself when it is below 2^64 - 2, or else wideNote, which says
// only that it is at least 2^64 - 2.  Every result carries one (but 2^64 - 1,
// whose magnitude is the container's noNote, and values of five limbs held
// inline); the container drops it on every change made through its
// interface.  So a value held inline with a note has at most four limbs,
// which the short paths in this header read by constant indices.
//
// The fields are public so that code can build a value limb by limb (the
// "working form": limbs of any sign, out of range, leading zeros) and bring it
// to normal form with correct().  Comparisons look at the stored fields as
// they are.  Every other operation reads an operand that is not in normal form
// as the value its fields denote (the sign of `nonNegative` times the sum of
// limb i * limbBase^i; no limbs at all is zero) and still gives a result in
// normal form.
//
// Misuse: a zero divisor writes "Division by zero!" and the square root of a
// value that is not positive writes "intSqrt called for non-positive
// integer: <value>" to std::cerr, each as one flushed line; both give 0.
//
// Exhausted storage throws std::bad_alloc (std::length_error past 2^32 - 1
// limbs).  Every operation gives the strong guarantee: const operators leave
// their operands untouched, and an in-place operator (+=, -=, *=, ++,
// assignment, correct) that throws leaves its left operand exactly as it was.
class InfInt {
public:
    static constexpr int limbBase = 1000000000;
    static constexpr int limbMax = limbBase - 1;
    static constexpr int limbDigits = 9;
    static_assert(limbBase == 1000000000, "the base that detail::quotientByLimbBase divides by");

    LimbVector limbs;
    bool nonNegative;

    BIGINT_INLINE InfInt() noexcept : nonNegative(true) { setMagnitude32(0, false); }
    BIGINT_INLINE InfInt(int value) noexcept { assignInt(value); }

    // Reads decimal text: an optional '-' and one or more decimal digits give
    // exactly the value they denote ("" and "-" give zero).  Any other text is
    // read in chunks of nine characters from the right, each chunk as std::atoi
    // reads it, and the outcome brought to normal form.
    explicit InfInt(const std::string& text);

    InfInt(const InfInt&) = default;
    BIGINT_INLINE InfInt(InfInt&&) noexcept = default;
    InfInt& operator=(const InfInt&) = default;
    BIGINT_INLINE InfInt& operator=(InfInt&&) noexcept = default;
    BIGINT_INLINE ~InfInt() = default;

    BIGINT_INLINE InfInt& operator=(int value) noexcept {
        assignInt(value);
        return *this;
    }

    // Brings a working form to normal form in place, keeping its value.
    // trimOnly: only strip zero limbs from the top (no range or sign handling).
    // signValid: `nonNegative` is part of the working value; otherwise the
    // value is the signed sum of the limbs alone and the flag is set from it.
    // Note that with signValid a zero of several limbs keeps its flag, as the
    // one-limb test of the sign step comes before the trim.
    void correct(bool trimOnly, bool signValid);

    BIGINT_INLINE std::string toString() const {
        const Borrowed self(*this);
        return format(self.value);
    }

    // Comparisons decide on the stored fields: sign flags, then limb counts,
    // then limbs from the most significant down.  For values in normal form
    // this is the numeric order.
    BIGINT_INLINE bool operator==(const InfInt& other) const noexcept {
        if (limbs.hasNote() && other.limbs.hasNote()) [[likely]] {
            // Two wide notes say nothing about equality: the limbs decide.
            const bool sameNote = limbs.note() == other.limbs.note();
            if (!sameNote || limbs.note() != wideNote) [[likely]] {
                return sameNote && nonNegative == other.nonNegative;
            }
        }
        const std::size_t count = limbs.size();
        if (count == 0 || other.limbs.size() == 0) {
            return count == other.limbs.size() && nonNegative == other.nonNegative;
        }
        // The lowest limbs first: in a test like "x % d == InfInt(0)" they decide
        // almost every time, which keeps the branch predictable even when the
        // limb counts vary, and the rest is not even looked at.
        if (limbs.limb(0) != other.limbs.limb(0)) {
            return false;
        }
        if ((nonNegative != other.nonNegative) | (count != other.limbs.size())) {
            return false;
        }
        if (count <= LimbVector::inlineCapacity) {
            return sameShortLimbsFrom<1>(limbs, other.limbs, static_cast<std::uint32_t>(count));
        }
        return highestDifference(limbs.heapData(), other.limbs.heapData(), count) == 0;
    }
    BIGINT_INLINE bool operator!=(const InfInt& other) const noexcept { return !(*this == other); }
    BIGINT_INLINE bool operator<(const InfInt& other) const noexcept {
        if (nonNegative != other.nonNegative) {
            return !nonNegative;
        }
        const int order = compareMagnitudes(other);
        return nonNegative ? order < 0 : order > 0;
    }
    BIGINT_INLINE bool operator<=(const InfInt& other) const noexcept {
        if (nonNegative != other.nonNegative) {
            return !nonNegative;
        }
        const int order = compareMagnitudes(other);
        return nonNegative ? order <= 0 : order >= 0;
    }
    BIGINT_INLINE bool operator>(const InfInt& other) const noexcept { return other < *this; }

    BIGINT_INLINE InfInt operator+(const InfInt& other) const {
        InfInt sum{Empty{}};
        if (!addSmall(*this, other, false, sum) && !addShort<true>(*this, other, false, sum)) {
            sum = addOutOfLine(*this, other, false);
        }
        return sum;
    }
    BIGINT_INLINE InfInt operator-(const InfInt& other) const {
        InfInt difference{Empty{}};
        if (!addSmall(*this, other, true, difference) && !addShort(*this, other, true, difference)) {
            difference = addOutOfLine(*this, other, true);
        }
        return difference;
    }
    BIGINT_INLINE InfInt& operator+=(const InfInt& other) {
        if (!addSmall(*this, other, false, *this) && !addShort<true>(*this, other, false, *this) &&
            !addToFive(other, false) && !addToHeld(other, false)) {
            const Borrowed b(other);
            updateOutOfLine([&b](InfInt& value) { value.addInPlaceLarge(b.value, false); });
        }
        return *this;
    }
    BIGINT_INLINE InfInt& operator-=(const InfInt& other) {
        if (!addSmall(*this, other, true, *this) && !addShort<true>(*this, other, true, *this) &&
            !addToFive(other, true) && !addToHeld(other, true)) {
            const Borrowed b(other);
            updateOutOfLine([&b](InfInt& value) { value.addInPlaceLarge(b.value, true); });
        }
        return *this;
    }

    // Postfix increment: steps the value by one and returns its old value.
    BIGINT_INLINE InfInt operator++(int) {
        InfInt before(*this);
        if (!incrementSmall()) {
            updateOutOfLine([](InfInt& value) { value.incrementLarge(); });
        }
        return before;
    }

    BIGINT_INLINE InfInt operator*(int factor) const {
        InfInt product{Empty{}};
        multiplyByInt(*this, factor, product);
        return product;
    }
    BIGINT_INLINE InfInt& operator*=(int factor) {
        multiplyByInt(*this, factor, *this);
        return *this;
    }
    BIGINT_INLINE InfInt operator*(const InfInt& other) const {
        InfInt product{Empty{}};
        std::uint64_t x;
        std::uint64_t y;
        std::uint64_t magnitude;
        int factor;
        if (magnitude64(x) && other.magnitude64(y) && !productOverflows(x, y, magnitude)) {
            product.setMagnitude(magnitude, isNegative() != other.isNegative());
        } else if (other.isIntFactor(factor)) {
            multiplyByInt(*this, factor, product);
        } else if (isIntFactor(factor)) {
            multiplyByInt(other, factor, product);
        } else if (!multiplyWide(*this, other, product) && !multiplyShort(*this, other, product) &&
                   !multiplyHeld(*this, other, product) && !multiplyFive(*this, other, product)) {
            const Borrowed a(*this);
            const Borrowed b(other);
            product = multiplyLarge(a.value, b.value);
        }
        return product;
    }

    // Truncating division; the remainder has the sign of the dividend.
    BIGINT_INLINE InfInt operator/(const InfInt& divisor) const {
        InfInt quotient{Empty{}};
        if (!divideSmall(*this, divisor, &quotient, nullptr) && !divideWide(*this, divisor, &quotient, nullptr)) {
            if (Wide wideDivisor; byDigits(*this, divisor, wideDivisor)) {
                quotient =
                    quotientByWide(limbs.heapData(), limbs.size(), wideDivisor, isNegative() != divisor.isNegative());
            } else {
                const Borrowed a(*this);
                const Borrowed b(divisor);
                quotient = divideLarge(a.value, b.value, false);
            }
        }
        return quotient;
    }
    BIGINT_INLINE InfInt operator%(const InfInt& divisor) const {
        InfInt remainder{Empty{}};
        if (!divideSmall(*this, divisor, nullptr, &remainder) && !divideWide(*this, divisor, nullptr, &remainder)) {
            const Borrowed a(*this);
            const Borrowed b(divisor);
            remainder = remainderLarge(a.value, b.value);
        }
        return remainder;
    }

    // The integer square root (rounded down) of a positive value.
    BIGINT_INLINE InfInt intSqrt() const {
        InfInt root{Empty{}};
        std::uint64_t magnitude;
        Wide wide;
        if (nonNegative && magnitude64(magnitude) && magnitude != 0) {
            root.setMagnitudeAtMost(floorSqrt64(magnitude), UINT32_MAX, false);
        } else if (nonNegative && magnitudeWide(wide) && wide != 0) {
            root.setMagnitude(floorSqrtWide(wide), false);  // below 10^18
        } else {
            const Borrowed self(*this);
            root = sqrtLarge(self.value);
        }
        return root;
    }

private:
    struct Empty {};
    BIGINT_INLINE explicit InfInt(Empty) noexcept : nonNegative(true) {}

    BIGINT_INLINE bool isNegative() const noexcept { return !nonNegative; }

    // The note of a value in normal form whose magnitude is 2^64 - 2 or more
    // (see the invariant above).  The magnitudes that notes give are below
    // it, so notes compare as their values do unless both are wideNote.
    static constexpr std::uint64_t wideNote = LimbVector::noNote - 1;

    // The magnitudes of the values of up to four limbs, below 10^36.
    using Wide = detail::uint128;
    static constexpr Wide wideLimit = Wide{1000000000000000000u} * 1000000000000000000u;
    static constexpr std::uint64_t limbBaseSquared = std::uint64_t{limbBase} * limbBase;

    // floor(sqrt(value)) for any 64-bit value: the floating-point root is
    // within one of it, and the root is below 2^32, so its square fits.
    BIGINT_INLINE static std::uint64_t floorSqrt64(std::uint64_t value) noexcept {
        std::uint64_t root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
        root = root > UINT32_MAX ? UINT32_MAX : root;  // value near 2^64 rounds up to it
        if (root * root > value) {
            --root;
        } else if (root < UINT32_MAX && (root + 1) * (root + 1) <= value) {
            ++root;
        }
        return root;
    }

    // product = a * b, or true when that does not fit in 64 bits.
    BIGINT_INLINE static bool productOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t& product) noexcept {
#if defined(__GNUC__)
        return __builtin_mul_overflow(a, b, &product);
#else
        product = a * b;
        return b != 0 && a > UINT64_MAX / b;
#endif
    }

    // |value|, negated in unsigned arithmetic so that -2147483648 needs no
    // special case.
    BIGINT_INLINE static std::uint64_t intMagnitude(int value) noexcept {
        return value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    }

    BIGINT_INLINE void assignInt(int value) noexcept { setMagnitude(intMagnitude(value), value < 0); }

    // Stores a magnitude below 2^64 in normal form: one to three limbs, which
    // the storage always has room for.
    BIGINT_INLINE void setMagnitude(std::uint64_t magnitude, bool negative) noexcept {
        nonNegative = !negative || magnitude == 0;
        if (magnitude < static_cast<std::uint64_t>(limbBase)) {
            limbs.setShortSize(1);
            limbs.setLimb(0, static_cast<int>(magnitude));
        } else if (const std::uint64_t high = magnitude / limbBase; magnitude < limbBaseSquared) {
            limbs.setShortSize(2);
            limbs.setLimb(0, static_cast<int>(magnitude - high * limbBase));
            limbs.setLimb(1, static_cast<int>(high));
        } else {
            const std::uint64_t top = high / limbBase;
            limbs.setShortSize(3);
            limbs.setLimb(0, static_cast<int>(magnitude - high * limbBase));
            limbs.setLimb(1, static_cast<int>(high - top * limbBase));
            limbs.setLimb(2, static_cast<int>(top));
        }
        limbs.setNote(magnitude);  // 2^64 - 2 reads as wideNote, 2^64 - 1 as no note: both true
    }

    // The same for a magnitude below 10^36, which takes one to four limbs;
    // three or four from 2^64 on, as its quotient by 10^18 is 18 or more.
    BIGINT_INLINE void setMagnitudeWide(Wide magnitude, bool negative) noexcept {
        const std::uint64_t high = static_cast<std::uint64_t>(magnitude >> 64);
        if (high == 0) {
            setMagnitude(static_cast<std::uint64_t>(magnitude), negative);
            return;
        }
        std::uint64_t low;
        const std::uint64_t top = detail::divide128By64(high, static_cast<std::uint64_t>(magnitude), limbBaseSquared, low);
        const std::uint64_t lowHigh = low / limbBase;
        const std::uint64_t topHigh = top / limbBase;
        limbs.setShortSize(3 + static_cast<std::uint32_t>(topHigh != 0));
        limbs.setLimb(0, static_cast<int>(low - lowHigh * limbBase));
        limbs.setLimb(1, static_cast<int>(lowHigh));
        limbs.setLimb(2, static_cast<int>(top - topHigh * limbBase));
        limbs.setLimb(3, static_cast<int>(topHigh));
        limbs.setNote(wideNote);
        nonNegative = !negative;
    }

    // The same for a magnitude below 2^32, which takes one or two limbs.
    BIGINT_INLINE void setMagnitude32(std::uint32_t magnitude, bool negative) noexcept {
        // magnitude / 10^9 as (magnitude / 2^9) * ceil(2^52 / 1953125) / 2^52:
        // the error of the rounded-up reciprocal, 1535754 / 2^52 per unit, times
        // 2^23 stays below 1, so the quotient is exact for every 32-bit value.
        // Spelled out because compilers may emit a real divide for the plain
        // expression on paths they guess to be cold.
        const std::uint32_t high = static_cast<std::uint32_t>(((magnitude >> 9) * std::uint64_t{2305843010}) >> 52);
        limbs.setShortSize(1 + static_cast<std::uint32_t>(high != 0));
        limbs.setLimb(0, static_cast<int>(magnitude - high * limbBase));
        limbs.setLimb(1, static_cast<int>(high));
        limbs.setNote(magnitude);
        nonNegative = !negative || magnitude == 0;
    }

    // The same for a magnitude known to be at most `bound`: a bound of one
    // limb needs no split, and one below 2^32 allows the 32-bit split, which
    // has no branch.  The choice follows the bound, not the magnitude: a
    // remainder by a divisor a little above limbMax has one or two limbs at
    // random, and a branch on that would be mispredicted.
    BIGINT_INLINE void setMagnitudeAtMost(std::uint64_t magnitude, std::uint64_t bound, bool negative) noexcept {
        if (bound <= static_cast<std::uint64_t>(limbMax)) {
            limbs.setShortSize(1);
            limbs.setLimb(0, static_cast<int>(magnitude));
            limbs.setNote(magnitude);
            nonNegative = !negative || magnitude == 0;
        } else if (bound <= UINT32_MAX) {
            setMagnitude32(static_cast<std::uint32_t>(magnitude), negative);
        } else {
            setMagnitude(magnitude, negative);
        }
    }

    // The magnitude as a 64-bit integer: the note when there is one, or else
    // from the stored limbs if they are one to three limbs in 0..limbMax whose
    // value fits (a top limb of at most 17 when there are three).  Other
    // shapes take the general paths.
    BIGINT_INLINE bool magnitude64(std::uint64_t& magnitude) const noexcept {
        if (limbs.note() < wideNote) [[likely]] {
            magnitude = limbs.note();
            return true;
        }
        if (limbs.note() == wideNote) {
            return false;
        }
        const std::uint32_t count = static_cast<std::uint32_t>(limbs.size());
        if (limbs.isInline()) [[likely]] {
            // The inline limbs past the size are initialised, so all three
            // can be read.
            return magnitudeOf(limbs.inlineLimb(0), limbs.inlineLimb(1), limbs.inlineLimb(2), count, magnitude);
        }
        const int* limb = limbs.heapData();
        return count - 1 < 3 &&
               magnitudeOf(limb[0], count > 1 ? limb[1] : 0, count > 2 ? limb[2] : 0, count, magnitude);
    }

    // The same below 10^36: the note, or for a value whose note is wideNote,
    // its inline limbs.  Others take the general paths.
    BIGINT_INLINE bool magnitudeWide(Wide& magnitude) const noexcept {
        const std::uint64_t note = limbs.note();
        if (note < wideNote) {
            magnitude = note;
            return true;
        }
        if (note != wideNote || !limbs.isInline()) {
            return false;
        }
        // At least 2^64 - 2 in at most four limbs: three or four of them.
        const std::uint64_t top = limbs.size() == 4 ? static_cast<std::uint32_t>(limbs.inlineLimb(3)) : 0;
        const std::uint64_t high = top * limbBase + static_cast<std::uint32_t>(limbs.inlineLimb(2));
        const std::uint64_t low = std::uint64_t{static_cast<std::uint32_t>(limbs.inlineLimb(1))} * limbBase +
                                  static_cast<std::uint32_t>(limbs.inlineLimb(0));
        magnitude = Wide{high} * limbBaseSquared + low;
        return true;
    }

    // Attaches the note (see the invariant) to a value whose limbs are in
    // normal form: for the out-of-line code, so that the fast paths need not
    // rebuild the magnitudes of the values it makes.
    void noteMagnitude() noexcept;

    // The magnitude of the first count of the limbs low, middle, high.
    BIGINT_INLINE static bool magnitudeOf(int low, int middle, int high, std::uint32_t count,
                                          std::uint64_t& magnitude) noexcept {
        constexpr std::uint32_t base = limbBase;
        const std::uint32_t l = static_cast<std::uint32_t>(low);
        if (count == 1) {
            magnitude = l;
            return l < base;
        }
        const std::uint32_t m = static_cast<std::uint32_t>(middle);
        if (count == 2) {
            magnitude = std::uint64_t{m} * base + l;
            return (l < base) & (m < base);
        }
        const std::uint32_t h = static_cast<std::uint32_t>(high);
        magnitude = std::uint64_t{h} * limbBaseSquared + std::uint64_t{m} * base + l;
        return (count == 3) & (l < base) & (m < base) & (h <= 17);
    }

    // The inline limbs are only ever read by constant indices, here as steps
    // of a template rather than a loop: a loop that the compiler does not
    // unroll completely reads them by a variable index, which keeps the whole
    // value in memory (see LimbVector).

    // Whether limbs k and up of two sequences of `count` limbs, at most the
    // inline capacity, are the same.
    template <std::uint32_t k>
    BIGINT_INLINE static bool sameShortLimbsFrom(const LimbVector& a, const LimbVector& b, std::uint32_t count) noexcept {
        if constexpr (k == LimbVector::inlineCapacity) {
            return true;
        } else {
            return (k >= count || a.limb(k) == b.limb(k)) && sameShortLimbsFrom<k + 1>(a, b, count);
        }
    }

    // The order of two limb sequences of the same count, at most the inline
    // capacity, from limb k down, with one test for where the limbs live
    // (`bothInline`) instead of one per limb.
    template <bool bothInline, std::uint32_t k = LimbVector::inlineCapacity - 1>
    BIGINT_INLINE static int compareShortLimbs(const LimbVector& a, const LimbVector& b, std::uint32_t count) noexcept {
        if (k < count) {
            const int mine = bothInline ? a.inlineLimb(k) : a.limb(k);
            const int theirs = bothInline ? b.inlineLimb(k) : b.limb(k);
            if (mine != theirs) {
                return mine < theirs ? -1 : 1;
            }
        }
        if constexpr (k == 0) {
            return 0;
        } else {
            return compareShortLimbs<bothInline, k - 1>(a, b, count);
        }
    }

    // The order of the stored magnitudes: by the notes when both have one, as
    // the limbs of a value with a note are those of its magnitude in normal form.
    BIGINT_INLINE int compareMagnitudes(const InfInt& other) const noexcept {
        if (limbs.hasNote() && other.limbs.hasNote()) [[likely]] {
            const std::uint64_t mine = limbs.note();
            const std::uint64_t theirs = other.limbs.note();
            if (mine != theirs || mine != wideNote) {
                return mine < theirs ? -1 : mine > theirs;
            }
        }
        return compareStoredLimbs(other);
    }

    BIGINT_INLINE int compareStoredLimbs(const InfInt& other) const noexcept {
        const std::size_t count = limbs.size();
        if (count != other.limbs.size()) {
            return count < other.limbs.size() ? -1 : 1;
        }
        if (count <= LimbVector::inlineCapacity) {
            return limbs.isInline() && other.limbs.isInline()
                       ? compareShortLimbs<true>(limbs, other.limbs, static_cast<std::uint32_t>(count))
                       : compareShortLimbs<false>(limbs, other.limbs, static_cast<std::uint32_t>(count));
        }
        const int* mine = limbs.heapData();
        const int* theirs = other.limbs.heapData();
        const std::size_t differing = highestDifference(mine, theirs, count);
        if (differing == 0) {
            return 0;
        }
        return mine[differing - 1] < theirs[differing - 1] ? -1 : 1;
    }

    // For two sequences of `count` limbs on the heap: k such that limbs k and
    // up are the same and limb k - 1 is not, or 0 when all are the same.
    // Blocks of eight equal limbs from the top pass with one wide comparison
    // each; the limbs left and the block that differs go one by one.
    BIGINT_INLINE static std::size_t highestDifference(const int* mine, const int* theirs, std::size_t count) noexcept {
        std::size_t k = count;
        while (k >= 8 && std::memcmp(mine + k - 8, theirs + k - 8, 8 * sizeof(int)) == 0) {
            k -= 8;
        }
        while (k > 0 && mine[k - 1] == theirs[k - 1]) {
            --k;
        }
        return k;
    }

    // a + b, or a - b when `subtract`, into `out` (which may be a or b), when
    // both operands and the result have magnitudes below 2^64.
    BIGINT_INLINE static bool addSmall(const InfInt& a, const InfInt& b, bool subtract, InfInt& out) noexcept {
        std::uint64_t x;
        std::uint64_t y;
        if (!a.magnitude64(x) || !b.magnitude64(y)) {
            return false;
        }
        const bool negativeX = a.isNegative();
        const bool negativeY = b.isNegative() != subtract;
        if (negativeX == negativeY) {
            const std::uint64_t sum = x + y;
            if (sum < x) {
                return false;
            }
            out.setMagnitude(sum, negativeX);
        } else if (x >= y) {
            out.setMagnitude(x - y, negativeX);
        } else {
            out.setMagnitude(y - x, negativeY);
        }
        return true;
    }

    // The same limb by limb, for values held inline with notes (so in normal
    // form).  A 128-bit sum would have to be split into limbs again by a
    // division, whose latency a running sum pays at every step: measured with
    // bench/bigint_bench (five alternating rounds), `+=` at 3 limbs took more
    // than twice as long that way, and `+` and `-` at 3 and 4 limbs 1.07-1.19
    // times.
    //
    // A sum that carries into a fifth limb is held inline too, without a
    // note.  With growHere (for `+`) it is made again and stored here: `a + b`
    // at 4 limbs took 109 instructions a step (callgrind) and 0.53 of the
    // time (bench/bigint_bench, alternating short runs) against a heap block
    // made out of line (206), and 107 at 3 limbs became 114, the fifth limb
    // being one more field on every path.  `+=` and `-=` store it here too,
    // and take their next steps from five limbs with addToFive; `-` returns
    // false there and takes the general path.
    template <bool growHere = false>
    BIGINT_INLINE static bool addShort(const InfInt& a, const InfInt& b, bool subtract, InfInt& out) noexcept {
        if (!a.limbs.hasNote() || !b.limbs.hasNote() || !a.limbs.isInline() || !b.limbs.isInline()) {
            return false;
        }
        const ShortLimbs x = ShortLimbs::of(a.limbs);
        const ShortLimbs y = ShortLimbs::of(b.limbs);
        if (addShortLimbs(x, a.isNegative(), y, b.isNegative() != subtract, out)) [[likely]] {
            return true;
        }
        if constexpr (growHere) {
            ShortLimbs sum;
            ShortLimbs::add(x, y, sum);
            sum.storeWithFifthIn(out, 1, a.isNegative());
            return true;
        }
        return false;
    }

    // a + b or a - b out of line.  Values on the heap with notes (so in normal
    // form) go as they lie, as for multiplyHeld, the others as stand-ins.
    // One call or the other makes the result in the same place, which the
    // caller then moves into its own: with a move after each call, `a - b`
    // took 132 instructions a step at 3 and 4 limbs instead of 116
    // (callgrind, in bench/bigint_bench's loop).
    BIGINT_INLINE static InfInt addOutOfLine(const InfInt& a, const InfInt& b, bool subtract) {
        if (a.limbs.hasNote() && b.limbs.hasNote() && !a.limbs.isInline() && !b.limbs.isInline()) {
            return addMagnitudes(a.limbs.heapData(), a.limbs.size(), b.limbs.heapData(), b.limbs.size(),
                                 {a.isNegative(), b.isNegative() != subtract});
        }
        const Borrowed x(a);
        const Borrowed y(b);
        return addLarge(x.value, y.value, subtract);
    }

    // The same in place, for this value held on the heap with a note and other
    // with one, when this value's block has room for the sum: the kernels
    // write it there, out of line, from the limbs where they lie (other's
    // inline limbs go by value), and hand back its size, sign and note.  No
    // address of either value leaves, and neither moves to a stand-in: `+=`
    // took 237 instructions a step at 10 limbs instead of 395, and 238 at 4
    // limbs (growing to five and back) instead of 315 (callgrind), 0.64-0.69
    // of the time at 4, 10 and 100 limbs (bench/bigint_bench, alternating
    // short runs).  The program's loop inlines it in `divisorSum +=`: with
    // the note tested first, it kept one more byte on the stack (75
    // instructions a pass instead of 74, 1.03 times the time side by side);
    // with the storage tested first, as here, it is level with the build
    // before (74, 0.99).  In out-of-line code alone the same path saved a
    // fifth as much at 10 limbs (320 instructions) and nothing at 4.
    BIGINT_INLINE bool addToHeld(const InfInt& other, bool subtract) noexcept {
        if (limbs.isInline() || !limbs.hasNote() || !other.limbs.hasNote() ||
            std::max(limbs.size(), other.limbs.size()) >= limbs.heapCapacity()) {
            return false;
        }
        const Signs signs{isNegative(), other.isNegative() != subtract};
        const HeldSum sum =
            other.limbs.isInline()
                ? addIntoBlock(limbs.data(), limbs.size(), ShortLimbs::of(other.limbs).packed(), signs)
                : addIntoBlock(limbs.data(), limbs.size(), other.limbs.heapData(), other.limbs.size(), signs);
        limbs.setShortSize(sum.length);
        limbs.setNote(sum.note);
        nonNegative = !sum.negative;
        return true;
    }

    // The same for this value held inline in five limbs (a sum that carried
    // out of four, so without a note) and other held inline with a note,
    // limb by limb here.  This value is the larger in magnitude, so the
    // result has its sign and no difference borrows out of the fifth limb; a
    // sum that carries out of it goes the general way.  Such a value had
    // gone to the heap and stepped there out of line: `+=` at 4 limbs
    // growing to five and back took 130 instructions a step instead of 198
    // (callgrind) and 0.62-0.71 of the time (bench/bigint_bench, three
    // alternating rounds).  The same out of line, by value or on this value,
    // took 1.0-1.45 times as long as that heap path (limbs just stored read
    // back by wider loads, and the result moved back).
    BIGINT_INLINE bool addToFive(const InfInt& other, bool subtract) noexcept {
        if (!hasFiveInlineLimbs() || !other.limbs.isInline() || !other.limbs.hasNote()) {
            return false;
        }
        const auto limb = [this](std::uint32_t k) { return static_cast<std::uint32_t>(limbs.inlineLimb(k)); };
        const ShortLimbs x{{limb(0), limb(1), limb(2), limb(3)}};
        std::uint32_t top = limb(4);
        constexpr auto max = static_cast<std::uint32_t>(limbMax);
        if (((x.limb[0] > max) | (x.limb[1] > max) | (x.limb[2] > max) | (x.limb[3] > max) | (top > max)) || top == 0) {
            return false;  // not in normal form
        }
        const bool negative = isNegative();
        ShortLimbs low;
        if (negative == (other.isNegative() != subtract)) {
            if (!ShortLimbs::add(x, ShortLimbs::of(other.limbs), low) &&
                ++top == static_cast<std::uint32_t>(limbBase)) {
                return false;
            }
        } else if (!ShortLimbs::subtract(x, ShortLimbs::of(other.limbs), low)) {
            --top;
        }
        if (top == 0) {
            low.storeIn(*this, negative);
        } else {
            low.storeWithFifthIn(*this, top, negative);
        }
        return true;
    }

    // The first four inline limbs of a short value in normal form (one held
    // inline with a note has no more, see the invariant), those past its size
    // read as 0, by constant indices (see LimbVector).
    struct ShortLimbs {
        std::uint32_t limb[4];

        // The limbs two to a word, for calls out of line, which take them in
        // two registers.  Handed over as four limbs, they were gathered in a
        // vector register and stored, and the call loaded them back as two
        // words.  Packed by shifts: `a + b` and `a * int` at 4 limbs with a
        // fifth limb took 0.82-0.88 of the time (bench/bigint_bench,
        // alternating short runs), and `a * b` at 3 and 4 limbs 0.80-0.86,
        // which now passes the values' limbs by address (multiplyShort).
        struct Packed {
            std::uint64_t low;
            std::uint64_t high;
        };
        BIGINT_INLINE Packed packed() const noexcept {
            return {std::uint64_t{limb[1]} << 32 | limb[0], std::uint64_t{limb[3]} << 32 | limb[2]};
        }
        // Writes the four limbs of words to target[0 .. 4): on a little-endian
        // machine the words hold them in memory order already.
        static void store(Packed words, int* target) noexcept {
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(target, &words, sizeof words);
            } else {
                const ShortLimbs limbs = of(words);
                std::copy(std::begin(limbs.limb), std::end(limbs.limb), target);
            }
        }
        BIGINT_INLINE static ShortLimbs of(Packed words) noexcept {
            return {{static_cast<std::uint32_t>(words.low), static_cast<std::uint32_t>(words.low >> 32),
                     static_cast<std::uint32_t>(words.high), static_cast<std::uint32_t>(words.high >> 32)}};
        }

        BIGINT_INLINE static ShortLimbs of(const LimbVector& limbs) noexcept {
            static_assert(LimbVector::inlineCapacity >= 4, "four inline limbs");
            const std::uint32_t count = static_cast<std::uint32_t>(limbs.size());
            const auto limb = [&limbs](std::uint32_t k) { return static_cast<std::uint32_t>(limbs.inlineLimb(k)); };
            if (limbs.note() == wideNote) {
                return {{limb(0), limb(1), limb(2), count > 3 ? limb(3) : 0}};  // at least 2^64 - 2: three limbs or four
            }
            return {{limb(0), count > 1 ? limb(1) : 0, count > 2 ? limb(2) : 0, 0}};  // below 2^64: three limbs at most
        }
        // The steps below are written out limb by limb: a loop that the
        // compiler keeps as a loop indexes the limbs and puts all three values
        // in memory, and branches on every carry.  Each limb is the smaller of
        // two candidates, of which the wrong one has wrapped past 2^32 -
        // limbBase, which compilers make a conditional move: `a + b` at three
        // and four limbs took 95 instructions a step instead of 107 with the
        // limb selected by a mask (callgrind), and 0.83-0.84 of the time;
        // `a - b` 116 instead of 122, 0.94 of the time at three limbs and 1.07
        // times at four (bench/bigint_bench, three alternating rounds).
        // Written as a choice on the carry, the limb was a branch.

        // sum = a + b; false when it carries out of the fourth limb.
        BIGINT_INLINE static bool add(const ShortLimbs& a, const ShortLimbs& b, ShortLimbs& sum) noexcept {
            std::uint32_t carry = 0;
            sum.limb[0] = addLimb(a.limb[0], b.limb[0], carry);
            sum.limb[1] = addLimb(a.limb[1], b.limb[1], carry);
            sum.limb[2] = addLimb(a.limb[2], b.limb[2], carry);
            sum.limb[3] = addLimb(a.limb[3], b.limb[3], carry);
            return carry == 0;
        }
        // difference = a - b; false when a < b (the difference then wraps).
        BIGINT_INLINE static bool subtract(const ShortLimbs& a, const ShortLimbs& b, ShortLimbs& difference) noexcept {
            std::uint32_t borrow = 0;
            difference.limb[0] = subtractLimb(a.limb[0], b.limb[0], borrow);
            difference.limb[1] = subtractLimb(a.limb[1], b.limb[1], borrow);
            difference.limb[2] = subtractLimb(a.limb[2], b.limb[2], borrow);
            difference.limb[3] = subtractLimb(a.limb[3], b.limb[3], borrow);
            return borrow == 0;
        }
        BIGINT_INLINE static std::uint32_t addLimb(std::uint32_t a, std::uint32_t b, std::uint32_t& carry) noexcept {
            const std::uint32_t total = a + b + carry;
            const std::uint32_t reduced = total - static_cast<std::uint32_t>(limbBase);
            carry = static_cast<std::uint32_t>(total >= static_cast<std::uint32_t>(limbBase));
            return std::min(total, reduced);
        }
        BIGINT_INLINE static std::uint32_t subtractLimb(std::uint32_t a, std::uint32_t b, std::uint32_t& borrow) noexcept {
            const std::uint32_t taken = b + borrow;
            const std::uint32_t difference = a - taken;  // wraps past 2^32 - limbBase when it borrows
            borrow = static_cast<std::uint32_t>(a < taken);
            return std::min(difference, difference + static_cast<std::uint32_t>(limbBase));
        }
        // product = a * factor for factor at most 2^31; returns the carry out
        // of the fourth limb, at most 2^31 + 1.  A limb times the factor, plus
        // such a carry, stays below 2^61, within quotientByLimbBase.
        BIGINT_INLINE static std::uint64_t multiply(const ShortLimbs& a, std::uint64_t factor, ShortLimbs& product) noexcept {
            std::uint64_t carry = 0;
            product.limb[0] = multiplyLimb(a.limb[0], factor, carry);
            product.limb[1] = multiplyLimb(a.limb[1], factor, carry);
            product.limb[2] = multiplyLimb(a.limb[2], factor, carry);
            product.limb[3] = multiplyLimb(a.limb[3], factor, carry);
            return carry;
        }
        BIGINT_INLINE static std::uint32_t multiplyLimb(std::uint32_t a, std::uint64_t factor, std::uint64_t& carry) noexcept {
            const std::uint64_t total = a * factor + carry;
            carry = detail::quotientByLimbBase(total);
            return static_cast<std::uint32_t>(total - carry * static_cast<std::uint32_t>(limbBase));
        }
        // Makes these limbs out's magnitude, with the sign negative unless
        // the value is zero, and its note.
        BIGINT_INLINE void storeIn(InfInt& out, bool negative) const noexcept {
            const std::uint32_t size = count();
            out.limbs.setShortSize(size);
            out.limbs.setLimb(0, static_cast<int>(limb[0]));
            out.limbs.setLimb(1, static_cast<int>(limb[1]));
            out.limbs.setLimb(2, static_cast<int>(limb[2]));
            out.limbs.setLimb(3, static_cast<int>(limb[3]));
            out.limbs.setNote(size == 4 ? wideNote : note());
            out.nonNegative = !negative || (size == 1 && limb[0] == 0);
        }
        // Makes these limbs and `fifth` (not 0, below limbBase) out's
        // magnitude, negative when `negative`: held inline without a note, as
        // the invariant says, or in out's heap block, which always has room
        // for them, with one.  The four limbs are stored apart: gathered in a
        // vector register and stored at once, they took `a += b` at four
        // limbs, whose next step reads them, to 1.26 times the time.
        BIGINT_INLINE void storeWithFifthIn(InfInt& out, std::uint32_t fifth, bool negative) const noexcept {
            static_assert(LimbVector::inlineCapacity >= 5, "room for a fifth limb in every storage");
            out.limbs.setShortSize(5);
            out.limbs.setLimbsApart(static_cast<int>(limb[0]), static_cast<int>(limb[1]), static_cast<int>(limb[2]),
                                    static_cast<int>(limb[3]));
            out.limbs.setLimb(4, static_cast<int>(fifth));
            out.limbs.setNote(out.limbs.isInline() ? LimbVector::noNote : wideNote);
            out.nonNegative = !negative;
        }
        // The number of limbs up to the highest that is not 0 (1 for zero).
        BIGINT_INLINE std::uint32_t count() const noexcept {
            return limb[3] != 0 ? 4 : limb[2] != 0 ? 3 : limb[1] != 0 ? 2 : 1;
        }
        // The note of the magnitude of the low three limbs.  A third limb
        // above 18 puts it past 2^64 (19 * 10^18 > 2^64), which spares most
        // values of three limbs the 128-bit sum.
        BIGINT_INLINE std::uint64_t note() const noexcept {
            if (limb[2] > 18) {
                return wideNote;
            }
            const Wide magnitude = Wide{limb[2]} * limbBaseSquared + std::uint64_t{limb[1]} * limbBase + limb[0];
            return (magnitude >> 64) != 0 ? wideNote : static_cast<std::uint64_t>(magnitude);
        }
    };

    // out = x + y for magnitudes x and y with the signs given; false, with out
    // untouched, when the sum carries into a fifth limb.
    BIGINT_INLINE static bool addShortLimbs(const ShortLimbs& x, bool negativeX, const ShortLimbs& y,
                                            bool negativeY, InfInt& out) noexcept {
        ShortLimbs result;
        bool negative = negativeX;
        if (negativeX == negativeY) {
            if (!ShortLimbs::add(x, y, result)) {
                return false;  // a fifth limb
            }
        } else {
            ShortLimbs reversed;
            const bool yLarger = !ShortLimbs::subtract(x, y, result);
            ShortLimbs::subtract(y, x, reversed);
            if (yLarger) {
                result = reversed;
                negative = negativeY;
            }
        }
        result.storeIn(out, negative);
        return true;
    }

    BIGINT_INLINE static bool multiplySmall(const InfInt& a, int factor, InfInt& out) noexcept {
        std::uint64_t x;
        std::uint64_t product;
        const std::uint64_t y = intMagnitude(factor);
        if (!a.magnitude64(x) || productOverflows(x, y, product)) {
            return false;
        }
        out.setMagnitude(product, a.isNegative() != (factor < 0));
        return true;
    }

    // The same for a product past 2^64 of a magnitude below it: below 2^95,
    // so at most four limbs.
    BIGINT_INLINE static bool multiplyWide(const InfInt& a, int factor, InfInt& out) noexcept {
        std::uint64_t x;
        if (!a.magnitude64(x)) {
            return false;
        }
        const std::uint64_t y = intMagnitude(factor);
        out.setMagnitudeWide(Wide{x} * y, a.isNegative() != (factor < 0));
        return true;
    }

    // The same limb by limb for larger values held inline with a note.  A
    // carry of one limb past the fourth is stored here as the fifth (79
    // instructions a step at 4 limbs against 178 with a heap block made out of
    // line, callgrind); a carry of two limbs goes to the heap with the four
    // limbs made here (out is left as it was if that allocation fails).  Measured with
    // bench/bigint_bench (nine alternating rounds) against one 128-bit
    // product split into limbs: 0.75-0.79 of its time at 3 limbs, but
    // 1.26-1.28 times at 2 limbs, where that product is a single
    // multiplication (multiplyWide above).
    BIGINT_INLINE static bool multiplyShort(const InfInt& a, int factor, InfInt& out) {
        if (!a.limbs.hasNote() || !a.limbs.isInline()) {
            return false;
        }
        const std::uint64_t y = intMagnitude(factor);
        const bool negative = a.isNegative() != (factor < 0);
        ShortLimbs product;
        if (const std::uint64_t carry = ShortLimbs::multiply(ShortLimbs::of(a.limbs), y, product); carry != 0) [[unlikely]] {
            if (carry < static_cast<std::uint32_t>(limbBase)) {
                product.storeWithFifthIn(out, static_cast<std::uint32_t>(carry), negative);
            } else {
                out = withCarry(product.packed(), carry, negative);
            }
            return true;
        }
        product.storeIn(out, negative);
        return true;
    }

    // The same for a value on the heap with a note (so in normal form): its
    // limbs go out of line as they lie, without a stand-in or a second look
    // at their form.  The product is made in a new block, so out may be a.
    BIGINT_INLINE static bool multiplyHeld(const InfInt& a, int factor, InfInt& out) {
        if (!a.limbs.hasNote() || a.limbs.isInline()) {
            return false;
        }
        out = multiplyLimbs(a.limbs.heapData(), a.limbs.size(), factor, a.isNegative());
        return true;
    }

    // The same for a value held inline in five limbs (so without a note) by a
    // factor other than 0, out of line by value as for `a * b` (fiveByShort):
    // through the general path's stand-ins, a product of five limbs by an
    // `int` took 1.19-1.26 times as long (a harness of `r = a * s`, three
    // alternating rounds); the program's loop, which multiplies nothing,
    // keeps its machine code.
    BIGINT_INLINE static bool multiplyFive(const InfInt& a, int factor, InfInt& out) {
        if (!a.hasFiveInlineLimbs() || factor == 0) {
            return false;
        }
        const std::uint64_t y = intMagnitude(factor);  // two limbs at most
        const std::uint64_t yHigh = y / limbBase;
        out = fiveTimes(a, {yHigh << 32 | (y - yHigh * limbBase), 0}, a.isNegative() != (factor < 0));
        return true;
    }

    // out = a * factor by the paths above, or out of line (out may be a).
    BIGINT_INLINE static void multiplyByInt(const InfInt& a, int factor, InfInt& out) {
        if (!multiplySmall(a, factor, out) && !multiplyWide(a, factor, out) && !multiplyShort(a, factor, out) &&
            !multiplyHeld(a, factor, out) && !multiplyFive(a, factor, out)) {
            const Borrowed b(a);
            out = multiplyLarge(b.value, factor);
        }
    }

    // Whether this value is held inline in five limbs: with no note, by the
    // invariant, and so maybe not in normal form.
    BIGINT_INLINE bool hasFiveInlineLimbs() const noexcept {
        return !limbs.hasNote() && limbs.isInline() && limbs.size() == 5;
    }

    // Whether this value's magnitude, by its note, is below 2^31, so that a
    // product with it can be one by an int: factor takes the value.
    BIGINT_INLINE bool isIntFactor(int& factor) const noexcept {
        const std::uint64_t note = limbs.note();  // noNote and wideNote are far above
        if (note > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return false;
        }
        factor = isNegative() ? -static_cast<int>(note) : static_cast<int>(note);
        return true;
    }

    // a * b below 10^36, where one of them is below 2^64: one multiplication
    // when both are.  Otherwise the larger is high * 2^64 + low with high
    // below 2^56, and a product below 10^36 < 2^120 needs high * y below
    // 2^56, which keeps the sum below from wrapping.  Two magnitudes of at
    // least 2^64 - 2 (wide notes) are not even looked at: their product is
    // near 2^128 at least.
    BIGINT_INLINE static bool multiplyWide(const InfInt& a, const InfInt& b, InfInt& out) noexcept {
        Wide x;
        Wide y;
        if ((a.limbs.note() == wideNote && b.limbs.note() == wideNote) || !a.magnitudeWide(x) || !b.magnitudeWide(y)) {
            return false;
        }
        Wide product;
        if (((x | y) >> 64) == 0) {
            product = Wide{static_cast<std::uint64_t>(x)} * static_cast<std::uint64_t>(y);
        } else {
            if ((x >> 64) != 0 && (y >> 64) != 0) {
                return false;
            }
            const Wide larger = x > y ? x : y;
            const std::uint64_t smaller = static_cast<std::uint64_t>(x > y ? y : x);
            std::uint64_t highProduct;
            if (productOverflows(static_cast<std::uint64_t>(larger >> 64), smaller, highProduct) ||
                (highProduct >> 56) != 0) {
                return false;
            }
            product = Wide{static_cast<std::uint64_t>(larger)} * smaller + (Wide{highProduct} << 64);
        }
        if (product >= wideLimit) {
            return false;
        }
        out.setMagnitudeWide(product, a.isNegative() != b.isNegative());
        return true;
    }

    // The same for values held inline with notes whose product is too long
    // for the above: made out of line from their limbs, read where they lie.
    // 220 and 270 instructions a product of three and four limbs instead of
    // 248 and 288 with the limbs packed into registers here and unpacked
    // there (callgrind), 0.94 and 0.98 of the time (bench/bigint_bench, five
    // alternating rounds).
    BIGINT_INLINE static bool multiplyShort(const InfInt& a, const InfInt& b, InfInt& out) {
        if (!a.limbs.hasNote() || !b.limbs.hasNote() || !a.limbs.isInline() || !b.limbs.isInline()) {
            return false;
        }
        out = shortProduct(a.limbs, b.limbs, a.isNegative() != b.isNegative());
        return true;
    }

    // The same for two values with notes of which one or both are on the
    // heap, as multiplyHeld by an int does it: the limbs of a value held
    // inline (four at most, with a note) go by value.
    BIGINT_INLINE static bool multiplyHeld(const InfInt& a, const InfInt& b, InfInt& out) {
        if (!a.limbs.hasNote() || !b.limbs.hasNote()) {
            return false;
        }
        if (a.limbs.isInline() && b.limbs.isInline()) {
            return false;
        }
        const bool negative = a.isNegative() != b.isNegative();
        const LimbVector& held = a.limbs.isInline() ? b.limbs : a.limbs;
        const LimbVector& other = a.limbs.isInline() ? a.limbs : b.limbs;
        out = other.isInline() ? multiplyByShort(held.heapData(), held.size(), ShortLimbs::of(other).packed(), negative)
                               : multiplyMagnitudes(held.heapData(), held.size(), other.heapData(), other.size(), negative);
        return true;
    }

    // The same for a value of five limbs held inline, which has no note, by
    // one of up to four held inline with a note: both go by value, the five
    // limbs in two words and a third with the sign, where the general path
    // copied both values to stand-ins and tested their forms again: 5 by 2
    // limbs 0.72 of the time (with the columns of two limbs there), 5 by 3
    // and 5 by 4 0.95-0.97 (a harness of `a * b`, the best of five rounds).
    BIGINT_INLINE static bool multiplyFive(const InfInt& a, const InfInt& b, InfInt& out) {
        const bool aFive = a.hasFiveInlineLimbs();
        const InfInt& five = aFive ? a : b;
        const InfInt& other = aFive ? b : a;
        if (!five.hasFiveInlineLimbs() || !other.limbs.isInline() || !other.limbs.hasNote()) {
            return false;
        }
        out = fiveTimes(five, ShortLimbs::of(other.limbs).packed(), a.isNegative() != b.isNegative());
        return true;
    }

    // fiveByShort for the inline limbs of five, packed here.
    BIGINT_INLINE static InfInt fiveTimes(const InfInt& five, ShortLimbs::Packed factor, bool negative) {
        const auto limb = [&five](std::uint32_t k) {
            return std::uint64_t{static_cast<std::uint32_t>(five.limbs.inlineLimb(k))};
        };
        return fiveByShort({limb(1) << 32 | limb(0), limb(3) << 32 | limb(2)},
                           {static_cast<std::uint32_t>(limb(4)), negative}, factor);
    }

    // Division of values that fit in 64 bits, by 32-bit division where both fit
    // in 32 bits.  A zero divisor goes to the general path, which reports it.
    BIGINT_INLINE static bool divideSmall(const InfInt& a, const InfInt& b, InfInt* quotient, InfInt* remainder) noexcept {
        std::uint64_t x;
        std::uint64_t y;
        if (!a.magnitude64(x) || !b.magnitude64(y) || y == 0) {
            return false;
        }
        std::uint64_t q;
        std::uint64_t r;
        if ((x | y) <= UINT32_MAX) {
            q = static_cast<std::uint32_t>(x) / static_cast<std::uint32_t>(y);
            r = static_cast<std::uint32_t>(x) % static_cast<std::uint32_t>(y);
        } else {
            q = x / y;
            r = x % y;
        }
        // The quotient is at most x and the remainder below y.
        if (quotient != nullptr) {
            quotient->setMagnitudeAtMost(q, x, a.isNegative() != b.isNegative());
        }
        if (remainder != nullptr) {
            remainder->setMagnitudeAtMost(r, y, a.isNegative());
        }
        return true;
    }

    // The same below 10^36.  A divisor below 2^64 takes one hardware division
    // when the dividend's high word is below it (so the quotient fits in 64
    // bits), two otherwise.
    BIGINT_INLINE static bool divideWide(const InfInt& a, const InfInt& b, InfInt* quotient, InfInt* remainder) noexcept {
        Wide x;
        Wide y;
        if (!a.magnitudeWide(x) || !b.magnitudeWide(y) || y == 0) {
            return false;
        }
        Wide q;
        Wide r;
        if ((y >> 64) == 0) {
            const std::uint64_t divisor = static_cast<std::uint64_t>(y);
            const std::uint64_t high = static_cast<std::uint64_t>(x >> 64);
            const std::uint64_t quotientHigh = high < divisor ? 0 : high / divisor;
            std::uint64_t rest;
            const std::uint64_t quotientLow =
                detail::divide128By64(high - quotientHigh * divisor, static_cast<std::uint64_t>(x), divisor, rest);
            q = (Wide{quotientHigh} << 64) | quotientLow;
            r = rest;
        } else {
            q = x / y;
            r = x - q * y;
        }
        if (quotient != nullptr) {
            quotient->setMagnitudeWide(q, a.isNegative() != b.isNegative());
        }
        if (remainder != nullptr) {
            remainder->setMagnitudeWide(r, a.isNegative());
        }
        return true;
    }

    // Values beyond divideWide: a dividend held on the heap with a note and a
    // divisor below 10^36 with one go to long division by digits of 10^18,
    // from the dividend's limbs where they lie and the divisor's magnitude by
    // value (quotientByWide, remainderByWide), without the general path's
    // stand-ins and second look at the operands' form.  `/` tests for it
    // here: `a / b` took 307 and 359 instructions a step at three and four
    // limbs instead of 355 and 408 (callgrind), with the program's loop
    // level.  `%` tests out of line, after the stand-ins (remainderLarge):
    // the same test here took the loop, which takes two remainders a pass,
    // from 74 to 75 instructions and 1.04-1.08 times the time in quiet
    // rounds side by side.
    BIGINT_INLINE static bool byDigits(const InfInt& a, const InfInt& b, Wide& divisor) noexcept {
        return a.limbs.hasNote() && !a.limbs.isInline() && b.magnitudeWide(divisor) && divisor != 0;
    }

    // Steps a non-negative value held inline in normal form whose lowest limb
    // has room for one more.
    BIGINT_INLINE bool incrementSmall() noexcept {
        constexpr std::uint32_t max = limbMax;
        const std::uint32_t low = static_cast<std::uint32_t>(limbs.inlineLimb(0));
        if (!nonNegative || !limbs.isInline() || low >= max) {
            return false;
        }
        const std::uint64_t note = limbs.note();
        // A note says the limbs are in normal form; without one, look.
        if (note == LimbVector::noNote && !isShortNormal()) {
            return false;
        }
        limbs.setLimb(0, static_cast<int>(low + 1));
        // A magnitude steps with the limb (to wideNote from 2^64 - 3, which is
        // right); wideNote and no note stay.
        limbs.setNote(note < wideNote ? note + 1 : note);
        return true;
    }

    // True for one to four inline limbs in range, the top one not 0 unless it
    // is the only one.
    BIGINT_INLINE bool isShortNormal() const noexcept {
        static_assert(LimbVector::inlineCapacity >= 4, "the checks below read four inline limbs");
        constexpr std::uint32_t max = limbMax;
        const std::uint32_t count = static_cast<std::uint32_t>(limbs.size());
        if (count - 1 >= 4) {
            return false;
        }
        const std::uint32_t l0 = static_cast<std::uint32_t>(limbs.inlineLimb(0));
        const std::uint32_t l1 = static_cast<std::uint32_t>(limbs.inlineLimb(1));
        const std::uint32_t l2 = static_cast<std::uint32_t>(limbs.inlineLimb(2));
        const std::uint32_t l3 = static_cast<std::uint32_t>(limbs.inlineLimb(3));
        const bool inRange = (l0 <= max) & ((count < 2) | (l1 <= max)) & ((count < 3) | (l2 <= max)) & ((count < 4) | (l3 <= max));
        const std::uint32_t top = count == 1 ? 1 : count == 2 ? l1 : count == 3 ? l2 : l3;
        return inRange && top != 0;
    }

    // The out-of-line code never gets the address of a value from the inline
    // paths, so that the compiler can keep short values, named ones as well
    // as temporaries, in registers; an address passed to a call pins a value
    // to memory for the whole function.  Operands go as a Borrowed stand-in:
    // a value that shares the operand's heap block, or holds a copy of its
    // inline limbs, and is only read.  The left side of an in-place operation
    // is moved into a local stand-in for the call and moved back afterwards.
    struct BorrowTag {};
    BIGINT_INLINE InfInt(BorrowTag, const InfInt& owner) noexcept
        : limbs(LimbVector::borrowing(owner.limbs)), nonNegative(owner.nonNegative) {}
    // A template only because a member of the class's own type needs the
    // complete class; it is used with Value = InfInt alone.
    template <class Value>
    struct BorrowedValue {
        BIGINT_INLINE explicit BorrowedValue(const Value& owner) noexcept : value(BorrowTag{}, owner) {}
        BorrowedValue(const BorrowedValue&) = delete;
        BorrowedValue& operator=(const BorrowedValue&) = delete;
        BIGINT_INLINE ~BorrowedValue() { value.limbs.forget(); }
        Value value;
    };
    using Borrowed = BorrowedValue<InfInt>;
    template <class Update>
    BIGINT_INLINE void updateOutOfLine(Update update) {
        InfInt standIn(std::move(*this));
        try {
            update(standIn);
        } catch (...) {
            *this = std::move(standIn);
            throw;
        }
        *this = std::move(standIn);
    }

    // The general paths, out of line.
    // The value of four limbs with a carry of at most 2^32 on top: five limbs
    // held inline for a carry below limbBase, or else six on the heap.  Passed
    // by value, so no address leaves the caller.
    static InfInt withCarry(ShortLimbs::Packed limbs, std::uint64_t carry, bool negative);
    // The value whose count limbs, in normal form and past 2^64, were written
    // into block, a new one from LimbVector::newBlock; the sign negative.
    // The block is allocated before the value is made, so that the value's
    // fields are stored once, after the call that allocates: made first, they
    // were stored, and loaded back after the call, which might have read
    // them.  withCarry takes 21 instructions fewer that way (callgrind).
    static InfInt wideOnBlock(int* block, std::uint32_t count, bool negative) noexcept;
    static std::string format(const InfInt& value);
    static InfInt addLarge(const InfInt& a, const InfInt& b, bool subtract);
    // The magnitudes a[0 .. aLength) and b[0 .. bLength), in normal form,
    // with the signs given, added.  The two signs share a register, so that
    // every argument has one: with an argument on the stack, GCC gave every
    // caller a frame pointer.
    struct Signs {
        bool aNegative;
        bool bNegative;
    };
    static InfInt addMagnitudes(const int* a, std::size_t aLength, const int* b, std::size_t bLength, Signs signs);
    // The magnitude x[0 .. xLength) plus b[0 .. bLength), both in normal form
    // with the signs given, written over x, which has room for one limb more
    // than the longer of them (b may be x).  Returned in two registers.
    struct HeldSum {
        std::uint64_t note;
        std::uint32_t length;
        bool negative;
    };
    static HeldSum addIntoBlock(int* x, std::size_t xLength, const int* b, std::size_t bLength, Signs signs) noexcept;
    // The same for a b of up to four limbs, packed.
    static HeldSum addIntoBlock(int* x, std::size_t xLength, ShortLimbs::Packed b, Signs signs) noexcept;
    // The note (see the invariant) of count limbs in normal form.
    static std::uint64_t noteOf(const int* limbs, std::uint32_t count) noexcept;
    static bool addShortOutOfLine(const InfInt& a, const InfInt& b, bool subtract, InfInt& out);
    void addInPlaceLarge(const InfInt& other, bool subtract);
    void incrementLarge();
    static InfInt sqrtLarge(const InfInt& value);
    static std::uint64_t floorSqrtWide(Wide value) noexcept;
    static void sqrtMagnitude(const int* value, std::size_t length, int* root, std::size_t& rootLength, int* rest,
                              std::size_t* restLength, bool lazyCorrection = false);
    static InfInt multiplyLarge(const InfInt& a, int factor);
    // The magnitude limbs[0 .. length), in normal form, with the sign
    // negative, times factor.
    static InfInt multiplyLimbs(const int* limbs, std::size_t length, int factor, bool negative);
    static InfInt multiplyLarge(const InfInt& a, const InfInt& b);
    // The magnitudes a[0 .. aLength) and b[0 .. bLength), in normal form,
    // multiplied, with the sign negative unless the product is zero.
    static InfInt multiplyMagnitudes(const int* a, std::size_t aLength, const int* b, std::size_t bLength,
                                     bool negative);
    // a * b for short values in normal form whose product has five limbs or
    // more, or for any short values when they are not in normal form; the
    // sign negative unless the product is zero.
    static InfInt shortProduct(const ShortLimbs& a, const ShortLimbs& b, bool negative);
    // The same for the limbs of two values held inline with notes.
    static InfInt shortProduct(const LimbVector& a, const LimbVector& b, bool negative);
    // The same for a[0 .. aLength) by the limbs of a short value in normal
    // form, not 0.
    static InfInt multiplyByShort(const int* a, std::size_t aLength, ShortLimbs::Packed b, bool negative);
    // The same for five limbs, the low four packed, by a short value with a
    // note, not 0; limbs not in normal form are read as the value they
    // denote.  The fifth limb and the sign share a register.
    struct FifthLimb {
        std::uint32_t limb;
        bool negative;
    };
    static InfInt fiveByShort(ShortLimbs::Packed low, FifthLimb high, ShortLimbs::Packed b);
    // The magnitude u[0 .. count), in normal form, divided by a divisor of
    // 1 to 10^36 - 1 (see byDigits); the sign negative unless the result is
    // zero.
    static InfInt quotientByWide(const int* u, std::size_t count, Wide divisor, bool negative);
    static InfInt remainderByWide(const int* u, std::size_t count, Wide divisor, bool negative) noexcept;
    // The value of count digits of 10^18, the lowest first, with the sign
    // negative unless it is zero.
    static InfInt digitsValue(const std::uint64_t* digits, std::size_t count, bool negative);
    // Returned by value, so that the inline callers never hand out the
    // address of their result, which lets the compiler keep short results
    // in registers.  remainderLarge takes the remainder by digits where
    // byDigits allows it, and divideLarge is the general path.
    static InfInt remainderLarge(const InfInt& a, const InfInt& b);
    static InfInt divideLarge(const InfInt& a, const InfInt& b, bool remainder);
};

// Writes the toString() text as one piece, so the stream's width, fill and
// adjustment apply to the whole number as they do for a std::string.
std::ostream& operator<<(std::ostream& out, const InfInt& value);

}  // namespace bigint

using bigint::InfInt;
