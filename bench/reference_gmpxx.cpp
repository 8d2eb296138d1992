// The perfect-number check of app/perfect written with GMP's C++ class and its
// natural operators, as the program is written with InfInt: every pass builds
// its temporaries (root + 1, the remainders, the copy that i++ returns) anew.
#include <gmpxx.h>

#include <cstdio>
#include <string>

int main() {
    const mpz_class n("2305843008139952128", 10);
    std::printf("Check %s...\n", n.get_str().c_str());

    mpz_class sum = 1;
    mpz_class i;
    const mpz_class root = sqrt(n);
    i = 2;
    while (i < root + 1) {
        if (i % 1000000 == 0) {
            std::printf("%s of %s\n", i.get_str().c_str(), root.get_str().c_str());
        }
        if (n % i == 0) {
            sum += i;
            if (n / i != i) {
                sum += n / i;
            }
        }
        i++;
    }
    std::printf("%d\n", 1 < n && n == sum ? 1 : 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
