// What the two products by number-theoretic transforms share: the one with
// 64-bit residues (Transform.cpp) and the one with the 52-bit residues of
// AVX-512 IFMA (Avx512Transform.cpp), each with Montgomery's arithmetic for
// its own R.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigint::kernels::transform {

// p^-1 mod 2^64 for an odd p by Newton's iteration: each step doubles the
// bits that are right, and p itself is right in three.
constexpr std::uint64_t inverseModulo2To64(std::uint64_t p) noexcept {
    std::uint64_t inverse = p;
    for (int step = 0; step < 5; ++step) {
        inverse *= 2 - p * inverse;
    }
    return inverse;
}

// base^exponent by squaring, for base in Montgomery's form (x R mod p) and
// the result in it too, with the Field's multiply (x y / R mod p) and
// toMontgomery.
template <class Field>
std::uint64_t power(const Field& field, std::uint64_t base, std::uint64_t exponent) noexcept {
    std::uint64_t result = field.toMontgomery(1);
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = field.multiply(result, base);
        }
        base = field.multiply(base, base);
    }
    return result;
}

// The factor of the pointwise products, R^2 / n mod p for a transform of
// length n: with it, Montgomery's x y / R times it is x y / n, the division
// by n of the inverse transform (n^-1 R comes as the power of n R by p - 2,
// Fermat's x^(p - 2) = x^-1).
template <class Field>
std::uint64_t pointwiseScale(const Field& field, std::size_t n, std::uint64_t p) noexcept {
    return field.toMontgomery(power(field, field.toMontgomery(n), p - 2));
}

// The levels below the top one of a table of roots, roots[h + j] = w_2h^j
// for h = 1, 2, 4, .. top: w_2h^j is w_4h^2j, every other root of the
// level above.
inline void spreadRoots(std::uint64_t* roots, std::size_t top) noexcept {
    for (std::size_t h = top / 2; h >= 1; h /= 2) {
        for (std::size_t j = 0; j < h; ++j) {
            roots[h + j] = roots[2 * h + 2 * j];
        }
    }
}

}  // namespace bigint::kernels::transform
