// Values of a million decimal digits through text and the linear-time
// operations, against GMP.
//
// Every step is linear or close to it, so this stays at a few seconds even
// under AddressSanitizer (about 3 s in Release, 4 s in the sanitize build).
// Timings of the operations on such values are printed by huge_values_timing,
// which is built beside this test but not run by ctest.
#include <bigint/InfInt.hpp>
#include "../normal_form.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

namespace {

constexpr std::size_t digitCount = 1000000;
constexpr std::uint64_t seed = 1000003;

std::string randomDigits(std::size_t count) {
    std::mt19937_64 random(seed);
    std::string digits(count, '0');
    digits[0] = static_cast<char>('1' + random() % 9);
    for (std::size_t i = 1; i < count; ++i) {
        digits[i] = static_cast<char>('0' + random() % 10);
    }
    return digits;
}

TEST(HugeValues, MillionDigitTextRoundTripsAndSteps) {
    std::cout << digitCount << " digits, seed " << seed << std::endl;
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string random = randomDigits(digitCount);
    const Case cases[] = {
        {"random digits", random},
        {"random digits, negative", "-" + random},
        {"all nines", std::string(digitCount, '9')},
        {"a power of ten, negative", "-1" + std::string(digitCount - 1, '0')},
        {"leading zeros", std::string(17, '0') + random.substr(0, digitCount - 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mpz_class expected(c.text, 10);
        const std::string canonical = expected.get_str();

        const InfInt value(c.text);
        ASSERT_TRUE(inNormalForm(value));
        EXPECT_EQ(value.limbs.size(), (canonical.size() - (expected < 0 ? 1 : 0) + 8) / 9);
        EXPECT_EQ(value.toString(), canonical);
        EXPECT_TRUE(InfInt(canonical) == value);

        // Steps that carry or borrow through every limb of the extreme cases.
        InfInt stepped(value);
        stepped++;
        ASSERT_TRUE(inNormalForm(stepped));
        EXPECT_EQ(stepped.toString(), mpz_class(expected + 1).get_str());
        const InfInt sum = value + value;
        EXPECT_EQ(sum.toString(), mpz_class(2 * expected).get_str());
        EXPECT_TRUE(sum == value * 2);
        EXPECT_TRUE(sum - value == value);
        EXPECT_EQ((value * -2147483647).toString(), mpz_class(expected * -2147483647L).get_str());
        EXPECT_EQ((value / InfInt(7)).toString(), mpz_class(expected / 7).get_str());
        EXPECT_EQ((value % InfInt(1000000007)).toString(), mpz_class(expected % 1000000007).get_str());
    }
}

}  // namespace
