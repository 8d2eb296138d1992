// Division and remainder.
//
// Truncating division of magnitudes, u by v, in base B = 10^9; the signs are
// applied at the end (the quotient is negative when the operands' signs
// differ, the remainder takes the dividend's sign, and zero is non-negative).
//
// Short cases come first.  Values of up to four limbs that carry their
// magnitude in a note get here only to report a zero divisor: the header
// divides them with the machine's own instructions.  A divisor of up to four
// limbs (below 10^36 < 2^120) is long division by digits of 10^18, one
// 128-by-64-bit division a digit, whatever the dividend's length (see
// divideByWide); the header sends a dividend held on the heap with a note
// straight there.  So is a divisor of five to ten limbs (below 10^90 <
// 2^299), with the remainder in three to five words (see WordDivisor).  A
// dividend of smaller magnitude than the divisor gives quotient 0 and
// remainder u.  A divisor more than twice as long as the quotient needs
// gives the quotient from the top limbs of both, and the remainder as
// u - q v (see divideByTop): a long division would pass over the whole
// divisor for every digit of the quotient.  So does a somewhat shorter one
// when the quotient alone is asked for (see quotientByTop).
//
// Longer divisors use Knuth's algorithm D (The Art of Computer Programming,
// vol. 2, 4.3.1), which finds each quotient digit from an estimate that is
// never too small and at most two too large:
//
//  1. Normalise.  Multiply u and v by d = floor(B / (v[n-1] + 1)).  This does
//     not change the quotient, and it makes the top limb of v at least B/2,
//     which is what keeps the estimate below close.  (Knuth shifts by a power
//     of two; our base is not one, so we multiply.)  u gains a limb on top.
//     The operands are multiplied as they are read into pairs (step 2), and
//     the remainder's pairs are divided by d at the end.
//
//  2. Steps 3 and 4 run on pairs of limbs, digits of C = B^2 = 10^18, so
//     that one 64-by-64-bit product does the work of four limb products.  A
//     divisor of odd length gets a zero limb below it, and so does the
//     dividend (both times B, which keeps the quotient); the top pair of v is
//     then at least C/2.  Below, u, v and n count pairs.
//
//  3. For each quotient digit j, from the top down, the current remainder
//     window is u[j .. j+n], n+1 digits, and is less than C * v.
//     Estimate qhat = (u[j+n] * C + u[j+n-1]) / v[n-1] (one 128-by-64-bit
//     division; C - 1 when u[j+n] = v[n-1]), with remainder rhat.  While
//     qhat * v[n-2] > rhat * C + u[j+n-2], lower qhat by one and raise rhat
//     by v[n-1] (stopping once rhat >= C, when the test can no longer
//     succeed).  After this refinement qhat is the true quotient digit or
//     one too large.
//
//  4. Multiply and subtract: u[j .. j+n] -= qhat * v, each product below
//     C^2 split into two digits by multiplication with a reciprocal.  If the
//     result went negative, qhat was one too large: add v back once and
//     lower qhat.  This add-back is rare (about 2 / C of the steps on random
//     data).
//
//     For divisors of eight digits and more, steps 3 and 4 take the quotient
//     digits in pairs: the window u[j-1 .. j+n] of n+2 digits, below
//     C^2 * v, gives an estimate of two digits from its top four digits by
//     the top two of v, never too small and at most two too large, and one
//     pass of multiply and subtract takes both off (see dividePair).  A
//     quotient asked for alone with an odd number of digits comes from
//     U * C, one digit more, so that the digits go in pairs to the end, and
//     the last pair, whose lower digit is not wanted, is mostly its
//     estimate alone (see divideDigits).
//
//  5. The remaining u[0 .. n-1], back in limbs less the padded one, divided
//     by d is the remainder.
//
// Algorithm D costs about n * m digit products for an m-digit quotient,
// which is quadratic when both are long.  Long divisions use the recursive
// method of Burnikel and Ziegler ("Fast Recursive Division", 1998) instead,
// which turns most of the work into multiplications (Karatsuba's, once
// long).  It runs on the same digits as the loop, normalised as in step 1
// and padded as in step 2, so every divisor it uses is a top part of v with
// a top digit of at least C/2, and the operands are read into digits and
// back once, not at every block.  Below, U is a dividend and V a divisor of
// n digits, and "digit" is a digit of C.
//
//  R1. The basic step: U of n + m digits with m < n (a quotient shorter than
//      the divisor) and U < C^m * V, that is, the top n digits of U are below
//      V.  Split V = V1 * C^k + V0 with k = n - m, so that V1 is the top m
//      digits of V, and U = U1 * C^k + U0, so that U1 is the top 2m digits.
//      - If the top m digits of U are below V1, divide U1 by V1 (2m by m
//        digits: by R2, or R4 when short), giving qhat and R1 = U1 - qhat * V1.
//      - Otherwise they equal V1 (U < C^m * V allows no more); take
//        qhat = C^m - 1, for which R1 = U1 - qhat * V1 is the low m digits of
//        U1 plus V1.
//      Then U - qhat * V = R1 * C^k + U0 - qhat * V0: one multiplication of
//      m by k digits and a subtraction.  qhat is never too small (the true
//      quotient q has q * V1 * C^k <= q * V <= U, so q <= U1 / V1, and
//      q < C^m), and at most two too large: U >= qhat * V1 * C^k and
//      V < (V1 + 1) * C^k give U / V > qhat - qhat / (V1 + 1) > qhat - 2, as
//      qhat < C^m <= 2 * V1.
//      So while the difference is negative, lower qhat by one and add V.
//      With m = n/2 this is the 3n/2-by-n step of the paper.
//
//  R2. A balanced division, m = n (the paper's 2n-by-n step), is two basic
//      steps: the top m - m/2 quotient digits from the top n + m - m/2 digits
//      of U, then the low m/2 from that remainder over the low m/2 digits.
//      Each basic step is a balanced division at half the size (of U1 by
//      V1) plus one multiplication of half-size numbers.  Odd lengths split
//      unevenly, so the divisor is never padded to a length of any form.
//
//  R3. A long quotient, m > n, is found in blocks of at most n digits from
//      the top, the remainder of each block standing over the next n digits
//      of U (the schoolbook method, with a block of n quotient digits as the
//      digit).  The top block takes what is left over and is the short one.
//
//  R4. A block whose quotient or divisor is shorter than recursionThreshold
//      digits goes to the loop of steps 3 and 4, the base case.  Every block
//      leaves its remainder where its dividend was, in the low n digits with
//      zero digits above, as that loop does, so the remainder comes out as in
//      step 5.
//
//  R5. A quotient asked for without its remainder skips the work that only
//      the remainder needs.  The dividend gets one more digit, 0, at the
//      bottom, so that the quotient Q = floor(U * C / V) has one digit more
//      than floor(U / V), which is floor(Q / C).  The lowest block of each
//      step takes qhat from its basic step without the product qhat * V0
//      and the corrections (see approximateBlock), which gives Q + e for a
//      small known bound on e.  When the lowest digit is at least that
//      bound, no e can borrow from the digits above it, and they are the
//      quotient; otherwise they are the quotient or one above it, and their
//      product with V against U decides.  For 2n-by-n divisions that leaves
//      out about a fifth of the work; an exact quotient always takes the
//      product, as in GMP's division without remainder.
//
// With M(n) the cost of an n-by-n-digit multiplication, a balanced division
// costs D(n) = 2 D(n/2) + 2 M(n/2); with Karatsuba's M(n/2) = M(n) / 3 that
// sums to about 2 M(n).  The products qhat * V0 go to one scratch block of n
// digits shared by all levels, each of which uses it only after its
// recursive call has returned; those long enough for Karatsuba's method are
// made on limbs, in a second scratch block.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <algorithm>
#include <bit>
#include <iostream>
#include <type_traits>
#include <utility>

namespace bigint {

namespace {

using detail::divide128By64;
using kernels::base;
using kernels::baseSquared;
using kernels::uint128;

// Blocks whose quotient or divisor is shorter than this many digits go to
// the loop of algorithm D (step R4).  Measured by 2n-by-n divisions at 10 to
// 10000 limbs (bench/bigint_bench, BM_Div and BM_Mod, three alternating
// runs), the library built with thresholds of 8, 12 and 16 digits: 8 and 12
// level within the machine's noise at 100 and 1000 limbs, 16 1.3 times
// slower at 100 and 1.05-1.1 at 1000.  With the recursion on limbs the
// best had been 16 limbs, which is 8 digits.
constexpr std::size_t recursionThreshold = 12;

// Divisors of up to this many limbs, below 10^90 < 2^299, go by long
// division with the remainder in three to five words (see WordDivisor).
constexpr std::size_t wordDivisorLimbs = 10;

// An estimate of floor(p / C) for p < 2C^2 (C = 10^18), by multiplication:
// x = floor(p / 2^59) is below 2^62, and with reciprocal = floor(2^123 / C)
// the high word of x * reciprocal is at most floor(p / C) and above
// p / C - 1 - 0.576 - 2^-2 (the bits of p below 2^59 are worth less than
// 0.576 of C, and the reciprocal's rounding costs x / 2^64): floor(p / C) or
// one below it, so that p - estimate * C lies in [0, 2C).
constexpr std::uint64_t reciprocalOfBaseSquared = static_cast<std::uint64_t>((uint128{1} << 123) / baseSquared);

BIGINT_INLINE std::uint64_t estimateHighDigit(uint128 p) {
    const auto x = static_cast<std::uint64_t>(p >> 59);
    return static_cast<std::uint64_t>((uint128{x} * reciprocalOfBaseSquared) >> 64);
}

// The low word of (high * 2^64 + low) / 2^shift for 0 < shift < 64: one
// instruction where the machine has one (a 128-bit shift tests for shifts of
// 64 and more).
BIGINT_INLINE std::uint64_t shiftRightWords(std::uint64_t high, std::uint64_t low, unsigned shift) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("shrdq %%cl, %[high], %[low]" : [low] "+r"(low) : [high] "r"(high), "c"(shift) : "cc");
    return low;
#else
    return (low >> shift) | (high << (64 - shift));
#endif
}

// Long division by a divisor D below 2^120, one digit of C = 10^18 at a
// time with the remainder in 128 bits.  Each step divides N = R * C + u by D,
// where R < D is the remainder so far and u the next digit, so the quotient
// digit q is below C.  For D below 2^64, N < D * C fits in 128 bits with its
// high word below D, and one hardware division gives q.  Otherwise let
// t = bitlength(D) - 64 (1 to 56) and T = floor(D / 2^t), a 64-bit divisor
// with its top bit set, and estimate qhat = floor(floor(N / 2^t) / T), one
// hardware division.  As D >= T * 2^t, qhat >= q; and
// N / (T * 2^t) - N / D < N / (T * D) < C / T < 1/8, so qhat is q or q + 1.
// N - qhat * D then lies in (-D, D), below 2^120 in magnitude, so it is
// computed modulo 2^128 and its top bit says whether qhat was one too large.
// N is below D * C < 2^180, three words; N / 2^t is below D * C / 2^t <
// (T + 1) * C < 2^64 * T, so its high word is below T as the hardware
// division needs.
class WideDivisor {
public:
    BIGINT_INLINE explicit WideDivisor(uint128 divisor) : divisor_(divisor) {
        const auto high = static_cast<std::uint64_t>(divisor >> 64);
        shift_ = high == 0 ? 0 : 64 - static_cast<unsigned>(std::countl_zero(high));
        top_ = static_cast<std::uint64_t>(divisor >> shift_);
    }

    BIGINT_INLINE uint128 value() const { return divisor_; }
    // D below 2^64, for which steps take narrowStep, and wideStep otherwise.
    BIGINT_INLINE bool narrow() const { return shift_ == 0; }

    // The digit floor((rest * C + next) / D) for rest < D; rest becomes the
    // remainder.
    BIGINT_INLINE std::uint64_t narrowStep(uint128& rest, std::uint64_t next) const {
        const uint128 dividend = uint128{static_cast<std::uint64_t>(rest)} * baseSquared + next;
        std::uint64_t remainder;
        const std::uint64_t digit = divide128By64(static_cast<std::uint64_t>(dividend >> 64),
                                                  static_cast<std::uint64_t>(dividend), top_, remainder);
        rest = remainder;
        return digit;
    }
    BIGINT_INLINE std::uint64_t wideStep(uint128& rest, std::uint64_t next) const {
        // N = high * 2^64 + low, high = floor(N / 2^64) below 2^116.
        const uint128 lowPart = uint128{static_cast<std::uint64_t>(rest)} * baseSquared + next;
        const uint128 high = uint128{static_cast<std::uint64_t>(rest >> 64)} * baseSquared + (lowPart >> 64);
        const auto low = static_cast<std::uint64_t>(lowPart);
        // floor(N / 2^t) in two words.
        const auto highLow = static_cast<std::uint64_t>(high);
        const std::uint64_t scaledHigh = shiftRightWords(static_cast<std::uint64_t>(high >> 64), highLow, shift_);
        const std::uint64_t scaledLow = shiftRightWords(highLow, low, shift_);
        std::uint64_t ignored;
        std::uint64_t digit = divide128By64(scaledHigh, scaledLow, top_, ignored);
        uint128 difference = ((high << 64) | low) - uint128{digit} * divisor_;  // modulo 2^128
        if ((difference >> 127) != 0) {
            difference += divisor_;
            --digit;
        }
        rest = difference;
        return digit;
    }

    // Whether rest * C + next, for rest below 2^64, is below D; rest becomes
    // it if so.  So the top two digits can be taken (see longDivision).
    static constexpr std::size_t leadingDigits = 2;
    BIGINT_INLINE bool takes(uint128& rest, std::uint64_t next) const {
        const uint128 value = rest * baseSquared + next;
        if (value >= divisor_) {
            return false;
        }
        rest = value;
        return true;
    }

private:
    uint128 divisor_;
    std::uint64_t top_;  // T, or D below 2^64
    unsigned shift_;     // t, or 0 below 2^64
};

// A value in `count` words, the lowest first.
template <std::size_t count>
struct Words {
    std::uint64_t word[count];
};

// Long division as by WideDivisor for a divisor of five to ten limbs,
// 10^36 <= D < 10^90 < 2^299, held in W = 3, 4 or 5 words (see
// divideByWords), by the estimate of its wide steps: with
// t = bitlength(D) - 64 (56 to 235) and T = floor(D / 2^t),
// qhat = floor(floor(N / 2^t) / T) is q or q + 1 for the same reasons.
// N = R * C + u is below D * C, W + 1 words, of which floor(N / 2^t) <
// (T + 1) * C < 2^124 takes the two that start at bit t (t < 64 (W - 1),
// so they are there); N - qhat * D lies in (-D, D), below 2^(64 W - 1) in
// magnitude (D < 10^54 < 2^180, 10^72 < 2^240 and 10^90 < 2^299 for W = 3, 4
// and 5), and is computed modulo 2^(64 W).
// In place of algorithm D, its normalisation and its digits, and for
// divideLarge without the operands' views: a / b and a % b by divisors of
// five and six limbs took 0.51-0.66 of the time for dividends of 7 to 200
// limbs (1.4-2.1 times GMP's instead of 2.4-3.7), intSqrt at 16 and 24 limbs
// 0.76 and 0.87; by divisors of seven and eight limbs 0.63-0.94 for
// dividends of 9 to 200 limbs, but for 10 by 8 limbs (1.02-1.05; a harness,
// six pairs a shape, the best of seven rounds each); by divisors of nine
// and ten limbs, quotients 0.66-0.96 and remainders 0.68-0.92 for dividends
// of 11 to 100 limbs, level at 9 to 12 limbs, but 1.05 and 1.2 times at 13
// by 10 (two digits for algorithm D; a harness, four pairs a shape, the best
// of five rounds, two alternating runs).  Quotients of a limb or two of
// those that divideByTop can make go there (preferTop).
template <std::size_t W>
class WordDivisor {
public:
    using Rest = Words<W>;

    BIGINT_INLINE WordDivisor(const int* limbs, std::size_t length) : divisor_{} {
        for (std::size_t i = length; i-- > 0;) {
            std::uint64_t carry = static_cast<std::uint32_t>(limbs[i]);
            for (std::uint64_t& word : divisor_.word) {
                const uint128 product = uint128{word} * base + carry;
                word = static_cast<std::uint64_t>(product);
                carry = static_cast<std::uint64_t>(product >> 64);
            }
        }
        std::size_t top = W - 1;
        while (divisor_.word[top] == 0) {
            --top;
        }
        const std::size_t shift = 64 * top - static_cast<std::size_t>(std::countl_zero(divisor_.word[top]));
        wordShift_ = shift / 64;
        bitShift_ = static_cast<unsigned>(shift % 64);
        top_ = shiftRight(divisor_.word[wordShift_ + 1], divisor_.word[wordShift_]);
    }

    // As WideDivisor's, for any rest below D.  The top W digits are taken
    // when they are below D (below C^W, so in W words).
    static constexpr std::size_t leadingDigits = W;
    BIGINT_INLINE bool takes(Rest& rest, std::uint64_t next) const {
        std::uint64_t value[W + 1];
        timesBasePlus(rest, next, value);
        if (value[W] != 0 || !below(value)) {
            return false;
        }
        std::copy(value, value + W, rest.word);
        return true;
    }

    // The digit floor((rest * C + next) / D) for rest < D; rest becomes the
    // remainder.
    BIGINT_INLINE std::uint64_t step(Rest& rest, std::uint64_t next) const {
        std::uint64_t value[W + 1];
        timesBasePlus(rest, next, value);
        const std::uint64_t* window = value + wordShift_;
        std::uint64_t ignored;
        std::uint64_t digit =
            divide128By64(shiftRight(window[2], window[1]), shiftRight(window[1], window[0]), top_, ignored);
        // N - digit * D, modulo 2^(64 W).
        std::uint64_t carry = 0;
        std::uint64_t borrow = 0;
        for (std::size_t k = 0; k < W; ++k) {
            const uint128 product = uint128{digit} * divisor_.word[k] + carry;
            carry = static_cast<std::uint64_t>(product >> 64);
            const uint128 difference = uint128{value[k]} - static_cast<std::uint64_t>(product) - borrow;
            rest.word[k] = static_cast<std::uint64_t>(difference);
            borrow = static_cast<std::uint64_t>(difference >> 64) & 1;
        }
        if ((rest.word[W - 1] >> 63) != 0) {
            std::uint64_t overflow = 0;
            for (std::size_t k = 0; k < W; ++k) {
                const uint128 sum = uint128{rest.word[k]} + divisor_.word[k] + overflow;
                rest.word[k] = static_cast<std::uint64_t>(sum);
                overflow = static_cast<std::uint64_t>(sum >> 64);
            }
            --digit;
        }
        return digit;
    }

private:
    // rest * C + next in W + 1 words.
    BIGINT_INLINE static void timesBasePlus(const Rest& rest, std::uint64_t next, std::uint64_t (&value)[W + 1]) {
        std::uint64_t carry = next;
        for (std::size_t k = 0; k < W; ++k) {
            const uint128 product = uint128{rest.word[k]} * baseSquared + carry;
            value[k] = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
        value[W] = carry;
    }
    // Whether the low W words of value are below D.
    BIGINT_INLINE bool below(const std::uint64_t* value) const {
        for (std::size_t k = W; k-- > 0;) {
            if (value[k] != divisor_.word[k]) {
                return value[k] < divisor_.word[k];
            }
        }
        return false;
    }
    // The low word of (high * 2^64 + low) / 2^bitShift_.
    BIGINT_INLINE std::uint64_t shiftRight(std::uint64_t high, std::uint64_t low) const {
        return bitShift_ == 0 ? low : shiftRightWords(high, low, bitShift_);
    }

    Rest divisor_;
    std::uint64_t top_;      // T
    std::size_t wordShift_;  // t = 64 * wordShift_ + bitShift_
    unsigned bitShift_;
};

// pairs[0 .. count-1] = the digits of base C of factor times the limbs with
// `pad` (0 or 1) zero limbs below them; count is enough for the product.  A
// factor other than 1 scales the limbs first, where the vector kernels make
// the product, and the scaled limbs are read into pairs.  Against scaling
// the digits one by one (a chain of carries through a 128-bit product
// each): intSqrt at 100 and 1000 limbs 0.93-0.95 of the time, 2n-by-n
// divisions level (bench/bigint_bench, six alternating rounds).
void toPairs(std::uint64_t* pairs, std::size_t count, const int* limbs, std::size_t length, std::size_t pad,
             std::uint32_t factor) {
    std::size_t filled;
    if (factor != 1) {
        // The product has one limb more, whose top limb is 0 when count
        // leaves no room for it (a normalised divisor).
        kernels::Scratch<int, 512> scaled(pad + length + 1);
        int* scaledLimbs = scaled.data();
        std::fill(scaledLimbs, scaledLimbs + pad, 0);
        scaledLimbs[pad + length] = static_cast<int>(kernels::multiplyByWord(scaledLimbs + pad, limbs, length, factor));
        filled = kernels::toDigits(pairs, scaledLimbs, std::min(pad + length + 1, 2 * count));
    } else if (pad != 0) {
        pairs[0] = std::uint64_t{static_cast<std::uint32_t>(limbs[0])} * base;
        filled = 1 + kernels::toDigits(pairs + 1, limbs + 1, length - 1);
    } else {
        filled = kernels::toDigits(pairs, limbs, length);
    }
    std::fill(pairs + filled, pairs + count, 0);
}

// pairs[0 .. count-1] /= divisor, for a divisor below B that divides them.
void dividePairs(std::uint64_t* pairs, std::size_t count, std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t k = count; k-- > 0;) {
        const uint128 current = uint128{rest} * baseSquared + pairs[k];  // below B * C
        const auto high = static_cast<std::uint64_t>(current >> 64);
        pairs[k] = divide128By64(high, static_cast<std::uint64_t>(current), divisor, rest);
    }
}

// limbs[0 .. length-1] = the limbs of the digits of base C from limb `skip`
// (0 or 1) of the lowest digit on.
void fromPairs(int* limbs, std::size_t length, const std::uint64_t* pairs, std::size_t skip) {
    if (skip != 0) {
        limbs[0] = static_cast<int>(pairs[0] / base);
        kernels::toLimbs(limbs + 1, length - 1, pairs + 1);
    } else {
        kernels::toLimbs(limbs, length, pairs);
    }
}

// Digit sequences for the recursive method and the add-backs of algorithm D:
// a += b and a -= b in place over aLength >= bLength digits, returning the
// carry or borrow out of the top digit (past b's digits only the carry or
// borrow moves on, and it stops where it is absorbed); the order of two
// sequences of the same length.
std::uint64_t addDigits(std::uint64_t* a, std::size_t aLength, const std::uint64_t* b, std::size_t bLength) {
    std::uint64_t carry = 0;
    std::size_t i = 0;
    for (; i < bLength; ++i) {
        const std::uint64_t sum = a[i] + b[i] + carry;
        carry = sum >= baseSquared;
        a[i] = sum - (carry ? baseSquared : 0);
    }
    for (; carry != 0 && i < aLength; ++i) {
        carry = a[i] == baseSquared - 1;
        a[i] = carry ? 0 : a[i] + 1;
    }
    return carry;
}

std::uint64_t subtractDigits(std::uint64_t* a, std::size_t aLength, const std::uint64_t* b, std::size_t bLength) {
    std::uint64_t borrow = 0;
    std::size_t i = 0;
    for (; i < bLength; ++i) {
        const std::uint64_t subtrahend = b[i] + borrow;
        borrow = a[i] < subtrahend;
        a[i] = a[i] - subtrahend + (borrow ? baseSquared : 0);
    }
    for (; borrow != 0 && i < aLength; ++i) {
        borrow = a[i] == 0;
        a[i] = borrow ? baseSquared - 1 : a[i] - 1;
    }
    return borrow;
}

// One, as a sequence of one digit and of one limb: a quotient steps down by it.
constexpr std::uint64_t one = 1;
constexpr int limbOne = 1;

int compareDigits(const std::uint64_t* a, const std::uint64_t* b, std::size_t length) {
    for (std::size_t k = length; k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

// Steps 3 and 4 of algorithm D for one quotient digit: the window w holds
// n + 1 digits, below C * V.  Returns the digit and leaves the remainder in
// w[0 .. n-1], a zero digit above it.
BIGINT_INLINE std::uint64_t divideStep(std::uint64_t* window, const std::uint64_t* v, std::size_t n) {
    const std::uint64_t vTop = v[n - 1];
    const std::uint64_t top = window[n];
    const std::uint64_t next = window[n - 1];
    std::uint64_t qhat;
    std::uint64_t rhat;
    if (top >= vTop) {
        // Only equality is possible; the quotient digit is below C.
        qhat = baseSquared - 1;
        rhat = next + vTop;
    } else {
        const uint128 numerator = uint128{top} * baseSquared + next;
        qhat = divide128By64(static_cast<std::uint64_t>(numerator >> 64), static_cast<std::uint64_t>(numerator),
                             vTop, rhat);
    }
    if (n >= 2) {
        const std::uint64_t vNext = v[n - 2];
        while (rhat < baseSquared && uint128{qhat} * vNext > uint128{rhat} * baseSquared + window[n - 2]) {
            --qhat;
            rhat += vTop;
        }
    }

    // Multiply and subtract, each product split on its own, roughly: its
    // high digit h is the estimate above, and what it leaves below,
    // p - h * C in [0, 2C), is taken off the window's digit together
    // with the carry from the digit below.  That difference lies in
    // [-3C, C) (h <= C - 2, so the carry is at most C + 1) and takes
    // k = 0 to 3 times C to come into range, which adds k to the carry:
    // the chain from digit to digit is three comparisons and an add.
    // Against the product split exactly and a separate borrow: 31
    // instructions a digit instead of 37, and 2n-by-n divisions at 10
    // and 100 limbs 0.92 of the time (bench/bigint_bench, five rounds).
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint128 product = uint128{qhat} * v[i];
        const std::uint64_t high = estimateHighDigit(product);
        const std::uint64_t below = static_cast<std::uint64_t>(product) - high * baseSquared;
        const auto difference = static_cast<std::int64_t>(window[i] - below - carry);
        constexpr auto c = static_cast<std::int64_t>(baseSquared);
        const std::uint64_t k = std::uint64_t{difference < 0} + std::uint64_t{difference < -c} +
                                std::uint64_t{difference < -2 * c};
        window[i] = static_cast<std::uint64_t>(difference) + k * baseSquared;
        carry = high + k;
    }
    auto rest = static_cast<std::int64_t>(window[n] - carry);
    while (rest < 0) {
        // qhat was too large (once at most, as refined above): add v back.
        --qhat;
        std::uint64_t overflow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t sum = window[i] + v[i] + overflow;
            overflow = sum >= baseSquared;
            window[i] = sum - overflow * baseSquared;
        }
        rest += static_cast<std::int64_t>(overflow);
    }
    window[n] = static_cast<std::uint64_t>(rest);
    return qhat;
}

// The estimate of a pair of quotient digits below: floor(U1 / V1) for the
// window's top four digits U1 and the divisor's top two V1 (top).
struct DigitPair {
    std::uint64_t low;
    std::uint64_t high;
};
BIGINT_INLINE DigitPair estimatePair(const std::uint64_t* window, std::size_t n, const WideDivisor& top) {
    const uint128 head = uint128{window[n + 1]} * baseSquared + window[n];
    if (head >= top.value()) {
        return {baseSquared - 1, baseSquared - 1};  // U1 / V1 is C^2 or more
    }
    uint128 rest = head;
    const std::uint64_t high = top.wideStep(rest, window[n - 1]);  // the top of v is at least C^2 / 2
    return {top.wideStep(rest, window[n - 2]), high};
}

// Two quotient digits at once, for divisors of two digits or more: the
// window w holds n + 2 digits, below C^2 * V.  The pair is estimated as a
// whole and taken off in one pass, where one digit at a time would pass over
// the window twice:
//
//  - qhat = floor(U1 / V1), at most C^2 - 1, for the top four digits U1 of
//    the window and the top two V1 of V, by long division (`top` divides by
//    V1).  As in the basic step of the recursive method, qhat is never below
//    the true pair of digits Q and at most two above it, because V1 is at
//    least C^2 / 2.  On random operands about one estimate in four is one
//    too large and one in a hundred two, each costing a pass that adds V
//    back, a sum without products.  U1 / V1 reaches C^2 only when the
//    window's top two digits equal V1, after a remainder just below V.
//  - Multiply and subtract with the digits (h, l) of qhat: the product's
//    digit i is l * v[i] + h * v[i-1], below 2C^2, so that its split (as in
//    divideStep) leaves a high digit below 2C and a rest in [0, 2C), and the
//    difference d at digit i lies in (-(4C + 4), C).  k = floor((C - 1 - d)
//    / C), 0 to 5, times C brings it into range, and the carry stays below
//    2C + 5.  k comes from a division by the constant, a multiplication,
//    which takes fewer instructions than five comparisons.
//
// Inlined in both forms of divideDigits: called from them, it took every
// paired division 1.02-1.05 times as long.
BIGINT_INLINE void dividePair(std::uint64_t* window, const std::uint64_t* v, std::size_t n, const WideDivisor& top,
                              std::uint64_t* quotient) {
    const auto [low, high] = estimatePair(window, n, top);
    quotient[0] = low;
    quotient[1] = high;

    std::uint64_t carry = 0;
    const auto takeOff = [window, &carry](std::size_t i, uint128 product) {
        const std::uint64_t productHigh = estimateHighDigit(product);
        const std::uint64_t below = static_cast<std::uint64_t>(product) - productHigh * baseSquared;
        const std::uint64_t difference = window[i] - below - carry;  // modulo 2^64
        const std::uint64_t k = (baseSquared - 1 - difference) / baseSquared;
        window[i] = difference + k * baseSquared;
        carry = productHigh + k;
    };
    takeOff(0, uint128{low} * v[0]);
    for (std::size_t i = 1; i < n; ++i) {
        takeOff(i, uint128{low} * v[i] + uint128{high} * v[i - 1]);
    }
    takeOff(n, uint128{high} * v[n - 1]);
    auto rest = static_cast<std::int64_t>(window[n + 1] - carry);
    while (rest < 0) {
        // qhat was too large (twice at most): add v back.
        subtractDigits(quotient, 2, &one, 1);
        rest += static_cast<std::int64_t>(addDigits(window, n + 1, v, n));
    }
    window[n + 1] = static_cast<std::uint64_t>(rest);
}

// From this many divisor digits the quotient digits go in pairs.  Measured
// by 2n-by-n divisions, with pairs from 8 digits against none: a tenth fewer
// instructions at 100 limbs (callgrind), whose recursion ends in blocks of 6
// quotient digits by 12, and 0.93-0.97 of the time for a / b there, 0.93-0.94
// for a % b and 0.94-0.97 at 1000 limbs (bench/bigint_bench, three
// alternating rounds); 0.93 at 16 limbs and 0.90 at 32 in a harness of the
// same loop.  With pairs from 2 digits, a / b at 10 limbs (a divisor of 5)
// took 1.05-1.08 times as long: there the estimate of a pair waits longer
// than the pass it saves.
constexpr std::size_t pairedStepMinimum = 8;

// Steps 3 and 4 of algorithm D on digits: u holds U, n + m digits with
// U < C^m * V, and v holds V, n >= 1 digits with a top digit of at least
// C/2.  Writes the m quotient digits to q and leaves the remainder in
// u[0 .. n-1], zero digits above it.  The digits go in pairs from the top
// for divisors of pairedStepMinimum digits or more, and one at a time
// otherwise and for the last of an odd count.
//
// With lowestEstimated, for the quotient alone: u holds U * C, m is even
// and the divisor's digits go in pairs, and the top m - 1 digits written to
// q are floor(U / V), and the lowest is not wanted.  The lowest pair, the
// last digit of the quotient and the one not wanted, is its estimate alone
// when that lower digit is at least 2, as the estimate is at most two above
// the pair, and is made in full otherwise (as for an exact quotient, whose
// lower digit is 0); u is then left in no particular state.  It serves an
// odd number of quotient digits, where the division would end with a digit
// by itself, one more pass over the divisor and a hardware division before
// it: `a / b` of 28 by 20 limbs (five digits by ten) took 2075 instructions
// instead of 2425 (callgrind) and 0.89 of the time, 24 to 48 by 16 to 28
// limbs with an odd number of quotient digits 0.90-0.93, and other shapes
// the same (a harness of `r = a / b`, three alternating rounds, the best of
// each).
template <bool lowestEstimated = false>
void divideDigits(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n, std::uint64_t* q) {
    std::size_t j = m;
    if (n >= pairedStepMinimum) {
        const WideDivisor top(uint128{v[n - 1]} * baseSquared + v[n - 2]);
        for (; j >= 2; j -= 2) {
            if constexpr (lowestEstimated) {
                if (j == 2) {
                    if (const auto [low, high] = estimatePair(u, n, top); low >= 2) {
                        q[0] = low;
                        q[1] = high;
                        return;
                    }
                }
            }
            dividePair(u + j - 2, v, n, top, q + j - 2);
        }
    }
    while (j-- > 0) {
        q[j] = divideStep(u + j, v, n);
    }
}

void divideBlock(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n, std::uint64_t* q,
                 std::uint64_t* scratch, int* limbScratch);

// Step R1.  u holds U, n + m digits with m < n and U < C^m * V; v holds V, n
// digits with a top digit of at least C/2.  Writes the m quotient digits to
// q and leaves the remainder in u[0 .. n-1], zero digits above it.  scratch
// has room for n digits, and limbScratch for 4n limbs when n is above
// longProductDigits (for the multiplication of long digit sequences).
void divideShortQuotient(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n, std::uint64_t* q,
                         std::uint64_t* scratch, int* limbScratch) {
    const std::size_t k = n - m;
    std::uint64_t* uTop = u + n;      // the top m digits of U
    const std::uint64_t* v1 = v + k;  // V1, the top m digits of V
    if (compareDigits(uTop, v1, m) < 0) {
        // U1 = u[k .. n+m-1] by V1, which leaves R1 in u[k .. n-1].
        divideBlock(u + k, m, v1, m, q, scratch, limbScratch);
    } else {
        // qhat = C^m - 1: R1 = u[k .. n-1] + V1, which can carry into digit n.
        std::fill(q, q + m, baseSquared - 1);
        std::fill(uTop, uTop + m, 0);
        u[n] = addDigits(u + k, m, v1, m);
    }
    // u[0 .. n+m-1] is now R1 * C^k + U0; take qhat * V0 off it.
    kernels::multiplyDigits(scratch, q, m, v, k, limbScratch);
    std::uint64_t negative = subtractDigits(u, n + m, scratch, n);
    while (negative != 0) {
        subtractDigits(q, m, &one, 1);
        // The carry out of the top digit cancels the borrow once the
        // difference is back at zero or above.
        negative -= addDigits(u, n + m, v, n);
    }
}

// Steps R2 (m = n) and R3 (m > n) but for their lowest block: R2's top half
// of the quotient, or R3's short block on top and the blocks of n digits
// below it but the last.  Returns the number of quotient digits left, which
// the caller makes from u with the remainder these leave there.
std::size_t divideUpperBlocks(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n,
                              std::uint64_t* q, std::uint64_t* scratch, int* limbScratch) {
    const std::size_t low = m == n ? m / 2 : n;
    std::size_t position = m == n ? low : m - ((m - 1) % n + 1);
    divideBlock(u + position, m - position, v, n, q + position, scratch, limbScratch);
    while (position > low) {
        position -= n;
        divideBlock(u + position, n, v, n, q + position, scratch, limbScratch);
    }
    return low;
}

// u holds U, n + m digits with U < C^m * V; v holds V, n >= 1 digits with a
// top digit of at least C/2.  Writes the m quotient digits to q and leaves
// the remainder in u[0 .. n-1], zero digits above it.  scratch and
// limbScratch are as for divideShortQuotient.
void divideBlock(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n, std::uint64_t* q,
                 std::uint64_t* scratch, int* limbScratch) {
    if (m < recursionThreshold || n < recursionThreshold) {
        divideDigits(u, m, v, n, q);  // step R4
    } else if (m < n) {
        divideShortQuotient(u, m, v, n, q, scratch, limbScratch);
    } else {
        const std::size_t low = divideUpperBlocks(u, m, v, n, q, scratch, limbScratch);
        divideBlock(u, low, v, n, q, scratch, limbScratch);
    }
}

// The quotient of divideBlock alone, at most a few units above it: the
// basic steps (R1) that make the lowest quotient digits take qhat as it
// comes, without the product qhat * V0 that would correct it and leave the
// remainder, and the blocks above those exactly, as divideBlock makes them.
// u is left in no particular state.  Returns a bound on the error: each
// basic step taken so adds at most two to it (qhat is at most two too
// large), and one nests inside another only for a block of half the
// length, so the bound is small; it is 0 when the blocks left no such step,
// and then the quotient is exact.  Every value written is a quotient made
// exactly, or C^m - 1, so the m digits always hold it.
//
// A block whose quotient is shorter than its divisor takes the basic step at
// every length, also below the recursion's threshold, where its m quotient
// digits then come from the loop over the top m digits of V instead of all
// n: `a / b` of 2n by n limbs took 0.81-0.93 of the time at 24 to 44 limbs
// (4.00 times GMP's at 44 before, 3.34 after) and 0.94-0.99 at 48 to 200
// (a harness, six pairs a length, the best of seven rounds each).
std::uint64_t approximateBlock(std::uint64_t* u, std::size_t m, const std::uint64_t* v, std::size_t n,
                               std::uint64_t* q, std::uint64_t* scratch, int* limbScratch) {
    if (m < n) {
        const std::size_t k = n - m;
        if (compareDigits(u + n, v + k, m) < 0) {
            return 2 + approximateBlock(u + k, m, v + k, m, q, scratch, limbScratch);
        }
        std::fill(q, q + m, baseSquared - 1);
        return 2;
    }
    if (m < recursionThreshold || n < recursionThreshold) {
        divideDigits(u, m, v, n, q);
        return 0;
    }
    // Steps R2 and R3 with the lowest block approximated.
    const std::size_t low = divideUpperBlocks(u, m, v, n, q, scratch, limbScratch);
    return approximateBlock(u, low, v, n, q, scratch, limbScratch);
}

// Long division of a magnitude in normal form, the count limbs at u, by a
// divisor of up to ten limbs (see WideDivisor and WordDivisor), a digit
// of C = 10^18 at a time from the top, in place of algorithm D and its
// normalisation.  step(rest, next) makes a digit of the quotient;
// quotientDigit(j, digit) takes the quotient's digits j = (count + 1) / 2 - 1
// down to 0; the remainder is returned.  A top digit below the divisor is the
// first remainder, with quotient digit 0, as every digit is for a divisor of
// C and more, and so are the top two digits when they are below it (half
// the time for a 2n-by-n division of random values, n even): each step
// waits for the one before (a division of 8 by 4 limbs in three steps took
// 6.6 ns more than one of 6 by 3 in two), where the test is one product and
// a comparison.  a / b and a % b of 8 by 4 limbs took 0.77 and
// 0.82 of the time with the suite's operands, whose top four limbs are
// below the divisor, and 0.93 on average over 16 random pairs; 1.03 of it
// at 6 by 3 limbs when the test fails (a harness, the best of seven).
template <class Rest, class Divisor, class Step, class QuotientDigit>
BIGINT_INLINE Rest longDivision(const int* u, std::size_t count, const Divisor& divisor, Step step,
                                QuotientDigit quotientDigit) {
    const auto limb = [u](std::size_t k) { return std::uint64_t{static_cast<std::uint32_t>(u[k])}; };
    std::size_t j = (count - 1) / 2;
    const std::uint64_t top = count % 2 != 0 ? limb(count - 1) : limb(count - 1) * base + limb(count - 2);
    Rest rest{};
    if (divisor.takes(rest, top)) {
        quotientDigit(j, 0);
        for (std::size_t taken = 1;
             taken < Divisor::leadingDigits && j > 0 && divisor.takes(rest, limb(2 * j - 1) * base + limb(2 * j - 2));
             ++taken) {
            quotientDigit(--j, 0);
        }
    } else {
        quotientDigit(j, step(rest, top));
    }
    while (j-- > 0) {
        quotientDigit(j, step(rest, limb(2 * j + 1) * base + limb(2 * j)));
    }
    return rest;
}

template <class QuotientDigit>
BIGINT_INLINE uint128 divideByWide(const int* u, std::size_t count, const WideDivisor& divisor,
                                   QuotientDigit quotientDigit) {
    // One loop for each kind of step, so that the kind is not tested at every digit.
    if (divisor.narrow()) {
        return longDivision<uint128>(
            u, count, divisor, [&divisor](uint128& rest, std::uint64_t next) { return divisor.narrowStep(rest, next); },
            quotientDigit);
    }
    return longDivision<uint128>(
        u, count, divisor, [&divisor](uint128& rest, std::uint64_t next) { return divisor.wideStep(rest, next); },
        quotientDigit);
}

// The same with the quotient's (count + 1) / 2 digits written to q.
BIGINT_INLINE uint128 divideByWide(const int* u, std::size_t count, const WideDivisor& divisor, std::uint64_t* q) {
    return divideByWide(u, count, divisor, [q](std::size_t j, std::uint64_t digit) { q[j] = digit; });
}

// The two digits of a remainder of divideByWide.  It is below 10^36 = C^2,
// so its high digit comes from estimateHighDigit, one below at most: a
// multiplication where a hardware division would wait longer.
void splitRest(uint128 rest, std::uint64_t (&restDigits)[2]) {
    std::uint64_t high = estimateHighDigit(rest);
    std::uint64_t low = static_cast<std::uint64_t>(rest) - high * baseSquared;  // below 2C
    if (low >= baseSquared) {
        low -= baseSquared;
        ++high;
    }
    restDigits[0] = low;
    restDigits[1] = high;
}

// The W digits of a remainder below C^W in W words.  A value below C^k in k
// words has a top word below C^k / 2^(64 (k - 1)) < C, so one pass of
// divisions by C over the words below the top takes off the low digit and
// leaves the quotient, below C^(k - 1), in the k - 1 words below.  Unrolled
// whole: GCC kept the loops as loops, and the division of 10 by 5 limbs took
// 1.12 times as long.
template <std::size_t W>
void splitRest(Words<W> rest, std::uint64_t (&restDigits)[W]) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
    for (std::size_t k = 0; k < W; ++k) {
        std::uint64_t remainder = rest.word[W - 1 - k];
        for (std::size_t i = W - 1 - k; i-- > 0;) {
            rest.word[i] = divide128By64(remainder, rest.word[i], baseSquared, remainder);
        }
        restDigits[k] = remainder;
    }
}

// The magnitude u[0 .. count) divided by v[0 .. n), five to ten limbs,
// both in normal form, in W words: three up to six limbs (10^54 < 2^180),
// four up to eight (10^72 < 2^240), five above.  done(q, rest, W) gets the
// quotient's (count + 1) / 2 digits and, when `remainder`, the remainder's W
// digits (null otherwise: a / b of 10 by 5 to 16 by 8 limbs took 0.77-0.88
// of the time of splitting the remainder it does not need).
constexpr std::size_t quotientDigitsOnStack = 8;
template <class Done>
BIGINT_INLINE auto divideByWords(const int* u, std::size_t count, const int* v, std::size_t n, bool remainder,
                                 Done done) {
    const auto divide = [&](auto words) {
        constexpr std::size_t W = decltype(words)::value;
        const WordDivisor<W> divisor(v, n);
        kernels::Scratch<std::uint64_t, quotientDigitsOnStack> digits((count + 1) / 2);
        std::uint64_t* q = digits.data();
        const Words<W> rest = longDivision<Words<W>>(
            u, count, divisor, [&divisor](Words<W>& r, std::uint64_t next) { return divisor.step(r, next); },
            [q](std::size_t j, std::uint64_t digit) { q[j] = digit; });
        std::uint64_t restDigits[W];
        if (remainder) {
            splitRest<W>(rest, restDigits);
        }
        return done(static_cast<const std::uint64_t*>(q), remainder ? restDigits : nullptr, W);
    };
    if (n <= 6) {
        return divide(std::integral_constant<std::size_t, 3>{});
    }
    if (n <= 8) {
        return divide(std::integral_constant<std::size_t, 4>{});
    }
    return divide(std::integral_constant<std::size_t, 5>{});
}

void storeResult(InfInt& result, std::size_t length, bool negative) {
    result.limbs.resize(kernels::trimmedLength(result.limbs.data(), length));
    result.nonNegative = !negative || (result.limbs.size() == 1 && result.limbs[0] == 0);
}

// u - q * v into `remainder` (n limbs) for a quotient q of m limbs, unless q
// is too large: false then.  The product and the difference over u's limbs
// fit in uLength + 1 = n + m limbs.
bool remainderOf(const int* u, std::size_t uLength, const int* v, std::size_t n, const int* q, std::size_t m,
                 int* remainder) {
    const std::size_t qLength = kernels::trimmedLength(q, m);
    kernels::Scratch<int, 256> work(n + m);
    int* product = work.data();
    kernels::multiply(product, v, n, q, qLength);
    const std::size_t productLength = kernels::trimmedLength(product, n + qLength);
    if (productLength > uLength || kernels::subtract(product, u, uLength, product, productLength) != 0) {
        return false;
    }
    std::copy(product, product + n, remainder);
    return true;
}

// Whether divideByTop (below) can divide uLength by n limbs.
bool byTop(std::size_t uLength, std::size_t n) { return n >= 2 * (uLength - n + 3); }

// Whether a quotient alone goes there too, where byTop does not take it: its
// estimate, a division of 2m + 2 limbs by m + 2, is one by words (see
// WordDivisor) for a quotient of m <= 8 limbs, and for m >= 13 a division
// by a divisor much shorter than v.  Measured with `a / b` (a harness,
// three to five alternating rounds, the best of each, against algorithm D
// and the recursion): 0.66-0.93 of the time for m from 3 to 6 limbs and n
// from m + 4 to 2m + 3 (1.02 at 24 by 19), and for m from 13 to 21 with
// n >= 1.5 m 0.70-0.93, level past that; where n was m + 4 to m + 6 for m
// from 9 to 12 (the estimate as many digits as the division, and by
// algorithm D) it took 1.00-1.22 times as long, and 1.03-1.12 times for m
// from 14 to 16 by 18 to 22 limbs.  For m of 7 and 8, by words since
// divisors of nine and ten limbs are: 0.80-0.95 of the time from 18 by 12
// to 100 by 93 limbs (21 by 14 level).
bool quotientByTop(std::size_t uLength, std::size_t n) {
    const std::size_t m = uLength - n + 1;
    return (m + 2 <= wordDivisorLimbs && n >= m + 4) || (m >= 13 && 2 * n >= 3 * m);
}

// Whether such a division by five to ten limbs goes there in place of the
// long division by words: its quotients of a limb or two took 0.6-0.9 of the
// long division's time, and its remainders by seven and eight limbs 0.8-0.9,
// but by five and six 1.4 (a harness, six pairs a shape, the best of seven).
bool preferTop(std::size_t uLength, std::size_t n, bool quotientAlone) {
    return uLength >= n && byTop(uLength, n) && (quotientAlone || n > 6);
}

// u / v and u % v for a divisor more than twice as long as the quotient
// needs, from the top limbs of both.  Let m = uLength - n + 1 be the
// quotient's limbs and drop the low s limbs of u and v, so that t = m + 2
// limbs of v are kept: U = floor(u / B^s) and V = floor(v / B^s), with
// V >= B^(t-1).  The quotient q = floor(u / v) has q V B^s <= q v <= u, so
// q <= U / V; and U / V - u / v < (u / v) / V < B^m / B^(m+1) = 1 / B, as
// the dropped parts of v weigh less than 1 in V.  So Q = floor(B U / V), one
// division of 2m + 2 limbs by m + 2, lies between B q and B q + B: its limbs
// above the lowest are q, or q + 1 when the lowest is 0, which u - q v then
// decides (an exact quotient often gives such a Q).  Measured against the
// long division (a harness, InfInt against mpz_class): a / b for 1000 limbs
// by 999 took 1.30 times GMP's time instead of 94, 10000 by 9990 2.67
// instead of 706, 1000 by 900 3.64 instead of 12.6 and 100 by 98 2.69
// instead of 12.2; a % b 10000 by 9990 1.08 instead of 6.4, 1000 by 999
// 1.48 instead of 14.4 and 100 by 98 2.92 instead of 11.8.
void divideByTop(const int* u, std::size_t uLength, const int* v, std::size_t n, int* quotient, int* remainder) {
    const std::size_t m = uLength - n + 1;
    const std::size_t kept = m + 2;
    const std::size_t dropped = n - kept;
    const std::size_t topLength = uLength - dropped + 1;  // B U
    kernels::Scratch<int, 256> work(topLength + 2 * m + 1);
    int* top = work.data();
    int* estimate = top + topLength;  // m + 1 limbs
    int* q = quotient != nullptr ? quotient : estimate + m + 1;
    top[0] = 0;
    std::copy(u + dropped, u + uLength, top + 1);
    kernels::divide(top, topLength, v + dropped, kept, estimate, nullptr);
    std::copy(estimate + 1, estimate + m + 1, q);
    const bool inDoubt = estimate[0] == 0;
    if (!inDoubt && remainder == nullptr) {
        return;
    }
    kernels::Scratch<int, 256> rest(remainder != nullptr ? 0 : n);
    int* r = remainder != nullptr ? remainder : rest.data();
    if (!remainderOf(u, uLength, v, n, q, m, r)) {
        kernels::subtract(q, q, m, &limbOne, 1);
        remainderOf(u, uLength, v, n, q, m, r);
    }
}

}  // namespace

void kernels::divide(const int* u, std::size_t uLength, const int* v, std::size_t n, int* quotient, int* remainder) {
    if (n <= shortLimbs) {
        kernels::Scratch<std::uint64_t, shortLimbs> digits((uLength + 1) / 2);
        std::uint64_t* q = digits.data();
        std::uint64_t restDigits[2];
        splitRest(divideByWide(u, uLength, WideDivisor(kernels::shortValue(v, n)), q), restDigits);
        // The quotient is below B^(uLength - n + 1) and the remainder below
        // B^n: the limbs of the digits above those are 0.
        if (quotient != nullptr) {
            kernels::toLimbs(quotient, uLength - n + 1, q);
        }
        if (remainder != nullptr) {
            kernels::toLimbs(remainder, n, restDigits);
        }
        return;
    }
    if (n <= wordDivisorLimbs && !preferTop(uLength, n, remainder == nullptr)) {
        divideByWords(u, uLength, v, n, remainder != nullptr,
                      [&](const std::uint64_t* q, const std::uint64_t* restDigits, std::size_t) {
                          if (quotient != nullptr) {
                              kernels::toLimbs(quotient, uLength - n + 1, q);
                          }
                          if (remainder != nullptr) {
                              kernels::toLimbs(remainder, n, restDigits);
                          }
                      });
        return;
    }
    if (byTop(uLength, n) || (remainder == nullptr && quotientByTop(uLength, n))) {
        divideByTop(u, uLength, v, n, quotient, remainder);
        return;
    }
    // Steps 1 and 2: normalised by d while read into digits, with a zero
    // limb below both for a divisor of odd length; d * u takes at most one
    // limb more.
    const std::uint32_t d = base / (static_cast<std::uint32_t>(v[n - 1]) + 1);
    const std::size_t pad = n % 2;
    const std::size_t vDigits = (n + pad) / 2;
    const std::size_t uDigits = (uLength + 1 + pad + 1) / 2;
    const std::size_t m = uDigits - vDigits;  // quotient digits
    kernels::Scratch<std::uint64_t, 256> work(uDigits + 2 * vDigits + m + 2);
    std::uint64_t* uWork = work.data();
    std::uint64_t* vWork = uWork + uDigits + 1;
    std::uint64_t* scratch = vWork + vDigits;
    std::uint64_t* q = scratch + vDigits;
    toPairs(vWork, vDigits, v, n, pad, d);
    kernels::Scratch<int, 256> limbScratch(vDigits > longProductDigits ? 4 * vDigits : 0);
    if (remainder == nullptr && m >= recursionThreshold && vDigits >= recursionThreshold) {
        // The quotient alone, from U * C: Q' = floor(U * C / V) + e with
        // 0 <= e <= bound, whose digits above the lowest are floor(U / V)
        // when the lowest is at least the bound, and otherwise that or one
        // less, which their product with V against U decides (an exact
        // quotient asks whenever the bound is not 0).  Against the full
        // division: `a / b` of 2n by n limbs 0.84 of the time at 100 limbs,
        // 0.77-0.78 at 1000 and 0.80-0.82 at 10000 (bench/bigint_bench,
        // five alternating rounds); exact quotients 1.20-1.22 times as long
        // at 100 and 1000 limbs and level at 30 (a harness), where GMP's
        // take 1.3-1.6 times its time for others.
        uWork[0] = 0;
        toPairs(uWork + 1, uDigits, u, uLength, pad, d);
        const std::uint64_t bound = approximateBlock(uWork, m + 1, vWork, vDigits, q, scratch, limbScratch.data());
        const bool checked = q[0] < bound;
        q += 1;
        if (checked) {
            kernels::Scratch<std::uint64_t, 256> product(uDigits);
            kernels::Scratch<int, 256> productLimbs(4 * uDigits);
            kernels::multiplyDigits(product.data(), q, m, vWork, vDigits, productLimbs.data());
            toPairs(uWork, uDigits, u, uLength, pad, d);
            if (compareDigits(product.data(), uWork, uDigits) > 0) {
                subtractDigits(q, m, &one, 1);
            }
        }
        fromPairs(quotient, uLength - n + 1, q, 0);
        return;
    }
    if (remainder == nullptr && m % 2 != 0 && vDigits >= pairedStepMinimum) {
        // The quotient alone, of an odd number of digits, from U * C.
        uWork[0] = 0;
        toPairs(uWork + 1, uDigits, u, uLength, pad, d);
        divideDigits<true>(uWork, m + 1, vWork, vDigits, q);
        fromPairs(quotient, uLength - n + 1, q + 1, 0);
        return;
    }
    toPairs(uWork, uDigits, u, uLength, pad, d);
    divideBlock(uWork, m, vWork, vDigits, q, scratch, limbScratch.data());

    // Back to limbs: the quotient is below B^(uLength - n + 1), so the limbs
    // of its digits above those are 0; the remainder divided by d, less the
    // padded limb (step 5).
    if (quotient != nullptr) {
        fromPairs(quotient, uLength - n + 1, q, 0);
    }
    if (remainder != nullptr) {
        if (d != 1) {
            dividePairs(uWork, vDigits, d);
        }
        fromPairs(remainder, n, uWork, pad);
    }
}

InfInt InfInt::divideLarge(const InfInt& a, const InfInt& b, bool remainder) {
    if (Wide divisor; isFiveHeldInline(a) && b.magnitudeWide(divisor) && divisor != 0) {
        // As byDigits would for the same limbs on the heap.
        const int* u = std::as_const(a.limbs).data();
        return remainder ? remainderByWide(u, a.limbs.size(), divisor, a.isNegative())
                         : quotientByWide(u, a.limbs.size(), divisor, a.isNegative() != b.isNegative());
    }
    if (const std::size_t n = b.limbs.size(); n > shortLimbs && n <= wordDivisorLimbs &&
                                              !preferTop(a.limbs.size(), n, !remainder) && isNormal(a) && isNormal(b)) {
        // As kernels::divide would, without the operands' views and the
        // result's limbs made apart.
        const std::size_t count = a.limbs.size();
        const int* u = std::as_const(a.limbs).data();
        const int* v = std::as_const(b.limbs).data();
        if (kernels::compare(u, count, v, n) < 0) {
            return remainder ? a : InfInt();
        }
        return divideByWords(u, count, v, n, remainder,
                             [&](const std::uint64_t* q, const std::uint64_t* rest, std::size_t restDigits) {
                                 return remainder ? digitsValue(rest, restDigits, a.isNegative())
                                                  : digitsValue(q, (count + 1) / 2, a.isNegative() != b.isNegative());
                             });
    }
    const Operand u(a);
    const Operand v(b);
    InfInt result{Empty{}};
    if (v.isZero()) {
        std::cerr << "Division by zero!" << std::endl;
        result.setMagnitude32(0, false);
    } else if (kernels::compare(u.limbs, u.length, v.limbs, v.length) < 0) {
        if (remainder) {
            result.limbs.assign(u.limbs, u.length);
            result.nonNegative = !u.negative;
        } else {
            result.setMagnitude32(0, false);
        }
    } else {
        // The kernel writes every limb of the result.
        const std::size_t length = remainder ? v.length : u.length - v.length + 1;
        result.limbs.resizeForOverwrite(length);
        int* limbs = result.limbs.data();
        kernels::divide(u.limbs, u.length, v.limbs, v.length, remainder ? nullptr : limbs, remainder ? limbs : nullptr);
        storeResult(result, length, remainder ? u.negative : u.negative != v.negative);
    }
    result.noteMagnitude();
    return result;
}

InfInt InfInt::remainderLarge(const InfInt& a, const InfInt& b) {
    if (Wide divisor; byDigits(a, b, divisor)) {
        return remainderByWide(a.limbs.heapData(), a.limbs.size(), divisor, a.isNegative());
    }
    return divideLarge(a, b, true);
}

InfInt InfInt::quotientByWide(const int* u, std::size_t count, Wide divisor, bool negative) {
    const std::size_t digits = (count + 1) / 2;
    kernels::Scratch<std::uint64_t, shortLimbs> quotientDigits(digits);
    std::uint64_t* q = quotientDigits.data();
    divideByWide(u, count, WideDivisor(divisor), q);
    return digitsValue(q, digits, negative);
}

InfInt InfInt::digitsValue(const std::uint64_t* digits, std::size_t count, bool negative) {
    std::size_t length = count;
    while (length > 2 && digits[length - 1] == 0) {
        --length;
    }
    if (length <= 2) {
        InfInt value{Empty{}};
        value.setMagnitudeWide(Wide{length > 1 ? digits[1] : 0} * baseSquared + digits[0], negative);
        return value;
    }
    // At least C^2 = 10^36: five limbs or more, on a block of their own.
    const auto limbCount = static_cast<std::uint32_t>(2 * length - (digits[length - 1] < base ? 1 : 0));
    int* block = LimbVector::newBlock(limbCount);
    kernels::toLimbs(block, limbCount, digits);
    return wideOnBlock(block, limbCount, negative);
}

InfInt InfInt::remainderByWide(const int* u, std::size_t count, Wide divisor, bool negative) noexcept {
    const uint128 rest = divideByWide(u, count, WideDivisor(divisor), [](std::size_t, std::uint64_t) {});
    InfInt remainder{Empty{}};  // made after the loop, so that its first stores merge with the last
    remainder.setMagnitudeWide(rest, negative);
    return remainder;
}

}  // namespace bigint
