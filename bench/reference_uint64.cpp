// The perfect-number check of app/perfect in plain 64-bit arithmetic: the same
// trial division over divisor pairs and the same 1520 lines of output.  The
// fastest the loop can be without big integers; compare_programs.py times the
// program against it.
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// floor(sqrt(value)), exact for every 64-bit value.
std::uint64_t floorSqrt(std::uint64_t value) {
    std::uint64_t root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(value)));
    while (root > 0 && root > value / root) {
        --root;
    }
    while (root + 1 <= value / (root + 1)) {
        ++root;
    }
    return root;
}

}  // namespace

int main() {
    const std::uint64_t n = 2305843008139952128ULL;
    std::printf("Check %llu...\n", static_cast<unsigned long long>(n));

    const std::uint64_t r = floorSqrt(n);
    std::uint64_t sum = 1;
    for (std::uint64_t i = 2; i < r + 1; i++) {
        if (i % 1000000 == 0) {
            std::printf("%llu of %llu\n", static_cast<unsigned long long>(i), static_cast<unsigned long long>(r));
        }
        if (n % i == 0) {
            sum += i;
            if (n / i != i) {
                sum += n / i;
            }
        }
    }
    std::printf("%d\n", n == sum ? 1 : 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
