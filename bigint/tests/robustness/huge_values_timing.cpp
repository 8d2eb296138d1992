// Prints how long each operation takes on values of a million decimal digits
// (or as many as the first argument says), beside GMP's time for the same
// operation, and checks each result against GMP's.  Built with the tests but
// not run by ctest:
//
//   build/test/bigint/tests/robustness/huge_values_timing [digits]
#include <bigint/InfInt.hpp>

#include <gmpxx.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr std::uint64_t seed = 424242;

// Continues the caller's generator, so successive calls give different numbers while the fixed
// seed keeps runs repeatable. The first digit is 1 to 9, so the value has exactly count digits;
// count must be at least 1.
std::string randomDigits(std::mt19937_64& random, std::size_t count) {
    std::string digits(count, '0');
    digits[0] = static_cast<char>('1' + random() % 9);
    for (std::size_t i = 1; i < count; ++i) {
        digits[i] = static_cast<char>('0' + random() % 10);
    }
    return digits;
}

// Wall time of a single call. The callables assign to captured variables, so their results outlive
// the timing and can be compared afterwards.
template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Set by the first mismatch and never cleared, so later matches cannot hide it from the exit
// status.
bool failed = false;

// Compares decimal text, which is converted here, after both timings were taken, so its cost is in
// neither figure.
void report(const char* name, double infIntSeconds, double gmpSeconds, const InfInt& result, const mpz_class& expected) {
    const bool same = result.toString() == expected.get_str();
    failed = failed || !same;
    std::printf("%-26s InfInt %12.3f ms   GMP %10.3f ms   %s\n", name, 1e3 * infIntSeconds, 1e3 * gmpSeconds,
                same ? "same result" : "RESULT DIFFERS");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that does not start with a number parses as 0 and so ends in the usage message.
    const std::size_t digits = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    if (digits < 4) {
        std::fprintf(stderr, "usage: %s [digits >= 4]\n", argv[0]);
        return 2;
    }
    std::mt19937_64 random(seed);
    const std::string textA = randomDigits(random, digits);
    const std::string textB = randomDigits(random, digits);
    const std::string textHalf = randomDigits(random, digits / 2);
    std::printf("a, b: %zu digits; c: %zu digits; seed %llu\n", digits, digits / 2,
                static_cast<unsigned long long>(seed));

    InfInt a;
    InfInt b;
    InfInt c;
    mpz_class ga;
    mpz_class gb;
    mpz_class gc;
    const double parse = seconds([&] {
        a = InfInt(textA);
        b = InfInt(textB);
        c = InfInt(textHalf);
    });
    const double gmpParse = seconds([&] {
        ga.set_str(textA, 10);
        gb.set_str(textB, 10);
        gc.set_str(textHalf, 10);
    });
    // Only a is compared here; b and c enter the comparisons through the arithmetic below.
    report("text to value (a, b, c)", parse, gmpParse, a, ga);

    std::string text;
    std::string gmpText;
    const double print = seconds([&] { text = a.toString(); });
    const double gmpPrint = seconds([&] { gmpText = ga.get_str(); });
    // Each text is read back by its own library to fit report's parameters, outside the timed
    // calls.
    report("toString (a)", print, gmpPrint, InfInt(text), mpz_class(gmpText, 10));

    InfInt result;
    mpz_class expected;
    double mine = seconds([&] { result = a + b; });
    double theirs = seconds([&] { expected = ga + gb; });
    report("a + b", mine, theirs, result, expected);

    mine = seconds([&] { result = a - b; });
    theirs = seconds([&] { expected = ga - gb; });
    report("a - b", mine, theirs, result, expected);

    mine = seconds([&] { result = a * b; });
    theirs = seconds([&] { expected = ga * gb; });
    report("a * b", mine, theirs, result, expected);

    // c has half the digits of a, so the quotient is long too: 1000000 digits over 500000 leave
    // 500000 or 500001.
    mine = seconds([&] { result = a / c; });
    theirs = seconds([&] { mpz_tdiv_q(expected.get_mpz_t(), ga.get_mpz_t(), gc.get_mpz_t()); });
    report("a / c", mine, theirs, result, expected);

    mine = seconds([&] { result = a % c; });
    theirs = seconds([&] { mpz_tdiv_r(expected.get_mpz_t(), ga.get_mpz_t(), gc.get_mpz_t()); });
    report("a % c", mine, theirs, result, expected);

    mine = seconds([&] { result = a.intSqrt(); });
    theirs = seconds([&] { mpz_sqrt(expected.get_mpz_t(), ga.get_mpz_t()); });
    report("intSqrt(a)", mine, theirs, result, expected);

    // 0 when every result agreed, 1 after a mismatch; 2 is kept for bad usage.
    return failed ? 1 : 0;
}
