// Decimal text: construction from text, toString and stream insertion.
//
// The base is 10^9, so every limb is exactly nine decimal digits and both
// directions are a single linear pass.
#include "Operand.hpp"

#include <ostream>

namespace bigint {

namespace {

constexpr std::size_t digitsPerLimb = InfInt::limbDigits;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Nine or fewer digits, so the value fits in an int.
int parseDigits(const char* digits, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// What std::atoi gives for the chunk (in the "C" locale): white space skipped,
// an optional sign, then the digits up to the first other character.  A chunk
// has at most nine characters, so the value always fits.
int readChunk(const char* chunk, std::size_t length) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < length && isSpace(chunk[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (chunk[i] == '+' || chunk[i] == '-')) {
        negative = chunk[i] == '-';
        ++i;
    }
    std::size_t end = i;
    while (end < length && isDigit(chunk[end])) {
        ++end;
    }
    const int magnitude = parseDigits(chunk + i, end - i);
    return negative ? -magnitude : magnitude;
}

// An optional '-' followed by nothing but decimal digits (possibly none).
bool isPlainDecimal(const std::string& text) {
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Writes the nine digits of a limb, zero-filled on the left.
void writeLimb(char* out, std::uint32_t limb) {
    for (std::size_t i = digitsPerLimb; i-- > 0;) {
        out[i] = static_cast<char>('0' + limb % 10);
        limb /= 10;
    }
}

}  // namespace

InfInt::InfInt(const std::string& text) : nonNegative(true) {
    const char* chars = text.data();
    if (isPlainDecimal(text)) {
        std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
        const bool negative = start == 1;
        while (start < text.size() && text[start] == '0') {
            ++start;
        }
        const std::size_t digitCount = text.size() - start;
        if (digitCount == 0) {
            setMagnitude32(0, false);
            return;
        }
        limbs.reserve((digitCount + digitsPerLimb - 1) / digitsPerLimb);
        std::size_t end = text.size();
        while (end - start > digitsPerLimb) {
            limbs.push_back(parseDigits(chars + end - digitsPerLimb, digitsPerLimb));
            end -= digitsPerLimb;
        }
        limbs.push_back(parseDigits(chars + start, end - start));
        nonNegative = !negative;
        noteMagnitude();
        return;
    }

    // Any other text: nine-character chunks from the right, each read like
    // std::atoi reads it; a leading chunk that is a lone '-' is the sign, and a
    // negative top chunk makes the whole value negative.
    std::size_t end = text.size();
    limbs.reserve(end / digitsPerLimb + 1);
    while (end >= digitsPerLimb) {
        limbs.push_back(readChunk(chars + end - digitsPerLimb, digitsPerLimb));
        end -= digitsPerLimb;
    }
    if (end == 1 && chars[0] == '-') {
        nonNegative = false;
    } else if (end != 0) {
        limbs.push_back(readChunk(chars, end));
    }
    if (!limbs.empty() && limbs.back() < 0) {
        nonNegative = false;
        limbs.back() = -limbs.back();
    }
    // Chunks may have read signs of their own, so the limbs are a working form
    // whose value the flag signs: bring it to normal form.
    correct(false, true);
    const LimbVector& stored = limbs;  // const reads keep the note correct() left
    if (stored.size() == 1 && stored[0] == 0) {
        nonNegative = true;
    }
}

std::string InfInt::format(const InfInt& value) {
    if (!isNormal(value)) {
        return format(normalized(value));
    }
    const LimbVector& limbs = value.limbs;
    const std::size_t count = limbs.size();
    char top[digitsPerLimb + 1];
    std::size_t topLength = 0;
    for (std::uint32_t limb = static_cast<std::uint32_t>(limbs.back()); topLength == 0 || limb != 0; limb /= 10) {
        top[sizeof top - 1 - topLength++] = static_cast<char>('0' + limb % 10);
    }
    const std::size_t signLength = value.nonNegative ? 0 : 1;
    std::string text(signLength + topLength + (count - 1) * digitsPerLimb, '-');
    char* out = text.data() + signLength;
    std::copy(top + sizeof top - topLength, top + sizeof top, out);
    out += topLength;
    for (std::size_t i = count - 1; i-- > 0; out += digitsPerLimb) {
        writeLimb(out, static_cast<std::uint32_t>(limbs[i]));
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const InfInt& value) {
    return out << value.toString();
}

}  // namespace bigint
