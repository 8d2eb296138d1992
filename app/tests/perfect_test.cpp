#include "perfect.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// Runs isPerfect(n) and returns what it wrote on standard output and
// standard error, with the verdict.
struct Outcome {
    bool perfect;
    std::string out;
    std::string err;
};

Outcome runIsPerfect(const std::string& n) {
    std::ostringstream errors;
    std::streambuf* saved = std::cerr.rdbuf(errors.rdbuf());
    testing::internal::CaptureStdout();
    const bool perfect = isPerfect(InfInt(n));
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::cerr.rdbuf(saved);
    return {perfect, out, errors.str()};
}

struct Case {
    const char* n;
    bool perfect;
    const char* errorLine;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.n;
}

class IsPerfect : public testing::TestWithParam<Case> {};

TEST_P(IsPerfect, VerdictAndOutput) {
    const Case& c = GetParam();
    const Outcome run = runIsPerfect(c.n);
    EXPECT_EQ(run.perfect, c.perfect) << c.n;
    EXPECT_EQ(run.out, "") << "no trial divisor reaches 1000000";
    EXPECT_EQ(run.err, c.errorLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsPerfect,
    testing::Values(
        // The perfect numbers up to 8589869056.  6 = 1 + 2 + 3 has its root 2
        // as a divisor whose partner 3 lies above it: trying the divisor
        // after the root would count the pair twice.
        Case{"6", true, ""}, Case{"28", true, ""}, Case{"496", true, ""}, Case{"8128", true, ""},
        Case{"33550336", true, ""}, Case{"8589869056", true, ""},
        // Neighbours that are not: 1 has no proper divisor but itself; 36 is
        // a square whose root divides it once; 24 is abundant.
        Case{"1", false, ""}, Case{"24", false, ""}, Case{"36", false, ""}, Case{"27", false, ""},
        Case{"8589869057", false, ""},
        // No square root for values that are not positive.
        Case{"0", false, "intSqrt called for non-positive integer: 0\n"},
        Case{"-6", false, "intSqrt called for non-positive integer: -6\n"}),
    [](const testing::TestParamInfo<Case>& info) {
        const std::string n = info.param.n;
        return n[0] == '-' ? "minus" + n.substr(1) : n;
    });

TEST(IsPerfectProgress, PrintsEveryMillionthTrialDivisorWithTheRoot) {
    // 10^12 + 39 is prime, so the search runs to its root 1000000 and prints
    // exactly one progress line.
    const Outcome run = runIsPerfect("1000000000039");
    EXPECT_FALSE(run.perfect);
    EXPECT_EQ(run.out, "1000000 of 1000000\n");
    EXPECT_EQ(run.err, "");
}

TEST(IsPerfectArgument, CallersValueIsUntouched) {
    const InfInt n(28);
    EXPECT_TRUE(isPerfect(n));
    EXPECT_EQ(n, InfInt(28));
}

}  // namespace
