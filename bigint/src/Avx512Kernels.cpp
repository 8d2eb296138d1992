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
// For b of up to eight limbs the sums go the other way round
// (multiplyShortFactor): each limb of b times a's limbs moved up by its
// place, eight columns at a time, so that no lane of a product is wasted on
// the zeros above a short b.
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
#include "Avx512.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace bigint::kernels::avx512 {

#if BIGINT_X86_KERNELS

extern const bool present = processorHas(false);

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

// Fewer limbs than a register holds, in its low lanes with zeros above,
// read from limbs inside the array alone.  A masked load would take them in
// one instruction, but on this project's AMD machine one waits for any store
// still in flight to the memory of its masked-off lanes, which past the end
// of the limbs is often the next heap block or an output being written: a
// product of two 8-limb arrays took 48.8 ns that way and 28.0 ns when the
// arrays had room past their ends, a product by a limb at 10 limbs 24.2 ns
// against 5.5 (a harness on the kernels alone, one call after another).  So
// whole blocks inside the limbs are read, and a permutation moves their lanes
// into place.
//
// limbs[start .. end) for start < end <= start + 8, start 0 when end is
// below 8: from the eight limbs that end at `end`, or else from the four at
// each end, or one by one.
BIGINT_AVX512 inline __m256i loadLanes8(const int* limbs, std::size_t start, std::size_t end) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto count = static_cast<int>(end - start);
    const auto live = static_cast<__mmask8>((1u << count) - 1);
    if (end >= 8) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(limbs + end - 8));
        return _mm256_maskz_permutexvar_epi32(live, _mm256_add_epi32(lane, _mm256_set1_epi32(8 - count)), block);
    }
    if (end >= 4) {
        // limbs[0 .. 4) in lanes 0 to 3 and limbs[end - 4 .. end) in 4 to 7.
        const __m256i block = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(limbs + end - 4)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(limbs)));
        const __m256i index = _mm256_mask_add_epi32(lane, 0xF0, lane, _mm256_set1_epi32(8 - count));
        return _mm256_maskz_permutexvar_epi32(live, index, block);
    }
    return _mm256_setr_epi32(limbs[0], end > 1 ? limbs[1] : 0, end > 2 ? limbs[2] : 0, 0, 0, 0, 0, 0);
}

// limbs[0 .. count) for 8 <= count < 16: the first eight and the last eight.
BIGINT_AVX512 inline __m512i loadLanes16(const int* limbs, std::size_t count) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i first = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(limbs)));
    const __m512i last = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(limbs + count - 8)));
    // Lanes 0 to 7 of `first` are indices 0 to 7, those of `last` 16 to 23.
    const __m512i index =
        _mm512_mask_add_epi32(lane, 0xFF00, lane, _mm512_set1_epi32(static_cast<int>(24 - count)));
    return _mm512_maskz_permutex2var_epi32(static_cast<__mmask16>((1u << count) - 1), first, index, last);
}

// The lanes of `current` moved up by `lanes`, the top lanes of `below`
// filling the bottom: the values of the columns `lanes` lower.
template <int lanes>
BIGINT_AVX512 inline __m512i fromBelow(__m512i current, __m512i below) {
    return _mm512_alignr_epi64(current, below, 8 - lanes);
}

// Complete column sums, block by block from the lowest, made into the limbs
// of the product out[0 .. length) (see the top of this file).
class ColumnBlocks {
public:
    BIGINT_AVX512 ColumnBlocks(int* out, std::size_t length)
        : out_(out), length_(length), blocks_((length + 7) / 8), highBelow_(_mm512_setzero_si512()),
          topBelow_(_mm512_setzero_si512()), excessBelow_(_mm512_setzero_si512()) {}

    std::size_t blocks() const { return blocks_; }

    // Column block `block`, complete, split into u and queued.
    BIGINT_AVX512 void finish(std::size_t block, __m512i sums) {
        const __m512i bases = _mm512_set1_epi64(base);
        const __m512i nines = _mm512_set1_epi64(InfInt::limbMax);
        __m512i top;
        __m512i high;
        __m512i low;
        splitColumns(sums, top, high, low);
        __m512i limbs =
            _mm512_add_epi64(low, _mm512_add_epi64(fromBelow<1>(high, highBelow_), fromBelow<2>(top, topBelow_)));
        const __mmask8 over = _mm512_cmpgt_epu64_mask(limbs, nines);
        limbs = _mm512_mask_sub_epi64(limbs, over, limbs, bases);
        const __m512i excess = _mm512_maskz_mov_epi64(over, _mm512_set1_epi64(1));
        limbs = _mm512_add_epi64(limbs, fromBelow<1>(excess, excessBelow_));
        highBelow_ = high;
        topBelow_ = top;
        excessBelow_ = excess;

        const std::size_t slot = block % 8;
        pending_[slot] = limbs;
        generate_ |= std::uint64_t{_mm512_cmpgt_epu64_mask(limbs, nines)} << (8 * slot);
        propagate_ |= std::uint64_t{_mm512_cmpeq_epu64_mask(limbs, nines)} << (8 * slot);
        if (slot == 7 || block + 1 == blocks_) {
            flush(block - slot, slot + 1);
        }
    }

private:
    // The queued blocks first .. first + count, with the carries run through
    // them as one addition of their masks, written out.
    BIGINT_AVX512 void flush(std::size_t first, std::size_t count) {
        const __m512i bases = _mm512_set1_epi64(base);
        const __m512i nines = _mm512_set1_epi64(InfInt::limbMax);
        const std::uint64_t incoming = (((generate_ << 1) | carry_) + propagate_) ^ propagate_;
        carry_ = ((generate_ >> 63) | ((propagate_ >> 63) & (incoming >> 63))) & 1;
        for (std::size_t k = 0; k < count; ++k) {
            const auto carries = static_cast<__mmask8>(incoming >> (8 * k));
            __m512i limbs = _mm512_mask_add_epi64(pending_[k], carries, pending_[k], _mm512_set1_epi64(1));
            limbs = _mm512_mask_sub_epi64(limbs, _mm512_cmpgt_epu64_mask(limbs, nines), limbs, bases);
            const std::size_t column = 8 * (first + k);
            const std::size_t live = std::min<std::size_t>(length_ - column, 8);
            const __m256i packed = _mm512_cvtepi64_epi32(limbs);
            if (live == 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_ + column), packed);
            } else {
                _mm256_mask_storeu_epi32(out_ + column, static_cast<__mmask8>((1u << live) - 1), packed);
            }
        }
        generate_ = 0;
        propagate_ = 0;
    }

    int* out_;
    std::size_t length_;
    std::size_t blocks_;
    // hl, hh and e of the block below.
    __m512i highBelow_;
    __m512i topBelow_;
    __m512i excessBelow_;
    // The blocks of u not yet written, up to 64 columns, with their generate
    // and propagate bits; carry_ goes into the lowest of them.
    __m512i pending_[8];
    std::uint64_t generate_ = 0;
    std::uint64_t propagate_ = 0;
    std::uint64_t carry_ = 0;
};

// a * b for b of at most `width` limbs (four or eight), the other way
// round: column block r collects b[s] times the limbs of a moved up by s
// lanes (block r of a, the top lanes of block r - 1 coming in below),
// `width` products a block, every lane of them a limb product of the
// column, where the rows below make three vectors of products for each limb
// of a.
template <std::size_t width>
BIGINT_AVX512 void multiplyShortFactor(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    __m512i factors[width];
    for (std::size_t s = 0; s < width; ++s) {
        factors[s] = _mm512_set1_epi64(s < bLength ? static_cast<std::uint32_t>(b[s]) : 0);
    }
    ColumnBlocks columns(out, aLength + bLength);
    __m512i below = _mm512_setzero_si512();
    for (std::size_t block = 0; block < columns.blocks(); ++block) {
        const std::size_t start = 8 * block;
        const __m512i current =
            start + 8 <= aLength ? _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + start)))
            : start < aLength    ? _mm512_cvtepu32_epi64(loadLanes8(a, start, aLength))
                                 : _mm512_setzero_si512();
        __m512i sums = _mm512_mul_epu32(factors[0], current);
        [&]<std::size_t... s>(std::index_sequence<s...>) BIGINT_AVX512 {
            ((sums = _mm512_add_epi64(sums, _mm512_mul_epu32(factors[s + 1], fromBelow<s + 1>(current, below)))), ...);
        }(std::make_index_sequence<width - 1>{});
        columns.finish(block, sums);
        below = current;
    }
}

}  // namespace

// b of two limbs goes by the product by a few limbs (below), b of up to
// eight by multiplyShortFactor, measured on the kernels alone (two
// alternating rounds, the best of nine calls each, against the rows below):
// 0.76-0.93 of the time for b of two to four limbs at 5 to 100 limbs, and
// for five to eight 0.85-0.92 where the product fits two column blocks or a
// has 16 limbs or more; at 10 and 12 limbs by five to eight, three blocks,
// it took 1.02-1.07 times as long, and those stay with the rows.
BIGINT_AVX512 void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (bLength == 2) {
        multiplyByFewLimbs(out, a, aLength, b, bLength);
        return;
    }
    if (bLength <= 4) {
        multiplyShortFactor<4>(out, a, aLength, b, bLength);
        return;
    }
    if (bLength <= 8 && (aLength + bLength <= 16 || aLength >= 16)) {
        multiplyShortFactor<8>(out, a, aLength, b, bLength);
        return;
    }
    // b moved up by s lanes, for s = 0 to 7, in three vectors: the columns
    // that row 8r + s adds to in column blocks r, r + 1 and r + 2.  Made in
    // registers and stored whole, so that the loads below take them straight
    // from the stores.
    const __m512i zero = _mm512_setzero_si512();
    const __m512i b0 = _mm512_cvtepu32_epi64(loadLanes8(b, 0, std::min<std::size_t>(bLength, 8)));
    const __m512i b1 = bLength > 8 ? _mm512_cvtepu32_epi64(loadLanes8(b, 8, bLength)) : zero;
    alignas(64) __m512i shifted[8][3];
    shifted[0][0] = b0;
    shifted[0][1] = b1;
    shifted[0][2] = zero;
    [&]<std::size_t... s>(std::index_sequence<s...>) BIGINT_AVX512 {
        ((shifted[s + 1][0] = fromBelow<s + 1>(b0, zero), shifted[s + 1][1] = fromBelow<s + 1>(b1, b0),
          shifted[s + 1][2] = fromBelow<s + 1>(zero, b1)),
         ...);
    }(std::make_index_sequence<7>{});
    ColumnBlocks columns(out, aLength + bLength);

    // Rows in groups of eight: group r adds to column blocks r to r + 2,
    // after which block r is complete.
    __m512i sums[3] = {zero, zero, zero};
    std::size_t block = 0;
    for (; 8 * block < aLength; ++block) {
        const std::size_t rows = std::min<std::size_t>(aLength - 8 * block, 8);
        for (std::size_t s = 0; s < rows; ++s) {
            const __m512i row = _mm512_set1_epi64(static_cast<std::uint32_t>(a[8 * block + s]));
            for (std::size_t t = 0; t < 3; ++t) {
                const __m512i shiftedB = _mm512_load_si512(&shifted[s][t]);
                sums[t] = _mm512_add_epi64(sums[t], _mm512_mul_epu32(row, shiftedB));
            }
        }
        columns.finish(block, sums[0]);
        sums[0] = sums[1];
        sums[1] = sums[2];
        sums[2] = zero;
    }
    for (; block < columns.blocks(); ++block) {
        columns.finish(block, sums[0]);
        sums[0] = sums[1];
        sums[1] = sums[2];
    }
}

namespace {

// Sixteen limb sums in 0..2B-2, or differences in -(B-1)..B-1, with the carry
// (borrow) run through them as one addition of their generate and propagate
// masks (see Avx2Kernels.cpp).  carries holds the carries of the block
// below, whose bit 16 comes into lane 0, and becomes this block's: bit k
// the carry into lane k, bit 16 the one out.
template <bool subtracting>
BIGINT_AVX512 inline __m512i settle(__m512i values, unsigned& carries) {
    const __m512i bases = _mm512_set1_epi32(InfInt::limbBase);
    const __m512i ones = _mm512_set1_epi32(1);
    const __m512i edge = subtracting ? _mm512_setzero_si512() : _mm512_set1_epi32(InfInt::limbMax);
    const unsigned generate =
        subtracting ? _mm512_cmplt_epi32_mask(values, edge) : _mm512_cmpgt_epi32_mask(values, edge);
    const unsigned propagate = _mm512_cmpeq_epi32_mask(values, edge);
    carries = ((generate | propagate) + generate + (carries >> 16)) ^ propagate;
    const auto incoming = static_cast<__mmask16>(carries);
    if constexpr (subtracting) {
        const __m512i total = _mm512_mask_sub_epi32(values, incoming, values, ones);
        return _mm512_mask_add_epi32(total, _mm512_cmplt_epi32_mask(total, edge), total, bases);
    } else {
        const __m512i total = _mm512_mask_add_epi32(values, incoming, values, ones);
        return _mm512_mask_sub_epi32(total, _mm512_cmpgt_epi32_mask(total, edge), total, bases);
    }
}

// The carries as for a block that starts `lanes` limbs above the one whose
// carries they are: the carry into that limb comes into its lane 0.
inline unsigned carriesFrom(unsigned carries, std::size_t lanes) { return ((carries >> lanes) & 1) << 16; }

}  // namespace

// avx2::add and avx2::subtract sixteen limbs a step, the last block
// overlapping the one below as there (and in place a short tail going to
// the portable loop); shorter operands go to those.
template <bool subtracting>
BIGINT_AVX512 int sweep(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (bLength < 16) {
        return subtracting ? avx2::subtract(out, a, aLength, b, bLength) : avx2::add(out, a, aLength, b, bLength);
    }
    unsigned carries = 0;  // or borrows
    const auto combine = [&carries](__m512i x, __m512i y) BIGINT_AVX512 {
        return settle<subtracting>(subtracting ? _mm512_sub_epi32(x, y) : _mm512_add_epi32(x, y), carries);
    };
    std::size_t i = 0;
    const auto wholeBlocks = [&]() BIGINT_AVX512 {
        for (; i + 16 <= bLength; i += 16) {
            _mm512_storeu_si512(out + i, combine(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i)));
        }
    };
    if ((out == a || out == b) && bLength % 16 <= inPlaceTailLimbs) {
        wholeBlocks();
        return portable::finishSum<subtracting>(out, a, aLength, b, bLength, i, carries >> 16);
    }
    const std::size_t last = bLength - 16;
    const __m512i lastOfA = _mm512_loadu_si512(a + last);
    const __m512i lastOfB = _mm512_loadu_si512(b + last);
    wholeBlocks();
    if (i != bLength) {
        carries = carriesFrom(carries, last + 16 - i);
        _mm512_storeu_si512(out + last, combine(lastOfA, lastOfB));
    }
    return portable::finishSum<subtracting>(out, a, aLength, b, bLength, bLength, carries >> 16);
}

BIGINT_AVX512 int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<false>(out, a, aLength, b, bLength);
}

BIGINT_AVX512 int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    return sweep<true>(out, a, aLength, b, bLength);
}

namespace {

// The products of sixteen limbs by a factor below the base, each split as
// a * f = q * B + r by the reciprocal f' = floor(f * 2^32 / B): q is
// floor(a * f' / 2^32) or one more, which one test of the rest, below 2B and
// exact in 32 bits, mends.
class LimbFactor {
public:
    BIGINT_AVX512 explicit LimbFactor(std::uint32_t factor)
        : reciprocals_(_mm512_set1_epi64(static_cast<long long>((std::uint64_t{factor} << 32) / base))),
          factors_(_mm512_set1_epi32(static_cast<int>(factor))) {}

    BIGINT_AVX512 void split(__m512i limbs, __m512i& quotients, __m512i& rests) const {
        const __m512i bases = _mm512_set1_epi32(InfInt::limbBase);
        // The products with the reciprocal, even lanes and odd ones: their
        // high halves are the quotients.
        const __m512i even = _mm512_mul_epu32(limbs, reciprocals_);
        const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(limbs, 32), reciprocals_);
        quotients = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 32), odd);
        rests = _mm512_sub_epi32(_mm512_mullo_epi32(limbs, factors_), _mm512_mullo_epi32(quotients, bases));
        const __mmask16 over = _mm512_cmpgt_epi32_mask(rests, _mm512_set1_epi32(InfInt::limbMax));
        rests = _mm512_mask_sub_epi32(rests, over, rests, bases);
        quotients = _mm512_mask_add_epi32(quotients, over, quotients, _mm512_set1_epi32(1));
    }

private:
    __m512i reciprocals_;
    __m512i factors_;
};

// The lanes of x moved up by `lanes`, the top ones of below filling the
// bottom: in lane k, the value of the limb `lanes` places lower.
template <int lanes>
BIGINT_AVX512 inline __m512i limbsBelow(__m512i x, __m512i below) {
    static_assert(lanes >= 0 && lanes < 16, "within the block below");
    if constexpr (lanes == 0) {
        return x;
    } else {
        return _mm512_alignr_epi32(x, below, 16 - lanes);
    }
}

// limbs[start .. start + 16) with zeros past `length`, read from inside the
// limbs alone (see loadLanes8).
BIGINT_AVX512 inline __m512i loadBlock16(const int* limbs, std::size_t start, std::size_t length) {
    if (start + 16 <= length) {
        return _mm512_loadu_si512(limbs + start);
    }
    if (start + 8 <= length) {
        return loadLanes16(limbs + start, length - start);
    }
    if (start < length) {
        return _mm512_zextsi256_si512(loadLanes8(limbs, start, length));
    }
    return _mm512_setzero_si512();
}

}  // namespace

// Products by a limb, sixteen limbs a step, as the AVX2 loop does it eight
// at a time (see Avx2Kernels.cpp): each limb a splits into a * f = q * B + r
// by the reciprocal f' = floor(f * 2^32 / B), with no carry, and limb k of
// the product is r[k] + q[k - 1] plus a carry of at most 1, which the
// generate and propagate masks of the sixteen lanes run through as one
// addition.  The last block overlaps the one below as in avx2::multiplyByLimb;
// fewer than sixteen limbs make one block of their own, and fewer than eight
// go to avx2::multiplyByLimb.
BIGINT_AVX512 std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor) {
    if (length < 8) {
        return avx2::multiplyByLimb(out, a, length, factor);
    }
    const LimbFactor scale(factor);
    __m512i quotientsBelow = _mm512_setzero_si512();  // lane 15: the top quotient of the block below
    unsigned carries = 0;
    const auto product = [&](__m512i limbs) BIGINT_AVX512 {
        __m512i quotients;
        __m512i rests;
        scale.split(limbs, quotients, rests);
        const __m512i sums = _mm512_add_epi32(rests, limbsBelow<1>(quotients, quotientsBelow));
        quotientsBelow = quotients;
        return settle<false>(sums, carries);
    };
    if (length < 16) {
        // One block, whose lane `length` takes the top quotient and the carry into it.
        const __m512i limbs = product(loadLanes16(a, length));
        _mm512_mask_storeu_epi32(out, static_cast<__mmask16>((1u << length) - 1), limbs);
        const __m512i top = _mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(length)), limbs);
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(top)));
    }
    const std::size_t last = length - 16;
    const __m512i lastLimbs = _mm512_loadu_si512(a + last);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        _mm512_storeu_si512(out + i, product(_mm512_loadu_si512(a + i)));
    }
    if (i != length) {
        const std::size_t lanes = last + 16 - i;
        carries = carriesFrom(carries, lanes);
        // The quotient of the limb below the last block, in every lane.
        quotientsBelow = _mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(lanes - 1)), quotientsBelow);
        _mm512_storeu_si512(out + last, product(lastLimbs));
    }
    const auto top = static_cast<std::uint32_t>(_mm_extract_epi32(_mm512_extracti32x4_epi32(quotientsBelow, 3), 3));
    return top + (carries >> 16);
}

namespace {

// s = h * B + l for s <= 4B - 4, with h <= 2 and l <= 2B - 4: two
// comparisons, no division.
BIGINT_AVX512 inline void splitTwice(__m512i sums, __m512i& highs, __m512i& lows) {
    const __m512i ones = _mm512_set1_epi32(1);
    highs = _mm512_add_epi32(
        _mm512_maskz_mov_epi32(_mm512_cmpgt_epu32_mask(sums, _mm512_set1_epi32(InfInt::limbMax)), ones),
        _mm512_maskz_mov_epi32(_mm512_cmpgt_epu32_mask(sums, _mm512_set1_epi32(2 * InfInt::limbBase - 1)), ones));
    lows = _mm512_sub_epi32(sums, _mm512_mullo_epi32(highs, _mm512_set1_epi32(InfInt::limbBase)));
}

}  // namespace

// Products by a factor of two or four limbs, f = sum of f[j] * B^j,
// sixteen columns a step.  With each limb of a times f[j] split as above,
// a * f[j] = q[j] * B + r[j], column k of the product collects
// r[j][k - j] + q[j][k - j - 1] for every j.  The terms of two limbs of f,
// s = r[j][k - j] + q[j][k - j - 1] + r[j+1][k - j - 1] + q[j+1][k - j - 2],
// come to at most 4B - 4, which still fits in 32 bits, and two comparisons
// make them h * B + l with h <= 2 and l <= 2B - 4 (splitTwice).  For two
// limbs, l + h[k - 1] is then below 2B; for four, the two pairs' l and
// h[k - 1] come to at most 4B - 4 again, split the same way once more.
// One more test leaves a limb and a carry e of at most 1, whose sum with
// e[k - 1] is at most B: from there the carries run through the lanes as
// one addition of the generate and propagate masks (settle).
// Every step of a block but that one addition is apart from the blocks
// below.  Writes out[0 .. length + factorLimbs); out lies apart from a.
template <std::size_t factorLimbs>
BIGINT_AVX512 void multiplyByLimbs(int* out, const int* a, std::size_t length, const int* factor,
                                   std::size_t total) {
    static_assert(factorLimbs == 2 || factorLimbs == 4, "the factor's limbs in pairs");
    const __m512i bases = _mm512_set1_epi32(InfInt::limbBase);
    const __m512i nines = _mm512_set1_epi32(InfInt::limbMax);
    const __m512i ones = _mm512_set1_epi32(1);
    const auto scales = [&]<std::size_t... j>(std::index_sequence<j...>) BIGINT_AVX512 {
        return std::array<LimbFactor, factorLimbs>{LimbFactor(static_cast<std::uint32_t>(factor[j]))...};
    }(std::make_index_sequence<factorLimbs>{});
    // q[j], r[j], and the h of each pair, H, and e of the block below.
    __m512i quotientsBelow[factorLimbs];
    __m512i restsBelow[factorLimbs];
    __m512i highsBelow[factorLimbs / 2];
    for (auto& below : quotientsBelow) {
        below = _mm512_setzero_si512();
    }
    for (auto& below : restsBelow) {
        below = _mm512_setzero_si512();
    }
    for (auto& below : highsBelow) {
        below = _mm512_setzero_si512();
    }
    __m512i pairHighsBelow = _mm512_setzero_si512();
    __m512i excessBelow = _mm512_setzero_si512();
    unsigned carries = 0;
    for (std::size_t start = 0; start < total; start += 16) {
        const __m512i limbs = loadBlock16(a, start, length);
        __m512i quotients[factorLimbs];
        __m512i rests[factorLimbs];
        for (std::size_t j = 0; j < factorLimbs; ++j) {
            scales[j].split(limbs, quotients[j], rests[j]);
        }
        // The terms of limbs j and j + 1 of f, j even, in column k.
        const auto pairSums = [&]<int j>() BIGINT_AVX512 {
            return _mm512_add_epi32(
                _mm512_add_epi32(limbsBelow<j>(rests[j], restsBelow[j]), limbsBelow<j + 1>(quotients[j], quotientsBelow[j])),
                _mm512_add_epi32(limbsBelow<j + 1>(rests[j + 1], restsBelow[j + 1]),
                                 limbsBelow<j + 2>(quotients[j + 1], quotientsBelow[j + 1])));
        };
        __m512i highs[factorLimbs / 2];
        __m512i lows[factorLimbs / 2];
        splitTwice(pairSums.template operator()<0>(), highs[0], lows[0]);
        __m512i limbSums;
        if constexpr (factorLimbs == 2) {
            limbSums = _mm512_add_epi32(lows[0], limbsBelow<1>(highs[0], highsBelow[0]));
        } else {
            splitTwice(pairSums.template operator()<2>(), highs[1], lows[1]);
            const __m512i sums = _mm512_add_epi32(
                _mm512_add_epi32(lows[0], lows[1]),
                _mm512_add_epi32(limbsBelow<1>(highs[0], highsBelow[0]), limbsBelow<1>(highs[1], highsBelow[1])));
            __m512i pairHighs;
            splitTwice(sums, pairHighs, limbSums);
            limbSums = _mm512_add_epi32(limbSums, limbsBelow<1>(pairHighs, pairHighsBelow));
            pairHighsBelow = pairHighs;
        }
        const __mmask16 over = _mm512_cmpgt_epu32_mask(limbSums, nines);
        limbSums = _mm512_mask_sub_epi32(limbSums, over, limbSums, bases);
        const __m512i excess = _mm512_maskz_mov_epi32(over, ones);
        limbSums = settle<false>(_mm512_add_epi32(limbSums, limbsBelow<1>(excess, excessBelow)), carries);
        if (const std::size_t live = total - start; live >= 16) {
            _mm512_storeu_si512(out + start, limbSums);
        } else {
            _mm512_mask_storeu_epi32(out + start, static_cast<__mmask16>((1u << live) - 1), limbSums);
        }
        for (std::size_t j = 0; j < factorLimbs; ++j) {
            quotientsBelow[j] = quotients[j];
            restsBelow[j] = rests[j];
        }
        for (std::size_t g = 0; g < factorLimbs / 2; ++g) {
            highsBelow[g] = highs[g];
        }
        excessBelow = excess;
    }
}

BIGINT_AVX512 void multiplyByFewLimbs(int* out, const int* a, std::size_t length, const int* factor,
                                      std::size_t factorLength) {
    if (factorLength == 2) {
        multiplyByLimbs<2>(out, a, length, factor, length + 2);
        return;
    }
    const int four[] = {factor[0], factor[1], factor[2], factorLength > 3 ? factor[3] : 0};
    multiplyByLimbs<4>(out, a, length, four, length + factorLength);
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
void multiplyByFewLimbs(int* out, const int* a, std::size_t length, const int* factor, std::size_t factorLength) {
    kernels::multiply(out, a, length, factor, factorLength);
}

#endif

}  // namespace bigint::kernels::avx512
