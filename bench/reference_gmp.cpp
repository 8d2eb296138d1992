// The perfect-number check of app/perfect written with GMP's C interface, every
// operation in place into variables set up before the loop, so the loop itself
// never allocates.  Each step of the program's loop is kept, including the
// limit root + 1 that the program forms on every pass.
#include <gmp.h>

#include <cstdio>

int main() {
    mpz_t n, sum, i, root, limit, million, remainder, quotient;
    mpz_init_set_str(n, "2305843008139952128", 10);
    mpz_inits(sum, i, root, limit, million, remainder, quotient, nullptr);

    gmp_printf("Check %Zd...\n", n);

    mpz_set_ui(sum, 1);
    mpz_sqrt(root, n);
    mpz_set_ui(million, 1000000);
    mpz_set_ui(i, 2);
    for (;;) {
        mpz_add_ui(limit, root, 1);
        if (mpz_cmp(i, limit) >= 0) {
            break;
        }
        mpz_tdiv_r(remainder, i, million);
        if (mpz_sgn(remainder) == 0) {
            gmp_printf("%Zd of %Zd\n", i, root);
        }
        mpz_tdiv_r(remainder, n, i);
        if (mpz_sgn(remainder) == 0) {
            mpz_add(sum, sum, i);
            mpz_tdiv_q(quotient, n, i);
            if (mpz_cmp(quotient, i) != 0) {
                mpz_add(sum, sum, quotient);
            }
        }
        mpz_add_ui(i, i, 1);
    }
    std::printf("%d\n", mpz_cmp_ui(n, 1) > 0 && mpz_cmp(n, sum) == 0 ? 1 : 0);

    mpz_clears(n, sum, i, root, limit, million, remainder, quotient, nullptr);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
