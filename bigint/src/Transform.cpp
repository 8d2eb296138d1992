// Products of long operands by number-theoretic transforms.
//
// The product of a = sum a_i C^i and b = sum b_j C^j, in digits of C = 10^18
// (pairs of limbs), is sum c_k C^k with the convolution
//
//     c_k = sum over i + j = k of a_i b_j,
//
// and every c_k lies below min(aDigits, bDigits) * C^2 < 2^152.  Toom's
// method makes the convolution from products of a third of the length; a
// transform makes it in O(n log n) steps instead:
//
//  1. Modulo a prime p = c * 2^s + 1 the field has a root of unity w of
//     order n for every power of two n up to 2^s.  For n at least the number
//     of coefficients, aDigits + bDigits - 1, the transform of the digits
//     padded with zeros to n, A_k = sum a_i w^(ik), turns the convolution into
//     pointwise products: C_k = A_k B_k, and the inverse transform (w^-1 in
//     place of w, and a division by n) gives back c_k mod p.  Nothing wraps
//     around, since no coefficient lies at n or beyond.
//  2. The transform of length n splits into two of length n/2 by the
//     butterflies of Gentleman and Sande (x, y) -> (x + y, (x - y) w^j), which
//     leave their output in bit-reversed order; the inverse runs the
//     butterflies of Cooley and Tukey (x, y) -> (x + y w^-j, x - y w^-j),
//     which take their input in that order.  Between the two the order does
//     not matter, as the pointwise products pair equal positions, so no
//     permutation is ever made.  Levels of more than cacheBlock values are
//     made one by one and then the two halves recursively, so that the
//     levels below run on a block that stays in the cache.
//  3. This is done for three primes near 2^61.  Their product, above 2^183,
//     exceeds every c_k, so the Chinese remainder theorem gives c_k exactly
//     from its three residues (Garner's form: c = r0 + p0 y1 + p0 p1 y2 with
//     y1 and y2 made modulo p1 and p2).
//  4. Each c_k, at most three words, splits by C into three digits, which go
//     to the places k, k + 1 and k + 2 of the product; one pass adds them up
//     with the carries.
//
// The arithmetic modulo p is Montgomery's, with R = 2^64: multiply(x, y) is
// x y / R mod p.  The roots are kept multiplied by R, so that a butterfly's
// product with one stays a plain residue; the pointwise product takes the
// factors R^2 / n, which make it the plain product divided by n.
#include "Transform.hpp"
#include "Kernels.hpp"

#include <algorithm>
#include <bit>

namespace bigint::kernels {

namespace {

// The residues modulo an odd prime p below 2^62, and Montgomery's product.
// The transforms keep their values lazily in [0, 2p) (Harvey's butterflies):
// sums of two such values stay below 4p < 2^64, and a product of values
// below 4p and p stays below p R, as Montgomery's reduction needs.
class Modulus {
public:
    explicit Modulus(std::uint64_t prime) : p_(prime), inverse_(transform::inverseModulo2To64(prime)) {
        const std::uint64_t r = (0 - prime) % prime;  // 2^64 mod p
        rSquared_ = static_cast<std::uint64_t>(uint128{r} * r % prime);
    }

    std::uint64_t prime() const noexcept { return p_; }

    // x - 2p when x is at least 2p: [0, 4p) to [0, 2p).
    std::uint64_t reduceTwice(std::uint64_t x) const noexcept { return x >= 2 * p_ ? x - 2 * p_ : x; }
    // x - p when x is at least p: [0, 2p) to [0, p).
    std::uint64_t reduce(std::uint64_t x) const noexcept { return x >= p_ ? x - p_ : x; }

    // x y / R mod p in (0, 2p), for x y < p R: with m = (x y mod R) / p mod
    // R, x y - m p is a multiple of R, and (x y - m p) / R lies between -p
    // and p.
    std::uint64_t multiplyLazy(std::uint64_t x, std::uint64_t y) const noexcept {
        const uint128 product = uint128{x} * y;
        const std::uint64_t m = static_cast<std::uint64_t>(product) * inverse_;
        const auto high = static_cast<std::uint64_t>(product >> 64);
        const auto subtracted = static_cast<std::uint64_t>((uint128{m} * p_) >> 64);
        return high - subtracted + p_;
    }
    // The same in [0, p).
    std::uint64_t multiply(std::uint64_t x, std::uint64_t y) const noexcept { return reduce(multiplyLazy(x, y)); }
    std::uint64_t add(std::uint64_t x, std::uint64_t y) const noexcept { return reduce(x + y); }
    std::uint64_t subtract(std::uint64_t x, std::uint64_t y) const noexcept { return reduce(x - y + p_); }

    // x R mod p, the form in which the roots and constants are kept.
    std::uint64_t toMontgomery(std::uint64_t x) const noexcept { return multiply(x % p_, rSquared_); }
    // base^exponent R mod p, for base in Montgomery's form.
    std::uint64_t power(std::uint64_t base, std::uint64_t exponent) const noexcept {
        return transform::power(*this, base, exponent);
    }

private:
    std::uint64_t p_;
    std::uint64_t inverse_;
    std::uint64_t rSquared_;
};

// Three primes c * 2^s + 1 between 2^61 and 2^62, above C, with s from 54 to
// 57, and a generator of each one's multiplicative group.  They ascend, so a
// residue modulo the first is one modulo the others as it stands.
struct TransformPrime {
    std::uint64_t prime;
    std::uint64_t generator;
};
constexpr TransformPrime transformPrimes[3] = {
    {69 * (std::uint64_t{1} << 55) + 1, 5},
    {163 * (std::uint64_t{1} << 54) + 1, 3},
    {29 * (std::uint64_t{1} << 57) + 1, 3},
};
static_assert(longestTransform <= std::size_t{1} << 54, "roots of unity of every transform's order");

// Levels of up to this many values are made on one block at a time (32 KB
// of residues, within the first-level data cache).
constexpr std::size_t cacheBlock = std::size_t{1} << 12;

// roots[h + j] = w_2h^j R mod p for every level h = 1, 2, 4, .. n/2 and
// j < h, w_2h a root of unity of order 2h (its inverse when `inverse`): n - 1
// values after an unused roots[0].  The top level is made by products, the
// ones below are every other value of the level above.
void makeRoots(std::uint64_t* roots, std::size_t n, const Modulus& modulus, std::uint64_t generator, bool inverse) {
    const std::uint64_t order = modulus.prime() - 1;
    const std::uint64_t exponent = inverse ? order - order / n : order / n;
    const std::uint64_t step = modulus.power(modulus.toMontgomery(generator), exponent);
    const std::size_t top = n / 2;
    roots[top] = modulus.toMontgomery(1);
    for (std::size_t j = 1; j < top; ++j) {
        roots[top + j] = modulus.multiply(roots[top + j - 1], step);
    }
    transform::spreadRoots(roots, top);
}

// The levels take the modulus by value: a copy of their own, which the
// stores into a[] cannot change, stays in registers.
//
// The level of blocks of two values, in either direction: its only root is
// 1, whose product leaves a value as it is modulo p.
void rootlessLevel(std::uint64_t* a, std::size_t n, const Modulus modulus) {
    const std::uint64_t twiceP = 2 * modulus.prime();
    for (std::size_t k = 0; k < n; k += 2) {
        const std::uint64_t x = a[k];
        const std::uint64_t y = a[k + 1];
        a[k] = modulus.reduceTwice(x + y);
        a[k + 1] = modulus.reduceTwice(x - y + twiceP);
    }
}

// Calls butterfly(x, y, w) for every pair of values of one level on
// a[0 .. n), the blocks of 2 * half values, with the pair's root.
template <class Butterfly>
BIGINT_INLINE void forEachPair(std::uint64_t* a, std::size_t n, std::size_t half, const std::uint64_t* roots,
                               Butterfly butterfly) {
    const std::uint64_t* w = roots + half;
    for (std::size_t start = 0; start < n; start += 2 * half) {
        std::uint64_t* x = a + start;
        std::uint64_t* y = x + half;
        for (std::size_t j = 0; j < half; ++j) {
            butterfly(x[j], y[j], w[j]);
        }
    }
}

// One level of the forward transform (Gentleman and Sande's butterflies),
// or of the inverse (Cooley and Tukey's), on values in [0, 2p).
template <bool inverse>
void transformLevel(std::uint64_t* a, std::size_t n, std::size_t half, const std::uint64_t* roots,
                    const Modulus modulus) {
    if (half == 1) {
        rootlessLevel(a, n, modulus);
        return;
    }
    const std::uint64_t twiceP = 2 * modulus.prime();
    forEachPair(a, n, half, roots, [&](std::uint64_t& x, std::uint64_t& y, std::uint64_t w) {
        if constexpr (inverse) {
            const std::uint64_t turned = modulus.multiplyLazy(y, w);
            y = modulus.reduceTwice(x - turned + twiceP);
            x = modulus.reduceTwice(x + turned);
        } else {
            const std::uint64_t sum = modulus.reduceTwice(x + y);
            y = modulus.multiplyLazy(x - y + twiceP, w);
            x = sum;
        }
    });
}

// The transform of a[0 .. n) in bit-reversed order, and its inverse from
// that order (without the division by n).
void forwardTransform(std::uint64_t* a, std::size_t n, const std::uint64_t* roots, const Modulus& modulus) {
    if (n <= cacheBlock) {
        for (std::size_t half = n / 2; half >= 1; half /= 2) {
            transformLevel<false>(a, n, half, roots, modulus);
        }
        return;
    }
    transformLevel<false>(a, n, n / 2, roots, modulus);
    forwardTransform(a, n / 2, roots, modulus);
    forwardTransform(a + n / 2, n / 2, roots, modulus);
}

void inverseTransform(std::uint64_t* a, std::size_t n, const std::uint64_t* roots, const Modulus& modulus) {
    if (n <= cacheBlock) {
        for (std::size_t half = 1; half < n; half *= 2) {
            transformLevel<true>(a, n, half, roots, modulus);
        }
        return;
    }
    inverseTransform(a, n / 2, roots, modulus);
    inverseTransform(a + n / 2, n / 2, roots, modulus);
    transformLevel<true>(a, n, n / 2, roots, modulus);
}

// The digits of `length` limbs padded with zeros to n.
void loadDigits(std::uint64_t* digits, std::size_t n, const int* limbs, std::size_t length) {
    const std::size_t count = toDigits(digits, limbs, length);
    std::fill(digits + count, digits + n, 0);
}

// A coefficient made from its residues modulo the three primes, in three
// words (least significant first).
struct ThreeWords {
    std::uint64_t word[3];
};

class Reconstruction {
public:
    explicit Reconstruction(const Modulus (&moduli)[3]) : moduli_(moduli) {
        const std::uint64_t p0 = moduli[0].prime();
        const std::uint64_t p1 = moduli[1].prime();
        const std::uint64_t p2 = moduli[2].prime();
        // Inverses by Fermat: x^(p - 2) = x^-1 mod p.
        inverseP0ModP1_ = moduli[1].power(moduli[1].toMontgomery(p0), p1 - 2);
        p0ModP2_ = moduli[2].toMontgomery(p0);
        const std::uint64_t p0p1ModP2 = moduli[2].multiply(p0ModP2_, moduli[2].toMontgomery(p1));
        inverseP0P1ModP2_ = moduli[2].power(p0p1ModP2, p2 - 2);
        p0p1_ = uint128{p0} * p1;
    }

    ThreeWords value(std::uint64_t r0, std::uint64_t r1, std::uint64_t r2) const noexcept {
        const Modulus& m1 = moduli_[1];
        const Modulus& m2 = moduli_[2];
        // r0 < p0 < p1, p2: already a residue modulo the others.  Each r is
        // below p.
        const std::uint64_t y1 = m1.multiply(m1.subtract(r1, r0), inverseP0ModP1_);
        const uint128 low = uint128{moduli_[0].prime()} * y1 + r0;  // c mod p0 p1, below p0 p1
        const std::uint64_t lowModP2 = m2.add(r0, m2.multiply(y1, p0ModP2_));
        const std::uint64_t y2 = m2.multiply(m2.subtract(r2, lowModP2), inverseP0P1ModP2_);
        // low + p0 p1 y2 in three words.
        const uint128 bottom = uint128{static_cast<std::uint64_t>(p0p1_)} * y2;
        const uint128 upper = uint128{static_cast<std::uint64_t>(p0p1_ >> 64)} * y2;
        const uint128 lowSum = uint128{static_cast<std::uint64_t>(bottom)} + static_cast<std::uint64_t>(low);
        const uint128 middle = (bottom >> 64) + static_cast<std::uint64_t>(upper) + (low >> 64) + (lowSum >> 64);
        return {{static_cast<std::uint64_t>(lowSum), static_cast<std::uint64_t>(middle),
                 static_cast<std::uint64_t>(upper >> 64) + static_cast<std::uint64_t>(middle >> 64)}};
    }

private:
    const Modulus (&moduli_)[3];
    std::uint64_t inverseP0ModP1_;    // in Montgomery's form modulo p1
    std::uint64_t p0ModP2_;           // the same modulo p2
    std::uint64_t inverseP0P1ModP2_;  // the same modulo p2
    uint128 p0p1_;
};

}  // namespace

void multiplyByTransform(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    const std::size_t aDigits = (aLength + 1) / 2;
    const std::size_t bDigits = (bLength + 1) / 2;
    const std::size_t productDigits = aDigits + bDigits;
    const std::size_t n = std::max<std::size_t>(std::bit_ceil(productDigits - 1), 2);
    const bool square = a == b && aLength == bLength;

    // Three rows of residues, one for b's transform and one for the roots.
    Scratch<std::uint64_t, 1> work(5 * n);
    std::uint64_t* residues[3] = {work.data(), work.data() + n, work.data() + 2 * n};
    std::uint64_t* other = work.data() + 3 * n;
    std::uint64_t* roots = work.data() + 4 * n;
    const Modulus moduli[3] = {Modulus(transformPrimes[0].prime), Modulus(transformPrimes[1].prime),
                               Modulus(transformPrimes[2].prime)};
    for (std::size_t i = 0; i < 3; ++i) {
        const Modulus& modulus = moduli[i];
        std::uint64_t* row = residues[i];
        // The digits are below C < p: residues as they stand.
        makeRoots(roots, n, modulus, transformPrimes[i].generator, false);
        loadDigits(row, n, a, aLength);
        forwardTransform(row, n, roots, modulus);
        const std::uint64_t* bTransform = row;
        if (!square) {
            loadDigits(other, n, b, bLength);
            forwardTransform(other, n, roots, modulus);
            bTransform = other;
        }
        const std::uint64_t scale = transform::pointwiseScale(modulus, n, modulus.prime());
        for (std::size_t k = 0; k < n; ++k) {
            row[k] = modulus.multiply(modulus.multiply(row[k], bTransform[k]), scale);
        }
        makeRoots(roots, n, modulus, transformPrimes[i].generator, true);
        inverseTransform(row, n, roots, modulus);
    }

    // Each coefficient as digits d0 + d1 C + d2 C^2 (d2 below 2^34), added in
    // at its place; the sums stay below 3C, and the carries below 3.  The
    // product has aLength + bLength limbs: the digits' limbs past them, one
    // or two for odd lengths, are 0.
    const Reconstruction reconstruction(moduli);
    const std::size_t outLength = aLength + bLength;
    std::uint64_t d1Below = 0;     // d1 of coefficient k - 1
    std::uint64_t d2Below = 0;     // d2 of coefficient k - 1
    std::uint64_t d2TwoBelow = 0;  // d2 of coefficient k - 2
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < productDigits; ++k) {
        std::uint64_t d0 = 0;
        std::uint64_t d1 = 0;
        std::uint64_t d2 = 0;
        if (k < n) {
            const ThreeWords c = reconstruction.value(
                moduli[0].reduce(residues[0][k]), moduli[1].reduce(residues[1][k]), moduli[2].reduce(residues[2][k]));
            std::uint64_t rest;
            // c < 2^152, so its top word is below C and each quotient fits.
            const std::uint64_t high = detail::divide128By64(c.word[2], c.word[1], baseSquared, rest);
            const std::uint64_t low = detail::divide128By64(rest, c.word[0], baseSquared, d0);
            d2 = detail::divide128By64(high, low, baseSquared, d1);
        }
        const std::uint64_t sum = d0 + d1Below + d2TwoBelow + carry;
        d1Below = d1;
        d2TwoBelow = d2Below;
        d2Below = d2;
        carry = sum / baseSquared;
        const std::uint64_t digit = sum - carry * baseSquared;
        const std::uint64_t high = digit / base;
        if (2 * k < outLength) {
            out[2 * k] = static_cast<int>(digit - high * base);
        }
        if (2 * k + 1 < outLength) {
            out[2 * k + 1] = static_cast<int>(high);
        }
    }
}

}  // namespace bigint::kernels
