// The limb kernels eight limbs at a time, in the 256-bit registers of AVX2.
//
// Sums, differences and products by a limb all end the same way: eight limb
// results s[0..8), each at most one base B away from range, and a carry (or
// borrow) of at most 1 that has to run through them.  A limb passes a carry
// on when it overflows by itself (it "generates": s >= B for a sum) or when
// it is one short of overflowing and a carry comes in (it "propagates":
// s == B - 1).  With the lanes as bits of two masks, generate g and
// propagate p (never both), the carries are those of one binary addition:
// adding g | p and g gives 2 where a lane generates and 1 where it
// propagates, so the carry into bit k of (g | p) + g + carryIn is the carry
// into lane k, and bit k of that sum is bit k of p exactly when no carry
// came in.  One 32-bit addition per eight limbs thus replaces a chain of
// eight, and only it waits for the block below.
//
// Products by a limb f < B: each limb a splits into a * f = q * B + r with
// no carry at all.  q comes from the 64-bit product of a and the reciprocal
// f' = floor(f * 2^32 / B) as floor(a * f' / 2^32), which is q or q - 1
// (a * f / B exceeds a * f' / 2^32 by less than a / 2^32 < 1/4); so
// r = a * f - q * B, formed in 32 bits, is below 2B, and one test mends it.
// Limb k of the product is then r[k] + q[k - 1] plus the carry, where
// r < B and q <= B - 2, so the carry is at most 1 as for a sum.
//
// Measured with a Google Benchmark harness on the kernels alone (the same
// operands, alternating, on this project's 2-core AMD machine): the product
// by a limb took 0.25-0.31 of the time of the paired scalar loop at 10 to
// 1000 limbs, level with GMP's mpn_mul_1 over the same number of bits at
// 1000 limbs.
#include "Kernels.hpp"

#include <algorithm>

#if BIGINT_X86_KERNELS
#include <immintrin.h>
#endif

namespace bigint::kernels::avx2 {

#if BIGINT_X86_KERNELS

extern const bool present = [] {
    __builtin_cpu_init();  // may run before the constructor that would do it
    return __builtin_cpu_supports("avx2") != 0;
}();

#define BIGINT_AVX2 __attribute__((target("avx2")))

namespace {

BIGINT_AVX2 inline __m256i load(const int* limbs) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(limbs));
}
BIGINT_AVX2 inline void store(int* limbs, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(limbs), value);
}
BIGINT_AVX2 inline unsigned laneMask(__m256i lanes) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

// The carries of a block, as bits: bit k is the carry into lane k and bit 8
// the carry out.  On entry `carries` holds those of the block below, whose
// bit 8 comes into lane 0 (see the top of this file).  Returns all ones in
// the lanes that a carry comes into.
BIGINT_AVX2 inline __m256i incomingCarries(unsigned generate, unsigned propagate, unsigned& carries) {
    carries = ((generate | propagate) + generate + (carries >> 8)) ^ propagate;
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i spread = _mm256_set1_epi32(static_cast<int>(carries));
    return _mm256_cmpeq_epi32(_mm256_and_si256(spread, bits), bits);
}

// The carries as for a block that starts `lanes` limbs above the one whose
// carries they are: the carry into that limb comes into its lane 0.
inline unsigned carriesFrom(unsigned carries, std::size_t lanes) { return ((carries >> lanes) & 1) << 8; }

// Eight limb sums in 0..2B-2 with the carry run through them, in range.
BIGINT_AVX2 inline __m256i carried(__m256i sums, unsigned& carries) {
    const __m256i nines = _mm256_set1_epi32(InfInt::limbMax);
    const unsigned generate = laneMask(_mm256_cmpgt_epi32(sums, nines));
    const unsigned propagate = laneMask(_mm256_cmpeq_epi32(sums, nines));
    const __m256i total = _mm256_sub_epi32(sums, incomingCarries(generate, propagate, carries));
    const __m256i over = _mm256_cmpgt_epi32(total, nines);
    return _mm256_sub_epi32(total, _mm256_and_si256(over, _mm256_set1_epi32(InfInt::limbBase)));
}

// Eight limb differences in -(B-1)..B-1 with the borrow run through them.
BIGINT_AVX2 inline __m256i borrowed(__m256i differences, unsigned& borrows) {
    const __m256i zero = _mm256_setzero_si256();
    const unsigned generate = laneMask(_mm256_cmpgt_epi32(zero, differences));
    const unsigned propagate = laneMask(_mm256_cmpeq_epi32(differences, zero));
    const __m256i total = _mm256_add_epi32(differences, incomingCarries(generate, propagate, borrows));
    const __m256i under = _mm256_cmpgt_epi32(zero, total);
    return _mm256_add_epi32(total, _mm256_and_si256(under, _mm256_set1_epi32(InfInt::limbBase)));
}

}  // namespace

// a + b, or a - b when `subtracting`, over b's limbs in blocks of eight; a's
// limbs beyond b go to the portable loop, which there only carries and
// copies.  When b's length is not a multiple of eight, its last eight limbs
// make one more block, which overlaps the one below: its lanes there come
// out as that block made them, given the carry that came into its first
// limb there.  So every load and store is of a whole block inside the limbs
// (a masked one would wait for stores in flight past them, see loadLanes8 in
// Avx512Kernels.cpp), and that block is read before anything is stored, as
// in place the stores of the blocks below it would reach into what it
// reads.  In place, a tail of up to inPlaceTailLimbs goes to the portable
// loop instead (see Kernels.hpp).
template <bool subtracting>
BIGINT_AVX2 int sweep(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (bLength < 8) {
        return portable::finishSum<subtracting>(out, a, aLength, b, bLength, 0, 0);
    }
    unsigned carries = 0;  // or borrows
    const auto combine = [&carries](__m256i x, __m256i y) BIGINT_AVX2 {
        return subtracting ? borrowed(_mm256_sub_epi32(x, y), carries) : carried(_mm256_add_epi32(x, y), carries);
    };
    std::size_t i = 0;
    const auto wholeBlocks = [&]() BIGINT_AVX2 {
        for (; i + 8 <= bLength; i += 8) {
            store(out + i, combine(load(a + i), load(b + i)));
        }
    };
    if ((out == a || out == b) && bLength % 8 <= inPlaceTailLimbs) {
        wholeBlocks();
        return portable::finishSum<subtracting>(out, a, aLength, b, bLength, i, carries >> 8);
    }
    const std::size_t last = bLength - 8;
    const __m256i lastOfA = load(a + last);
    const __m256i lastOfB = load(b + last);
    wholeBlocks();
    if (i != bLength) {
        carries = carriesFrom(carries, last + 8 - i);
        store(out + last, combine(lastOfA, lastOfB));
    }
    return portable::finishSum<subtracting>(out, a, aLength, b, bLength, bLength, carries >> 8);
}

BIGINT_AVX2 int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<false>(out, a, aLength, b, bLength);
}

BIGINT_AVX2 int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<true>(out, a, aLength, b, bLength);
}

// Blocks of eight as in sweep, the last one overlapping the one below when
// the length is not a multiple of eight: its lowest limb then takes the
// quotient of the limb below it and the carry into it from that block.
BIGINT_AVX2 std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    if (length < 8) {
        return static_cast<std::uint32_t>(portable::multiplyByWord(out, a, length, factor));
    }
    const std::uint64_t reciprocal = (std::uint64_t{factor} << 32) / base;  // below 2^32
    const __m256i reciprocals = _mm256_set1_epi64x(static_cast<long long>(reciprocal));
    const __m256i factors = _mm256_set1_epi32(static_cast<int>(factor));
    const __m256i bases = _mm256_set1_epi32(InfInt::limbBase);
    const __m256i nines = _mm256_set1_epi32(InfInt::limbMax);
    const __m256i upOne = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    // The quotients of the block below, moved up one lane: lane 0 holds the
    // top one, which goes into the lowest limb of the next block.
    __m256i quotientsBelow = _mm256_setzero_si256();
    unsigned carries = 0;
    const auto product = [&](__m256i limbs) BIGINT_AVX2 {
        // The products with the reciprocal: even lanes, then odd ones, whose
        // high halves are the quotients.
        const __m256i even = _mm256_mul_epu32(limbs, reciprocals);
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(limbs, 32), reciprocals);
        __m256i quotients = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
        __m256i rests = _mm256_sub_epi32(_mm256_mullo_epi32(limbs, factors), _mm256_mullo_epi32(quotients, bases));
        const __m256i over = _mm256_cmpgt_epi32(rests, nines);
        rests = _mm256_sub_epi32(rests, _mm256_and_si256(over, bases));
        quotients = _mm256_sub_epi32(quotients, over);
        const __m256i movedUp = _mm256_permutevar8x32_epi32(quotients, upOne);
        const __m256i below = _mm256_blend_epi32(movedUp, quotientsBelow, 0x01);
        quotientsBelow = movedUp;
        return carried(_mm256_add_epi32(rests, below), carries);
    };
    const std::size_t last = length - 8;
    const __m256i lastLimbs = load(a + last);
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        store(out + i, product(load(a + i)));
    }
    if (i != length) {
        const std::size_t lanes = last + 8 - i;
        carries = carriesFrom(carries, lanes);
        quotientsBelow = _mm256_permutevar8x32_epi32(quotientsBelow, _mm256_set1_epi32(static_cast<int>(lanes)));
        store(out + last, product(lastLimbs));
    }
    return static_cast<std::uint32_t>(_mm256_cvtsi256_si32(quotientsBelow)) + (carries >> 8);
}

#else

// Elsewhere the portable loops stand in.
extern const bool present = false;
int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return portable::add(out, a, aLength, b, bLength);
}
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return portable::subtract(out, a, aLength, b, bLength);
}
std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    return static_cast<std::uint32_t>(portable::multiplyByWord(out, a, length, factor));
}

#endif

}  // namespace bigint::kernels::avx2
