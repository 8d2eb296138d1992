// Decimal text: construction from text, toString and stream insertion.
#include "test_support.hpp"

#include <iomanip>

namespace {

using namespace infint_test;

// A row pairs a text with the exact stored fields it must give: limbs in base 10^9, least
// significant first, and the sign kept apart. So "-1234567890" is {234567890, 1} with nonNegative
// false.
struct ParseCase {
    const char* text;
    std::vector<int> limbs;
    bool nonNegative;
};

TEST(FromText, DecimalGivesExactLimbs) {
    // Lengths sit around the nine-digit limb boundary. A sign takes up a character too:
    // "-12345678" fills one chunk, while "-123456789" leaves the '-' alone in a second chunk,
    // which must set the sign without adding a limb.
    const ParseCase cases[] = {
        {"0", {0}, true},
        {"7", {7}, true},
        {"123456789", {123456789}, true},
        {"1000000000", {0, 1}, true},
        {"1000000000000000000", {0, 0, 1}, true},
        {"000000000123", {123}, true},
        {"999999999999999999", {M, M}, true},
        {"-1", {1}, false},
        {"-12345678", {12345678}, false},
        {"-123456789", {123456789}, false},
        {"-1234567890", {234567890, 1}, false},
        {"-999999999999999999", {M, M}, false},
        {"-1000000000000000000000000000", {0, 0, 0, 1}, false},
        {"+123456789", {123456789}, true},
    };
    for (const ParseCase& c : cases) {
        EXPECT_TRUE(hasFields(InfInt(std::string(c.text)), c.limbs, c.nonNegative)) << '"' << c.text << '"';
    }
}

TEST(FromText, ZerosSignsAndEmptyText) {
    // Zero has one form, a single 0 limb with nonNegative true, however many zeros or signs were
    // written. In "-0123456789" the top chunk is "-0", which reads as plain 0, so the minus has to
    // survive even though that chunk's number does not carry it.
    const ParseCase cases[] = {
        {"-0", {0}, true},
        {"-000000000", {0}, true},
        {"-000000000000000000000", {0}, true},
        {"000000000000000000000", {0}, true},
        {"-0123456789", {123456789}, false},
        {"-000000000000000000001", {1}, false},
        {"", {0}, true},
        {"-", {0}, true},
    };
    for (const ParseCase& c : cases) {
        EXPECT_TRUE(hasFields(InfInt(std::string(c.text)), c.limbs, c.nonNegative)) << '"' << c.text << '"';
    }
}

// Text that is not plain decimal is read in nine-character chunks from the
// right, each as std::atoi reads it; whatever comes out is in normal form.
TEST(FromText, OtherTextIsReadChunkByChunkIntoNormalForm) {
    struct ChunkCase {
        const char* text;
        // Chunks are summed with their own signs: "1-00000001" is 1 * 10^9 - 1 = 999999999. It is
        // kept as text because values such as 12034567890 do not fit a 32-bit int.
        const char* value;  // by hand from the chunk reading
    };
    const ChunkCase known[] = {
        {"+123456789", "123456789"},
        {"abc", "0"},
        {" 42", "42"},
        {"12 34", "12"},
        {"1x", "1"},
        {"--5", "0"},
        {"-+5", "0"},
        {"+", "0"},
        {"+0", "0"},
        {"1234567890a", "12034567890"},   // "12" and "34567890a"
        {"1-00000001", "999999999"},      // "1" and "-00000001"
        {"-12345678a", "-12345678"},      // a lone '-' and "12345678a"
        {"-7 ", "-7"},
        {"x000000000", "0"},
        {"1+00000000", "1000000000"},     // "1" and "+00000000"
    };
    for (const ChunkCase& c : known) {
        EXPECT_TRUE(matches(InfInt(std::string(c.text)), mpz_class(c.value))) << '"' << c.text << '"';
    }
    // Texts whose chunks carry signs of their own: only the form is checked.
    const char* others[] = {
        "-1-00000001",   "-0-000000000",      "1-999999999-999999999", "-x",   "- 0",
        "00000000-",     "123456789-123456789", "--------------------", "\t\n", "-1 2 3 4 5 6 7 8 9",
        "9-99999999-9", "-000000000-000000000",
        // A lone '-' in front of chunks that all read as zero.
        "-000000000x00000000", "-x00000000000000000", "-+00000000-00000000", "-        0         ",
    };
    for (const char* text : others) {
        EXPECT_TRUE(isNormalForm(InfInt(std::string(text)))) << '"' << text << '"';
    }
}

TEST(ToString, Table) {
    struct PrintCase {
        std::vector<int> limbs;
        bool nonNegative;
        const char* text;
    };
    // Every limb below the top one prints as nine digits, zeros included: {5, 1} is "1" then
    // "000000005". A negative limb borrows from the one above, so {-5, 1} is 10^9 - 5 = 999999995.
    const PrintCase cases[] = {
        {{0}, true, "0"},
        {{5, 1}, true, "1000000005"},
        {{0, 0, 7}, true, "7000000000000000000"},
        {{M, M}, true, "999999999999999999"},
        {{147483648, 2}, false, "-2147483648"},
        {{1, 2, 3}, false, "-3000000002000000001"},
        {{12, 0, 0, 0, 1}, true, "1000000000000000000000000000000000012"},
        // Working forms print the value they denote.
        {{1000000000}, true, "1000000000"},
        {{-5, 1}, true, "999999995"},
        {{7, 0, 0}, false, "-7"},
        {{0, 0}, false, "0"},
        {{}, true, "0"},
    };
    for (const PrintCase& c : cases) {
        const InfInt value = withFields(c.limbs, c.nonNegative);
        EXPECT_EQ(value.toString(), c.text) << describe(value);
        // Printing must leave a working form as it was, so the fields are compared with a freshly
        // built value.
        EXPECT_TRUE(sameFields(value, withFields(c.limbs, c.nonNegative)));
    }
}

TEST(Text, RoundTripAgreesWithGmp) {
    Random rng = seededRandom();
    // A failed check ends the loop, so one defect is not reported for up to 1500 rounds.
    for (int round = 0; round < 1500 && !::testing::Test::HasFailure(); ++round) {
        const std::size_t length = static_cast<std::size_t>(rng.between(1, 60));
        mpz_class v = denotedValue(makeLimbs(rng, length, randomShape(rng)), true);
        // The sign is applied to the GMP value, where zero has no sign, so the text is never "-0"
        // and can be compared with toString directly.
        if (rng.chance(50)) {
            v = -v;
        }
        const std::string text = v.get_str();
        const InfInt parsed{text};
        EXPECT_TRUE(matches(parsed, v)) << '"' << text << '"';
        EXPECT_EQ(parsed.toString(), text);
        // This value does not come from the text constructor, so a parsing error and a printing
        // error cannot cancel out here.
        EXPECT_EQ(fromMpz(v).toString(), text);

        // Leading zeros do not change the value.
        const std::string padded = v < 0 ? "-000000000000" + text.substr(1) : "0000" + text;
        // The zeros go after the '-'. Twelve of them always overflow the top chunk, which has at
        // most eight places free, so at least one extra zero limb has to be trimmed.
        EXPECT_TRUE(matches(InfInt(padded), v)) << '"' << padded << '"';
    }
}

TEST(StreamInsertion, WritesToStringWithTheStreamsLayout) {
    const InfInt values[] = {InfInt(0), InfInt(-42), big("-3000000002000000001"), big("123456789012345678901234567890123")};
    for (const InfInt& value : values) {
        const std::string text = value.toString();
        {
            std::ostringstream out;
            out << value;
            EXPECT_EQ(out.str(), text);
        }
        for (const auto adjust : {std::left, std::right}) {
            std::ostringstream out;
            std::ostringstream reference;
            // The 33-digit value is wider than the field and gets no padding; the others do. The
            // '|' shows where the field ends and that the width was spent on the number alone.
            out << std::setfill('*') << adjust << std::setw(30) << value << '|';
            reference << std::setfill('*') << adjust << std::setw(30) << text << '|';
            EXPECT_EQ(out.str(), reference.str());
            EXPECT_EQ(out.fill(), '*');
            EXPECT_EQ(out.width(), 0);
        }
        {
            std::ostringstream out;
            // Base flags apply to built-in integers, so the digits must stay decimal and without a
            // prefix.
            out << std::hex << std::showbase << value;
            EXPECT_EQ(out.str(), text);
        }
    }
    // The fill character the stream had is still there afterwards.
    std::ostringstream out;
    const char fillBefore = out.fill();
    // The int that follows would reveal a leftover fill: 7 takes eleven spaces, then 1 takes two.
    out << std::setw(12) << InfInt(7) << std::setw(3) << 1;
    EXPECT_EQ(out.fill(), fillBefore);
    EXPECT_EQ(out.str(), "           7  1");
}

}  // namespace
