// The limb kernels in the 512-bit registers of AVX-512: sums, differences
// and products by a limb sixteen limbs a step, the loops of Avx2Kernels.cpp
// made twice as wide (at the end of this file), and products of two
// magnitudes, eight result columns at a time, which follow.
//
// b has at most maxShortLength limbs, so no column of a * b collects more
// than that many limb products below B^2 = 10^18: every column sum fits in a
// 64-bit lane with no carry to handle while the products are summed.  Row
// i = 8r + s (the products of a[i]) adds to column blocks r, r + 1 and r + 2
// (columns 8r .. 8r+23) the limbs of b moved up by s lanes, three vectors
// made once per product; after the rows of group r, block r is complete.
//
// Each column sum w then splits into limbs, w = (hh * B + hl) * B + l, eight
// lanes at a time (splitColumns).  Limb k of the product is then
// s[k] = l[k] + hl[k-1] + hh[k-2] (the lanes from the block below come in by
// a lane rotation), at most 2B + 13 (hh <= 15), plus the carries.  One
// comparison takes e[k] = 0 or 1 times B off s[k], and
// u[k] = s[k] - e[k] * B + e[k-1] is at most B + 14.  What is left is a carry
// of at most 1, which a lane passes on when u >= B (it "generates", and
// u + 1 - B is a limb) or when u = B - 1 and a carry comes in (it
// "propagates"): with the lanes of 64 columns as bits of two masks g and p,
// the carries into the columns are ((g << 1) + p) ^ p, one addition in place
// of a chain of 64 (as for the sums in Avx2Kernels.cpp).
//
// Measured with bench/bigint_bench (BM_Mul, operands of equal length, the
// quiet one of two alternating rounds against the paired columns of
// Multiply.cpp, which these products took before): 0.74 of the time at 10
// limbs, 0.57 at 16, 0.73 at 32, 0.63 at 48, 0.67 at 64 and 0.72 at 96, and
// through Karatsuba's method 0.85 at 100 limbs and 0.75 at 1000.  The
// shifted copies of b are made in registers: loaded from one copy of b at
// varying offsets, each load straddled lanes just stored one by one and
// waited for the stores, which kept the kernel level with the paired columns
// at 10 limbs.
#include "Kernels.hpp"

#include <algorithm>
#include <utility>

#if BIGINT_X86_KERNELS
#include <immintrin.h>
// GCC 12 takes the undefined pass-through operand inside its AVX-512
// intrinsics for a read of an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace bigint::kernels::avx512 {

#if BIGINT_X86_KERNELS

extern const bool present = [] {
    __builtin_cpu_init();  // may run before the constructor that would do it
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0;
}();

#define BIGINT_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

namespace {

// The limbs of w < 2^64 - 2^53 in each lane, w = (top * B + high) * B + low.
// The quotients by B and B^2 come from double-precision estimates, which are
// off by less than 2^-15 for quotients below 2^35 (three roundings of at most
// 2^-53 relative each), so they truncate to the quotient or to one either
// side of it; the rests, exact in 64 bits, then lie in [-B, 2B), and one
// correction either way makes them limbs.  Both estimates come from w, so
// that the second division does not wait for the first.
BIGINT_AVX512 inline void splitColumns(__m512i w, __m512i& top, __m512i& high, __m512i& low) {
    const __m512i bases = _mm512_set1_epi64(base);
    const __m512i ones = _mm512_set1_epi64(1);
    const __m512d value = _mm512_cvtepu64_pd(w);
    __m512i quotient = _mm512_cvttpd_epu64(_mm512_mul_pd(value, _mm512_set1_pd(1.0 / base)));
    __m512i topEstimate = _mm512_cvttpd_epu64(_mm512_mul_pd(value, _mm512_set1_pd(1.0 / baseSquared)));
    const auto correct = [&](__m512i& rest, __m512i& estimate) BIGINT_AVX512 {
        const __mmask8 under = _mm512_cmplt_epi64_mask(rest, _mm512_setzero_si512());
        const __mmask8 over = _mm512_cmpge_epi64_mask(rest, bases);
        rest = _mm512_mask_add_epi64(rest, under, rest, bases);
        rest = _mm512_mask_sub_epi64(rest, over, rest, bases);
        estimate = _mm512_mask_sub_epi64(estimate, under, estimate, ones);
        estimate = _mm512_mask_add_epi64(estimate, over, estimate, ones);
    };
    low = _mm512_sub_epi64(w, _mm512_mullo_epi64(quotient, bases));
    correct(low, quotient);
    high = _mm512_sub_epi64(quotient, _mm512_mullo_epi64(topEstimate, bases));
    correct(high, topEstimate);
    top = topEstimate;
}

// The lanes of `current` moved up by `lanes`, the top lanes of `below`
// filling the bottom: the values of the columns `lanes` lower.
template <int lanes>
BIGINT_AVX512 inline __m512i fromBelow(__m512i current, __m512i below) {
    return _mm512_alignr_epi64(current, below, 8 - lanes);
}

}  // namespace

BIGINT_AVX512 void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    // b moved up by s lanes, for s = 0 to 7, in three vectors: the columns
    // that row 8r + s adds to in column blocks r, r + 1 and r + 2.  Made in
    // registers and stored whole, so that the loads below take them straight
    // from the stores.
    const auto bLow = static_cast<__mmask8>(bLength >= 8 ? 0xff : (1u << bLength) - 1);
    const auto bHigh = static_cast<__mmask8>(bLength >= 16 ? 0xff : bLength > 8 ? (1u << (bLength - 8)) - 1 : 0);
    const __m512i b0 = _mm512_cvtepu32_epi64(_mm256_maskz_loadu_epi32(bLow, b));
    const __m512i b1 = _mm512_cvtepu32_epi64(_mm256_maskz_loadu_epi32(bHigh, b + 8));
    const __m512i zero = _mm512_setzero_si512();
    alignas(64) __m512i shifted[8][3];
    shifted[0][0] = b0;
    shifted[0][1] = b1;
    shifted[0][2] = zero;
    [&]<std::size_t... s>(std::index_sequence<s...>) BIGINT_AVX512 {
        ((shifted[s + 1][0] = fromBelow<s + 1>(b0, zero), shifted[s + 1][1] = fromBelow<s + 1>(b1, b0),
          shifted[s + 1][2] = fromBelow<s + 1>(zero, b1)),
         ...);
    }(std::make_index_sequence<7>{});
    const __m512i bases = _mm512_set1_epi64(base);
    const __m512i nines = _mm512_set1_epi64(InfInt::limbMax);
    const __m512i ones = _mm512_set1_epi64(1);
    const std::size_t length = aLength + bLength;
    const std::size_t blocks = (length + 7) / 8;

    // The blocks of u not yet written (see the top of this file), up to 64
    // columns, with their generate and propagate bits; carry goes into the
    // lowest of them.
    __m512i pending[8];
    std::uint64_t generate = 0;
    std::uint64_t propagate = 0;
    std::uint64_t carry = 0;
    const auto flush = [&](std::size_t first, std::size_t count) BIGINT_AVX512 {
        const std::uint64_t incoming = (((generate << 1) | carry) + propagate) ^ propagate;
        carry = ((generate >> 63) | ((propagate >> 63) & (incoming >> 63))) & 1;
        for (std::size_t k = 0; k < count; ++k) {
            const auto carries = static_cast<__mmask8>(incoming >> (8 * k));
            __m512i limbs = _mm512_mask_add_epi64(pending[k], carries, pending[k], ones);
            limbs = _mm512_mask_sub_epi64(limbs, _mm512_cmpgt_epu64_mask(limbs, nines), limbs, bases);
            const std::size_t column = 8 * (first + k);
            const std::size_t live = std::min<std::size_t>(length - column, 8);
            const __m256i packed = _mm512_cvtepi64_epi32(limbs);
            if (live == 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column), packed);
            } else {
                _mm256_mask_storeu_epi32(out + column, static_cast<__mmask8>((1u << live) - 1), packed);
            }
        }
        generate = 0;
        propagate = 0;
    };

    // Column block `block`, complete, split into u and queued.
    __m512i highBelow = zero;  // hl of the block below
    __m512i topBelow = zero;   // hh
    __m512i excessBelow = zero;  // e
    const auto finish = [&](std::size_t block, __m512i sums) BIGINT_AVX512 {
        __m512i top;
        __m512i high;
        __m512i low;
        splitColumns(sums, top, high, low);
        __m512i limbs =
            _mm512_add_epi64(low, _mm512_add_epi64(fromBelow<1>(high, highBelow), fromBelow<2>(top, topBelow)));
        const __mmask8 over = _mm512_cmpgt_epu64_mask(limbs, nines);
        limbs = _mm512_mask_sub_epi64(limbs, over, limbs, bases);
        const __m512i excess = _mm512_maskz_mov_epi64(over, ones);
        limbs = _mm512_add_epi64(limbs, fromBelow<1>(excess, excessBelow));
        highBelow = high;
        topBelow = top;
        excessBelow = excess;

        const std::size_t slot = block % 8;
        pending[slot] = limbs;
        generate |= std::uint64_t{_mm512_cmpgt_epu64_mask(limbs, nines)} << (8 * slot);
        propagate |= std::uint64_t{_mm512_cmpeq_epu64_mask(limbs, nines)} << (8 * slot);
        if (slot == 7 || block + 1 == blocks) {
            flush(block - slot, slot + 1);
        }
    };

    // Rows in groups of eight: group r adds to column blocks r to r + 2,
    // after which block r is complete.
    __m512i sums[3] = {zero, zero, zero};
    std::size_t block = 0;
    for (; 8 * block < aLength; ++block) {
        const std::size_t rows = std::min<std::size_t>(aLength - 8 * block, 8);
        for (std::size_t s = 0; s < rows; ++s) {
            const __m512i row = _mm512_set1_epi64(static_cast<std::uint32_t>(a[8 * block + s]));
            for (std::size_t t = 0; t < 3; ++t) {
                const __m512i columns = _mm512_load_si512(&shifted[s][t]);
                sums[t] = _mm512_add_epi64(sums[t], _mm512_mul_epu32(row, columns));
            }
        }
        finish(block, sums[0]);
        sums[0] = sums[1];
        sums[1] = sums[2];
        sums[2] = zero;
    }
    for (; block < blocks; ++block) {
        finish(block, sums[0]);
        sums[0] = sums[1];
        sums[1] = sums[2];
    }
}

namespace {

// Sixteen limb sums in 0..2B-2, or differences in -(B-1)..B-1, with the carry
// (borrow) run through them as one addition of their generate and propagate
// masks (see Avx2Kernels.cpp); carry comes into lane 0 and becomes the one
// out of lane `lanes` - 1.
template <bool subtracting>
BIGINT_AVX512 inline __m512i settle(__m512i values, unsigned& carry, std::size_t lanes) {
    const __m512i bases = _mm512_set1_epi32(InfInt::limbBase);
    const __m512i ones = _mm512_set1_epi32(1);
    const __m512i edge = subtracting ? _mm512_setzero_si512() : _mm512_set1_epi32(InfInt::limbMax);
    const unsigned generate =
        subtracting ? _mm512_cmplt_epi32_mask(values, edge) : _mm512_cmpgt_epi32_mask(values, edge);
    const unsigned propagate = _mm512_cmpeq_epi32_mask(values, edge);
    const unsigned incoming = ((generate | propagate) + generate + carry) ^ propagate;
    carry = (incoming >> lanes) & 1;
    const auto carries = static_cast<__mmask16>(incoming);
    if constexpr (subtracting) {
        const __m512i total = _mm512_mask_sub_epi32(values, carries, values, ones);
        return _mm512_mask_add_epi32(total, _mm512_cmplt_epi32_mask(total, edge), total, bases);
    } else {
        const __m512i total = _mm512_mask_add_epi32(values, carries, values, ones);
        return _mm512_mask_sub_epi32(total, _mm512_cmpgt_epi32_mask(total, edge), total, bases);
    }
}

}  // namespace

// avx2::add and avx2::subtract sixteen limbs a step, with the same hand-over
// of a's last limbs to the portable loops.
template <bool subtracting>
BIGINT_AVX512 int sweep(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    unsigned carry = 0;  // or borrow
    const auto combine = [&carry](__m512i x, __m512i y, std::size_t lanes) BIGINT_AVX512 {
        return settle<subtracting>(subtracting ? _mm512_sub_epi32(x, y) : _mm512_add_epi32(x, y), carry, lanes);
    };
    std::size_t i = 0;
    for (; i + 16 <= bLength; i += 16) {
        _mm512_storeu_si512(out + i, combine(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i), 16));
    }
    if (i < bLength) {
        const std::size_t lanes = std::min<std::size_t>(aLength - i, 16);
        const auto inA = static_cast<__mmask16>((1u << lanes) - 1);
        const auto inB = static_cast<__mmask16>((1u << (bLength - i)) - 1);
        const __m512i result =
            combine(_mm512_maskz_loadu_epi32(inA, a + i), _mm512_maskz_loadu_epi32(inB, b + i), lanes);
        _mm512_mask_storeu_epi32(out + i, inA, result);
        i += lanes;
    }
    return portable::finishSum<subtracting>(out, a, aLength, b, bLength, i, carry);
}

BIGINT_AVX512 int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<false>(out, a, aLength, b, bLength);
}

BIGINT_AVX512 int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<true>(out, a, aLength, b, bLength);
}

// Products by a limb, sixteen limbs a step, as the AVX2 loop does it eight
// at a time (see Avx2Kernels.cpp): each limb a splits into a * f = q * B + r
// by the reciprocal f' = floor(f * 2^32 / B), with no carry, and limb k of
// the product is r[k] + q[k - 1] plus a carry of at most 1, which the
// generate and propagate masks of the sixteen lanes run through as one
// addition.  A last, partial block reads zeros above its limbs, so that the
// lane above them ends up with the carry out.
BIGINT_AVX512 std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    const std::uint64_t reciprocal = (std::uint64_t{factor} << 32) / base;  // below 2^32
    const __m512i reciprocals = _mm512_set1_epi64(static_cast<long long>(reciprocal));
    const __m512i factors = _mm512_set1_epi32(static_cast<int>(factor));
    const __m512i bases = _mm512_set1_epi32(InfInt::limbBase);
    const __m512i nines = _mm512_set1_epi32(InfInt::limbMax);
    const __m512i ones = _mm512_set1_epi32(1);
    __m512i quotientsBelow = _mm512_setzero_si512();
    unsigned carry = 0;
    const auto product = [&](__m512i limbs) BIGINT_AVX512 {
        // The products with the reciprocal, even lanes and odd ones: their
        // high halves are the quotients.
        const __m512i even = _mm512_mul_epu32(limbs, reciprocals);
        const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(limbs, 32), reciprocals);
        __m512i quotients = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 32), odd);
        __m512i rests = _mm512_sub_epi32(_mm512_mullo_epi32(limbs, factors), _mm512_mullo_epi32(quotients, bases));
        const __mmask16 over = _mm512_cmpgt_epi32_mask(rests, nines);
        rests = _mm512_mask_sub_epi32(rests, over, rests, bases);
        quotients = _mm512_mask_add_epi32(quotients, over, quotients, ones);
        __m512i sums = _mm512_add_epi32(rests, _mm512_alignr_epi32(quotients, quotientsBelow, 15));
        quotientsBelow = quotients;
        const unsigned generate = _mm512_cmpgt_epi32_mask(sums, nines);
        const unsigned propagate = _mm512_cmpeq_epi32_mask(sums, nines);
        const unsigned incoming = ((generate | propagate) + generate + carry) ^ propagate;
        carry = (incoming >> 16) & 1;
        sums = _mm512_mask_add_epi32(sums, static_cast<__mmask16>(incoming), sums, ones);
        return _mm512_mask_sub_epi32(sums, _mm512_cmpgt_epi32_mask(sums, nines), sums, bases);
    };
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        _mm512_storeu_si512(out + i, product(_mm512_loadu_si512(a + i)));
    }
    if (i == length) {
        return static_cast<std::uint32_t>(_mm_extract_epi32(_mm512_extracti32x4_epi32(quotientsBelow, 3), 3)) + carry;
    }
    const std::size_t lanes = length - i;
    const auto live = static_cast<__mmask16>((1u << lanes) - 1);
    const __m512i limbs = product(_mm512_maskz_loadu_epi32(live, a + i));
    _mm512_mask_storeu_epi32(out + i, live, limbs);
    const __m512i top = _mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(lanes)), limbs);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(top)));
}

#else

// Elsewhere the portable loops stand in.
extern const bool present = false;
void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    kernels::multiply(out, a, aLength, b, bLength);
}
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

}  // namespace bigint::kernels::avx512
