// The invariant of InfInt, checked from its fields alone, and the texts that
// denote a value exactly: shared by the tests and the fuzzer, so that they all
// hold values to the same rules.
#pragma once

#include <bigint/InfInt.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// What breaks normal form in `value`, or an empty text when nothing does.
inline std::string normalFormFault(const InfInt& value) {
    const std::size_t count = value.limbs.size();
    if (count == 0) {
        return "no limbs at all";
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (value.limbs[i] < 0 || value.limbs[i] > InfInt::limbMax) {
            return "limb " + std::to_string(i) + " out of range";
        }
    }
    if (count > 1 && value.limbs[count - 1] == 0) {
        return "zero limb on top";
    }
    if (count == 1 && value.limbs[0] == 0 && !value.nonNegative) {
        return "zero with nonNegative false";
    }
    // A note, if any, is the magnitude of the limbs when that is below
    // 2^64 - 2, and 2^64 - 2 (which says "this much or more") otherwise; the
    // inline fast paths read four limbs, so a longer value held inline has none.
    if (value.limbs.hasNote() && value.limbs.isInline() && count > 4) {
        return "note on " + std::to_string(count) + " limbs held inline";
    }
    if (value.limbs.hasNote()) {
        constexpr std::uint64_t wide = UINT64_MAX - 1;
        std::uint64_t magnitude = 0;
        bool fits = true;
        for (std::size_t i = count; i-- > 0;) {
            const std::uint64_t limb = static_cast<std::uint64_t>(value.limbs[i]);
            fits = fits && magnitude <= (UINT64_MAX - limb) / InfInt::limbBase;
            magnitude = magnitude * InfInt::limbBase + limb;
        }
        const std::uint64_t expected = fits && magnitude < wide ? magnitude : wide;
        if (value.limbs.note() != expected) {
            return "note " + std::to_string(value.limbs.note()) + " does not tell the magnitude";
        }
    }
    return {};
}

inline bool inNormalForm(const InfInt& value) {
    return normalFormFault(value).empty();
}

// An optional '-' and one or more decimal digits: the texts whose value is
// exactly the number they spell.
inline bool isSignedDecimal(const std::string& text) {
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start == text.size()) {
        return false;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The stored fields, exactly: what a const operation must leave as it was.
inline bool sameStoredFields(const InfInt& a, const InfInt& b) {
    return a.nonNegative == b.nonNegative && a.limbs == b.limbs;
}
