// The product by number-theoretic transforms of Transform.cpp, eight residues
// at a time with the 52-bit multiplications of AVX-512 IFMA.
//
// The method is the one described there; what differs is the arithmetic.
// IFMA multiplies the low 52 bits of each 64-bit lane and gives either half
// of the 104-bit product, so the primes are below 2^50 (values of the lazy
// butterflies stay below 4p < 2^52) and Montgomery's R is 2^52:
//
//     lo = x y mod R,  hi = floor(x y / R),  m = lo p^-1 mod R,
//     x y / R = hi - floor(m p / R)  (mod p),
//
// since m p mod R = lo exactly; the result lies in (-p, p), and p is added.
// Four IFMA operations make eight products.
//
// Two such primes have a product above 2^99, which exceeds every coefficient
// of the convolution of the limbs themselves (at most min(aLength, bLength)
// products below 10^18 < 2^60 each), so the transforms run on limbs rather
// than on digits of two limbs: twice the length, two primes instead of three.
// In a harness of products of equal lengths (the best of three) this took
// 0.25-0.29 of the time of Transform.cpp's transform from 2000 to 131072
// limbs; chooseTransform in Multiply.cpp says when it is taken.
//
// The butterflies of blocks of eight and more take eight consecutive pairs
// at a time.  The last three levels (blocks of 8, 4 and 2) lie within one
// register of eight values each: a lane's partner comes in by a permutation,
// and a blend keeps the sum in the lower lane of each pair and the turned
// difference in the upper one.
#include "Avx512.hpp"
#include "Transform.hpp"

#include <algorithm>
#include <bit>

namespace bigint::kernels::avx512 {

#if BIGINT_X86_KERNELS

extern const bool transformPresent = processorHas(true);

#define BIGINT_IFMA __attribute__((target("avx512f,avx512dq,avx512vl,avx512ifma")))

namespace {

constexpr std::uint64_t low52 = (std::uint64_t{1} << 52) - 1;

// A prime p below 2^50 with Montgomery's product for R = 2^52, one residue
// at a time, for the tables and the reconstruction.
struct Prime52 {
    std::uint64_t p;
    std::uint64_t generator;
    std::uint64_t inverse;  // p^-1 mod R

    constexpr Prime52(std::uint64_t prime, std::uint64_t generatorOfGroup)
        : p(prime), generator(generatorOfGroup), inverse(transform::inverseModulo2To64(prime) & low52) {}

    std::uint64_t reduce(std::uint64_t x) const noexcept { return x >= p ? x - p : x; }
    // x y / R mod p in (0, 2p), for x y < p R.
    std::uint64_t multiplyLazy(std::uint64_t x, std::uint64_t y) const noexcept {
        const uint128 product = uint128{x} * y;
        const std::uint64_t m = (static_cast<std::uint64_t>(product) & low52) * inverse & low52;
        const auto high = static_cast<std::uint64_t>(product >> 52);
        const auto subtracted = static_cast<std::uint64_t>((uint128{m} * p) >> 52);
        return high - subtracted + p;
    }
    std::uint64_t multiply(std::uint64_t x, std::uint64_t y) const noexcept { return reduce(multiplyLazy(x, y)); }
    // x R mod p, and x^e R for x in that form.
    std::uint64_t toMontgomery(std::uint64_t x) const noexcept {
        return static_cast<std::uint64_t>((uint128{x % p} << 52) % p);
    }
    std::uint64_t power(std::uint64_t base, std::uint64_t exponent) const noexcept {
        return transform::power(*this, base, exponent);
    }
};

// c * 2^s + 1 between 2^49 and 2^50, the first the smaller, so that a
// residue modulo it is one modulo the second as it stands.
constexpr Prime52 ifmaPrimes[2] = {Prime52(75 * (std::uint64_t{1} << 43) + 1, 11),
                                   Prime52(63 * (std::uint64_t{1} << 44) + 1, 11)};
static_assert(longestTransform <= std::size_t{1} << 43, "roots of unity of every transform's order");

// Levels of up to this many values run on one block at a time (as in
// Transform.cpp).
constexpr std::size_t cacheBlock = std::size_t{1} << 12;

// The modulus in every lane, with what the butterflies need of it.
struct Lanes {
    __m512i p;
    __m512i twiceP;
    __m512i inverse;
};

BIGINT_IFMA inline __m512i multiplyLazy(__m512i x, __m512i y, const Lanes& m) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low = _mm512_madd52lo_epu64(zero, x, y);
    const __m512i high = _mm512_madd52hi_epu64(zero, x, y);
    const __m512i quotient = _mm512_madd52lo_epu64(zero, low, m.inverse);
    const __m512i subtracted = _mm512_madd52hi_epu64(zero, quotient, m.p);
    return _mm512_add_epi64(_mm512_sub_epi64(high, subtracted), m.p);
}

// [0, 2p) to [0, p): x - p wraps above x unless x >= p.  With 2p, [0, 4p)
// to [0, 2p).
BIGINT_IFMA inline __m512i reduceOnce(__m512i x, __m512i p) { return _mm512_min_epu64(x, _mm512_sub_epi64(x, p)); }
BIGINT_IFMA inline __m512i reduceTwice(__m512i x, const Lanes& m) { return reduceOnce(x, m.twiceP); }

// roots[h + j] = w_2h^j R mod p as in Transform.cpp, n at least 16.  The
// top level's first 64 powers are made one after another, the others as
// eight independent chains of vectors, each power the one 64 below times
// w^64, so that the products overlap instead of waiting for each other.
BIGINT_IFMA void makeRoots(std::uint64_t* roots, std::size_t n, const Prime52& prime, const Lanes& m, bool inverse) {
    constexpr std::size_t chains = 64;
    const std::uint64_t order = prime.p - 1;
    const std::uint64_t step =
        prime.power(prime.toMontgomery(prime.generator), inverse ? order - order / n : order / n);
    const std::size_t top = n / 2;
    std::uint64_t* level = roots + top;
    level[0] = prime.toMontgomery(1);
    for (std::size_t j = 1; j < std::min(top, chains); ++j) {
        level[j] = prime.multiply(level[j - 1], step);
    }
    const __m512i leap = _mm512_set1_epi64(static_cast<long long>(prime.power(step, chains)));
    for (std::size_t j = chains; j < top; j += 8) {
        const __m512i power = multiplyLazy(_mm512_loadu_si512(level + j - chains), leap, m);
        _mm512_storeu_si512(level + j, reduceOnce(power, m.p));
    }
    transform::spreadRoots(roots, top);
}

// The butterflies of one level with half >= 8, eight pairs at a time, of
// the forward transform or of the inverse.
template <bool inverse>
BIGINT_IFMA void transformLevel(std::uint64_t* a, std::size_t n, std::size_t half, const std::uint64_t* roots,
                                const Lanes m) {
    const std::uint64_t* w = roots + half;
    for (std::size_t start = 0; start < n; start += 2 * half) {
        std::uint64_t* x = a + start;
        std::uint64_t* y = x + half;
        for (std::size_t j = 0; j < half; j += 8) {
            const __m512i xv = _mm512_loadu_si512(x + j);
            const __m512i yv = _mm512_loadu_si512(y + j);
            const __m512i wv = _mm512_loadu_si512(w + j);
            if constexpr (inverse) {
                const __m512i turned = multiplyLazy(yv, wv, m);
                _mm512_storeu_si512(x + j, reduceTwice(_mm512_add_epi64(xv, turned), m));
                _mm512_storeu_si512(y + j, reduceTwice(_mm512_add_epi64(_mm512_sub_epi64(xv, turned), m.twiceP), m));
            } else {
                const __m512i difference = _mm512_add_epi64(_mm512_sub_epi64(xv, yv), m.twiceP);
                _mm512_storeu_si512(x + j, reduceTwice(_mm512_add_epi64(xv, yv), m));
                _mm512_storeu_si512(y + j, multiplyLazy(difference, wv, m));
            }
        }
    }
}

// A level with half = 4, 2 or 1 inside a register: the partner of each lane,
// the lanes that hold the second of their pair, and each lane's root.
struct InRegisterLevel {
    __m512i partner;
    __mmask8 upper;
    __m512i roots;
};

BIGINT_IFMA InRegisterLevel inRegisterLevel(std::size_t half, const std::uint64_t* roots) {
    alignas(64) std::uint64_t partner[8];
    alignas(64) std::uint64_t root[8];
    unsigned upper = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
        partner[lane] = lane ^ half;
        root[lane] = roots[half + (lane & (half - 1))];
        upper |= ((lane & half) != 0 ? 1u : 0u) << lane;
    }
    return {_mm512_load_si512(partner), static_cast<__mmask8>(upper), _mm512_load_si512(root)};
}

// One of those levels on the eight values of v, forward or inverse, with
// the butterflies of transformLevel: x and y are each lane's value and its
// partner's in the order of their pair.
template <bool inverse>
BIGINT_IFMA inline __m512i levelInRegister(__m512i v, const InRegisterLevel& level, const Lanes& m) {
    const __m512i other = _mm512_permutexvar_epi64(level.partner, v);
    const __m512i x = _mm512_mask_blend_epi64(level.upper, v, other);
    const __m512i y = _mm512_mask_blend_epi64(level.upper, other, v);
    if constexpr (inverse) {
        const __m512i turned = multiplyLazy(y, level.roots, m);
        const __m512i sum = reduceTwice(_mm512_add_epi64(x, turned), m);
        const __m512i difference = reduceTwice(_mm512_add_epi64(_mm512_sub_epi64(x, turned), m.twiceP), m);
        return _mm512_mask_blend_epi64(level.upper, sum, difference);
    } else {
        const __m512i sum = reduceTwice(_mm512_add_epi64(x, y), m);
        const __m512i turned = multiplyLazy(_mm512_add_epi64(_mm512_sub_epi64(x, y), m.twiceP), level.roots, m);
        return _mm512_mask_blend_epi64(level.upper, sum, turned);
    }
}

// The three levels with half = 4, 2 and 1 of a table of roots.
struct InRegisterLevels {
    InRegisterLevel level[3];
};

BIGINT_IFMA InRegisterLevels inRegisterLevels(const std::uint64_t* roots) {
    return {{inRegisterLevel(4, roots), inRegisterLevel(2, roots), inRegisterLevel(1, roots)}};
}

// The three levels of `small` over a[0 .. n), eight values at a time: with
// half = 4, 2, 1 forward, and 1, 2, 4 for the inverse.
template <bool inverse>
BIGINT_IFMA void inRegisterPass(std::uint64_t* a, std::size_t n, const InRegisterLevels& small, const Lanes m) {
    for (std::size_t k = 0; k < n; k += 8) {
        __m512i v = _mm512_loadu_si512(a + k);
        for (std::size_t i = 0; i < 3; ++i) {
            v = levelInRegister<inverse>(v, small.level[inverse ? 2 - i : i], m);
        }
        _mm512_storeu_si512(a + k, v);
    }
}

// The forward transform of a[0 .. n) and its inverse, n at least 8, as in
// Transform.cpp; `small` holds the levels with half = 4, 2 and 1 of the
// roots.
BIGINT_IFMA void forwardTransform(std::uint64_t* a, std::size_t n, const std::uint64_t* roots,
                                  const InRegisterLevels& small, const Lanes m) {
    if (n > cacheBlock) {
        transformLevel<false>(a, n, n / 2, roots, m);
        forwardTransform(a, n / 2, roots, small, m);
        forwardTransform(a + n / 2, n / 2, roots, small, m);
        return;
    }
    for (std::size_t half = n / 2; half >= 8; half /= 2) {
        transformLevel<false>(a, n, half, roots, m);
    }
    inRegisterPass<false>(a, n, small, m);
}

BIGINT_IFMA void inverseTransform(std::uint64_t* a, std::size_t n, const std::uint64_t* roots,
                                  const InRegisterLevels& small, const Lanes m) {
    if (n > cacheBlock) {
        inverseTransform(a, n / 2, roots, small, m);
        inverseTransform(a + n / 2, n / 2, roots, small, m);
        transformLevel<true>(a, n, n / 2, roots, m);
        return;
    }
    inRegisterPass<true>(a, n, small, m);
    for (std::size_t half = 8; half < n; half *= 2) {
        transformLevel<true>(a, n, half, roots, m);
    }
}

// The limbs padded with zeros to n: below 10^9 < p, residues as they stand.
void loadLimbs(std::uint64_t* values, std::size_t n, const int* limbs, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        values[k] = static_cast<std::uint32_t>(limbs[k]);
    }
    std::fill(values + length, values + n, 0);
}

// The prime's modulus in every lane.
BIGINT_IFMA Lanes lanesOf(const Prime52& prime) {
    return {_mm512_set1_epi64(static_cast<long long>(prime.p)), _mm512_set1_epi64(static_cast<long long>(2 * prime.p)),
            _mm512_set1_epi64(static_cast<long long>(prime.inverse))};
}

// Tables of roots for transforms of up to sharedRootsLength values, made
// once for the whole program, the first time one is asked for: the table
// of a length holds those of every shorter one, as its levels do not depend
// on the length.  Products of up to 8192 by 8192 limbs take their roots from
// here instead of making four tables each (which had taken 6-14% of their
// time); 512 KB in all, never freed, so that they serve to the program's end.
constexpr std::size_t sharedRootsLength = std::size_t{1} << 14;
alignas(64) std::uint64_t sharedRoots[2][2][sharedRootsLength];  // [prime][inverse]

BIGINT_IFMA void makeSharedRoots() {
    for (std::size_t i = 0; i < 2; ++i) {
        for (const bool inverse : {false, true}) {
            makeRoots(sharedRoots[i][inverse], sharedRootsLength, ifmaPrimes[i], lanesOf(ifmaPrimes[i]), inverse);
        }
    }
}

// The roots of a transform of n values modulo ifmaPrimes[i]: shared ones, or
// made in `scratch` (n values) for longer transforms.
BIGINT_IFMA const std::uint64_t* rootsFor(std::size_t i, bool inverse, std::size_t n, std::uint64_t* scratch) {
    if (n > sharedRootsLength) {
        makeRoots(scratch, n, ifmaPrimes[i], lanesOf(ifmaPrimes[i]), inverse);
        return scratch;
    }
    static const bool made = (makeSharedRoots(), true);  // once, by whichever thread comes first
    static_cast<void>(made);
    return sharedRoots[i][inverse];
}

// The convolution modulo ifmaPrimes[i] into `row`; `other` and `scratch` are
// scratch of n values each.
BIGINT_IFMA void convolve(std::uint64_t* row, std::uint64_t* other, std::uint64_t* scratch, std::size_t n,
                          std::size_t i, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    const Prime52& prime = ifmaPrimes[i];
    const Lanes m = lanesOf(prime);
    const std::uint64_t* roots = rootsFor(i, false, n, scratch);
    loadLimbs(row, n, a, aLength);
    forwardTransform(row, n, roots, inRegisterLevels(roots), m);
    const std::uint64_t* bTransform = row;
    if (a != b || aLength != bLength) {
        loadLimbs(other, n, b, bLength);
        forwardTransform(other, n, roots, inRegisterLevels(roots), m);
        bTransform = other;
    }
    const __m512i scales = _mm512_set1_epi64(static_cast<long long>(transform::pointwiseScale(prime, n, prime.p)));
    for (std::size_t k = 0; k < n; k += 8) {
        const __m512i product = multiplyLazy(_mm512_loadu_si512(row + k), _mm512_loadu_si512(bTransform + k), m);
        _mm512_storeu_si512(row + k, multiplyLazy(product, scales, m));
    }
    roots = rootsFor(i, true, n, scratch);
    inverseTransform(row, n, roots, inRegisterLevels(roots), m);
}

// Garner's form: c = r0 + p0 y with y = (r1 - r0) / p0 mod p1 (r0 < p0 < p1
// is a residue modulo p1 as it stands), below p0 p1 < 2^100.  With p0 and y
// split into limbs, p0 = P0 + P1 B and y = Y0 + Y1 B, c is
//     (r0 + P0 Y0) + (P0 Y1 + P1 Y0) B + P1 Y1 B^2,
// three terms below 2^60, 2^51 and 2^40 (P1 and Y1 are below 1.2 * 10^6),
// which go to the places k, k + 1 and k + 2 of the product.  The terms of
// eight coefficients at a time replace their residues: the bottom one in
// r0's row, the middle one in r1's, the top one in `tops`.
//
// Y1 = floor(y / B) comes from the top half of one IFMA product: with
// M = ceil(2^81 / B) < 2^52, floor(y M / 2^81) exceeds y / B by less than
// y / 2^81 < 2^-31 for y < 2^50, less than the distance 1 / B of a fraction
// of y / B from the next integer, so it is floor(y / B).
BIGINT_IFMA void reconstructTerms(std::uint64_t* r0Row, std::uint64_t* r1Row, std::uint64_t* tops, std::size_t n) {
    const Prime52& p0 = ifmaPrimes[0];
    const Prime52& p1 = ifmaPrimes[1];
    const Lanes m1 = lanesOf(p1);
    const __m512i firstPrime = _mm512_set1_epi64(static_cast<long long>(p0.p));
    const __m512i inverseP0 =  // p0^-1 R mod p1
        _mm512_set1_epi64(static_cast<long long>(p1.power(p1.toMontgomery(p0.p), p1.p - 2)));
    constexpr std::uint64_t reciprocal = static_cast<std::uint64_t>(((uint128{1} << 81) + base - 1) / base);
    const __m512i reciprocalOfBase = _mm512_set1_epi64(static_cast<long long>(reciprocal));
    const __m512i limbBase = _mm512_set1_epi64(base);
    const __m512i p0Low = _mm512_set1_epi64(static_cast<long long>(p0.p % base));
    const __m512i p0High = _mm512_set1_epi64(static_cast<long long>(p0.p / base));
    for (std::size_t k = 0; k < n; k += 8) {
        const __m512i r0 = reduceOnce(_mm512_loadu_si512(r0Row + k), firstPrime);
        const __m512i r1 = reduceOnce(_mm512_loadu_si512(r1Row + k), m1.p);
        const __m512i difference = reduceOnce(_mm512_add_epi64(_mm512_sub_epi64(r1, r0), m1.p), m1.p);
        const __m512i y = reduceOnce(multiplyLazy(difference, inverseP0, m1), m1.p);
        const __m512i yHigh = _mm512_srli_epi64(_mm512_madd52hi_epu64(_mm512_setzero_si512(), y, reciprocalOfBase), 29);
        const __m512i yLow = _mm512_sub_epi64(y, _mm512_mullo_epi64(yHigh, limbBase));
        _mm512_storeu_si512(r0Row + k, _mm512_add_epi64(r0, _mm512_mullo_epi64(p0Low, yLow)));
        _mm512_storeu_si512(r1Row + k,
                            _mm512_add_epi64(_mm512_mullo_epi64(p0Low, yHigh), _mm512_mullo_epi64(p0High, yLow)));
        _mm512_storeu_si512(tops + k, _mm512_mullo_epi64(p0High, yHigh));
    }
}

}  // namespace

void multiplyByTransform(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    const std::size_t n = std::max<std::size_t>(std::bit_ceil(aLength + bLength - 1), 16);
    Scratch<std::uint64_t, 1> work(4 * n);
    std::uint64_t* residues[2] = {work.data(), work.data() + n};
    std::uint64_t* tops = work.data() + 2 * n;
    for (std::size_t i = 0; i < 2; ++i) {
        convolve(residues[i], tops, work.data() + 3 * n, n, i, a, aLength, b, bLength);
    }
    reconstructTerms(residues[0], residues[1], tops, n);
    // The terms added up at their places with the carries: each sum stays
    // below 2^61, and the carries below 2^32.  The rows hold the n >=
    // outLength - 1 coefficients; the top limb has only the terms from below.
    const std::size_t outLength = aLength + bLength;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < outLength; ++k) {
        std::uint64_t sum = carry;
        if (k < n) {
            sum += residues[0][k];
        }
        if (k >= 1) {
            sum += residues[1][k - 1];
        }
        if (k >= 2) {
            sum += tops[k - 2];
        }
        carry = sum / base;
        out[k] = static_cast<int>(sum - carry * base);
    }
}

#else

extern const bool transformPresent = false;
void multiplyByTransform(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    kernels::multiplyByTransform(out, a, aLength, b, bLength);
}

#endif

}  // namespace bigint::kernels::avx512
