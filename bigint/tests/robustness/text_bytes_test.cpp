// Construction from text of arbitrary bytes.
//
// Whatever the bytes (all 256 values, NULs included), the result is in normal
// form, its text reads back as the same value, and plain decimal text ('-'?
// digits+) gives exactly its value.  The constructor must read only the
// characters of the std::string: each text is also given
//   - in a string whose storage past the end holds other digits (the result
//     must not change), and
//   - in a heap-allocated string object of the exact length, so that a read
//     past its storage is a heap-buffer-overflow for AddressSanitizer.
#include <bigint/InfInt.hpp>
#include "../normal_form.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::uint64_t seed = 77001;
constexpr int textCount = 200000;
constexpr std::size_t maxLength = 40;

std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// Every check on one text; returns false after the first failure.
bool checkText(const std::string& text) {
    SCOPED_TRACE("text \"" + printable(text) + "\"");
    const InfInt value(text);
    if (!inNormalForm(value)) {
        ADD_FAILURE() << "not in normal form";
        return false;
    }
    const std::string shown = value.toString();
    if (!sameStoredFields(InfInt(shown), value)) {
        ADD_FAILURE() << "toString gave \"" << shown << "\", which reads as another value";
        return false;
    }
    if (text.empty() || text == "-" || isSignedDecimal(text)) {
        const bool negative = !text.empty() && text[0] == '-';
        const std::string digits = text.substr(negative ? 1 : 0);
        mpz_class expected = digits.empty() ? mpz_class(0) : mpz_class(digits, 10);
        if (negative) {
            expected = -expected;
        }
        if (shown != expected.get_str()) {
            ADD_FAILURE() << "gave " << shown << ", want " << expected.get_str();
            return false;
        }
    }

    // The same text with other digits in the storage past its end.
    std::string padded = text + "123456789123456789123456789";
    padded.resize(text.size());
    if (!sameStoredFields(InfInt(padded), value)) {
        ADD_FAILURE() << "the result depends on the storage past the end of the string";
        return false;
    }
    // The same text in storage of its own exact length.
    const auto exact = std::make_unique<std::string>(text.begin(), text.end());
    if (!sameStoredFields(InfInt(*exact), value)) {
        ADD_FAILURE() << "a copy of the string gave another value";
        return false;
    }
    return true;
}

TEST(TextFromBytes, EdgeTextsGiveNormalForm) {
    using namespace std::string_literals;
    const std::string texts[] = {
        ""s,
        "-"s,
        "--"s,
        "+"s,
        "-0"s,
        "000000000000000000000"s,
        "-000000000"s,
        "-1000000000"s,
        "999999999999999999"s,
        " 1"s,
        "1 "s,
        "+5"s,
        "-+5"s,
        "1-2"s,
        "---------"s,
        "----------"s,
        "-12345678-12345678"s,
        "-999999999"s + "-99999999"s,
        "999999999-"s,
        "\0"s,
        "\0005"s,
        "12345678\0"s,
        "\0\0\0\0\0\0\0\0\0"s + "1"s,
        "1"s + std::string(9, '\0') + "2"s,
        "\t\n\v\f\r   7"s,
        "2147483648"s,
        "-2147483648"s,
        "abcdefghijklmnopqrstuvwxyz"s,
        "\xff\xfe\x80\x7f"s,
        std::string(40, '-'),
        std::string(40, ' '),
        "-" + std::string(39, '9'),
    };
    for (const std::string& text : texts) {
        checkText(text);
    }
}

TEST(TextFromBytes, RandomBytesGiveNormalForm) {
    std::cout << "seed " << seed << ", " << textCount << " texts of 0 to " << maxLength << " bytes" << std::endl;
    std::mt19937_64 random(seed);
    // Half the bytes come from the characters the reader treats specially,
    // the rest uniformly from all 256 values.
    static const char special[] = "0123456789-+ \t\n\v\f\r";
    const std::size_t specialCount = sizeof special;  // the terminating NUL included
    for (int n = 0; n < textCount; ++n) {
        const std::size_t length = random() % (maxLength + 1);
        const bool decimal = random() % 4 == 0;  // '-'? digits, checked against GMP
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint64_t r = random();
            if (decimal) {
                text += i == 0 && r % 3 == 0 ? '-' : static_cast<char>('0' + (r >> 8) % 10);
            } else if (r % 2 == 0) {
                text += special[(r >> 8) % specialCount];
            } else {
                text += static_cast<char>((r >> 8) & 0xff);
            }
        }
        if (!checkText(text)) {
            return;
        }
    }
}

}  // namespace
