// Limb kernels: loops over magnitudes in base 10^9, least significant limb
// first, every limb in 0..limbMax.  Lengths are explicit; no kernel allocates
// except the Karatsuba multiplication and the division of long operands,
// which take scratch space of their own.
#pragma once

#include <bigint/InfInt.hpp>

#include <cstddef>
#include <cstdint>

// The vector kernels below are built where the compiler can target x86-64
// extensions function by function and the processor is asked at start-up.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BIGINT_X86_KERNELS 1
#else
#define BIGINT_X86_KERNELS 0
#endif

namespace bigint::detail {

// Scratch blocks of at least `minimum` ints, as allocateLimbBlock gives limb
// blocks (LimbBlocks.cpp), with a freed one kept per thread for the next
// request that fits.
int* allocateScratchBlock(std::size_t minimum);
void releaseScratchBlock(int* block) noexcept;

}  // namespace bigint::detail

namespace bigint::kernels {

// Scratch space of `count` elements for callers that write every element
// before they read it, so it is left uninitialised: inside the object for up
// to StackCount elements, in one heap block beyond, which comes from the
// scratch blocks of LimbBlocks.cpp (one freed block is kept per thread).
template <class T, std::size_t StackCount>
class Scratch {
    static_assert(sizeof(T) % sizeof(int) == 0 && alignof(T) <= 16, "blocks of ints, 16-byte aligned");

public:
    explicit Scratch(std::size_t count)
        : heap_(count > StackCount ? reinterpret_cast<T*>(detail::allocateScratchBlock(count * (sizeof(T) / sizeof(int))))
                                   : nullptr) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        if (heap_ != nullptr) {
            detail::releaseScratchBlock(reinterpret_cast<int*>(heap_));
        }
    }

    T* data() noexcept { return heap_ != nullptr ? heap_ : onStack_; }

private:
    T onStack_[StackCount];
    T* heap_;
};

inline constexpr std::uint32_t base = InfInt::limbBase;
// The base of the digits that the paired loops work on: two limbs each.
inline constexpr std::uint64_t baseSquared = std::uint64_t{base} * base;

using detail::uint128;

// The length of a magnitude once zero limbs at the top are dropped (at least 1).
inline std::size_t trimmedLength(const int* limbs, std::size_t length) {
    while (length > 1 && limbs[length - 1] == 0) {
        --length;
    }
    return length;
}

// -1, 0 or 1 as a is below, equal to or above b.  Both are trimmed, or both
// have the same length (zero limbs on top allowed).
int compare(const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// out = a + b, aLength >= bLength; out has room for aLength + 1 limbs and may
// be a or b, or else overlaps neither.  Returns the carry out of limb
// aLength - 1 (0 or 1), which the caller stores or not.
int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// out = a - b over aLength limbs, aLength >= bLength; out has room for
// aLength limbs and may be a or b, or else overlaps neither.  The result has
// aLength limbs, zero limbs on top included.  Returns the borrow out of limb
// aLength - 1: 0 when a >= b; 1 when a < b, and out then holds
// a - b + B^aLength.
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// The value of `length` limbs, at most four (below 10^36 < 2^120).
inline uint128 shortValue(const int* limbs, std::size_t length) {
    uint128 value = 0;
    for (std::size_t i = length; i-- > 0;) {
        value = value * base + static_cast<std::uint32_t>(limbs[i]);
    }
    return value;
}

// The digits of C of `length` limbs, two limbs each, with a zero high limb on
// top for an odd length; returns their count, (length + 1) / 2.
inline std::size_t toDigits(std::uint64_t* digits, const int* limbs, std::size_t length) {
    const std::size_t pairs = length / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        digits[i] = std::uint64_t{static_cast<std::uint32_t>(limbs[2 * i + 1])} * base +
                    static_cast<std::uint32_t>(limbs[2 * i]);
    }
    if (length % 2 != 0) {
        digits[pairs] = static_cast<std::uint32_t>(limbs[length - 1]);
    }
    return (length + 1) / 2;
}

// The first `length` limbs of the digits.
inline void toLimbs(int* limbs, std::size_t length, const std::uint64_t* digits) {
    for (std::size_t k = 0; k < length; k += 2) {
        const std::uint64_t high = digits[k / 2] / base;
        limbs[k] = static_cast<int>(digits[k / 2] - high * base);
        if (k + 1 < length) {
            limbs[k + 1] = static_cast<int>(high);
        }
    }
}

// digit * factor + carry as a digit of C, for digit < C and factor and carry
// at most 2^32; carry becomes the carry out, again at most 2^32.  The
// product P, below C * 2^32 < 2^92, splits into a quotient by C and a rest
// apart from the carry, so that in a loop only the addition of the carry
// chains from digit to digit; a division of P + carry would make every step
// wait for the one before.
//
// The quotient comes from the top 64 bits of P, x = floor(P / 2^28), and the
// reciprocal m = floor(2^93 / C) as e = floor(x * m / 2^65).  Both floors
// lose less than one unit, so P / C >= x * m / 2^65 > P / C - 1/2 - 2^-31:
// e is Q = floor(P / C), or Q - 1 when P / C - Q is below 1/2 + 2^-31.  So the
// rest P - e * C is below 1.5 * C + 1 (and exact in 64 bits), and with the
// carry, still below 2C: one test makes a digit of it and passes e, or
// e + 1, on as the carry.
BIGINT_INLINE std::uint64_t scaleDigit(std::uint64_t digit, std::uint64_t factor, std::uint64_t& carry) noexcept {
    constexpr std::uint64_t reciprocal = static_cast<std::uint64_t>((uint128{1} << 93) / baseSquared);
    const uint128 product = uint128{digit} * factor;
    const auto top = static_cast<std::uint64_t>(product >> 28);
    const auto quotient = static_cast<std::uint64_t>((uint128{top} * reciprocal) >> 65);
    std::uint64_t total = static_cast<std::uint64_t>(product) - quotient * baseSquared + carry;
    const bool over = total >= baseSquared;
    total -= over ? baseSquared : 0;
    carry = quotient + over;
    return total;
}

// out = a * factor for factor below 2^32; out may be a, or else overlaps it
// not at all.  Returns the carry out, which can exceed one limb.
std::uint64_t multiplyByWord(int* out, const int* a, std::size_t length, std::uint64_t factor);

// a = a / divisor for 0 < divisor < 2^32 in place; returns the remainder.
// Inline, so that a constant divisor becomes a multiplication.
BIGINT_INLINE std::uint32_t divideByWord(int* a, std::size_t length, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = length; i-- > 0;) {
        const std::uint64_t current = remainder * base + static_cast<std::uint32_t>(a[i]);
        const std::uint64_t digit = current / divisor;
        remainder = current - digit * divisor;
        a[i] = static_cast<int>(digit);
    }
    return static_cast<std::uint32_t>(remainder);
}

// out = a * b, with out of aLength + bLength limbs, not overlapping a or b;
// a and b the same limbs make a square, which costs less.
void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// The same by number-theoretic transforms (Transform.cpp), which multiply()
// takes for long operands: for at most longestTransform digits of C in both
// operands together.
inline constexpr std::size_t longestTransform = std::size_t{1} << 54;
void multiplyByTransform(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// The same on digits of C = 10^18 (pairs of limbs, each below C): out has
// aLength + bLength digits and overlaps neither operand.  When the longer
// operand has more than longProductDigits digits both go to the
// multiplication of limbs, converted in `workspace`, which then has room for
// 4 * (aLength + bLength) limbs; otherwise workspace is not used.
inline constexpr std::size_t longProductDigits = 48;
void multiplyDigits(std::uint64_t* out, const std::uint64_t* a, std::size_t aLength, const std::uint64_t* b,
                    std::size_t bLength, int* workspace);

// u / v and u % v for u of uLength limbs and v of n limbs with a top limb
// not 0, u >= v: writes uLength - n + 1 quotient limbs to `quotient`
// and n remainder limbs to `remainder`, zero limbs on top included, unless
// they are null; neither may overlap u or v.  Defined with the division.
void divide(const int* u, std::size_t uLength, const int* v, std::size_t n, int* quotient, int* remainder);

// The loops above in plain C++, which every machine runs: the dispatching
// versions use them for short operands and where the vector versions below
// are not available.  The sum and difference continue from limb `start`
// with the carry or borrow that comes into it, so that a vector loop can
// hand the longer operand's last limbs over.
namespace portable {
int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::size_t start = 0,
        unsigned carry = 0);
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::size_t start = 0,
             unsigned borrow = 0);
std::uint64_t multiplyByWord(int* out, const int* a, std::size_t length, std::uint64_t factor);
// multiply() without the AVX-512 products.
void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);

// The end of a vector sum (or difference, when `subtracting`) that has done
// the limbs below `start`: a's limbs from there on take the carry (borrow)
// in the portable loop.
template <bool subtracting>
int finishSum(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength, std::size_t start,
              unsigned carry) {
    if (start == aLength) {
        return static_cast<int>(carry);
    }
    return subtracting ? subtract(out, a, aLength, b, bLength, start, carry)
                       : add(out, a, aLength, b, bLength, start, carry);
}
}  // namespace portable

// The vector sums and differences end with a block that overlaps the one
// below when the length is not a multiple of theirs.  In place, the next
// operation on the same limbs then loads a block that two stores still in
// flight have written, which the processor cannot forward from them: the
// load waits until they reach the cache.  So in place a tail of up to this
// many limbs goes to the portable loop instead, which reads and writes it as
// the next operation's tail will again.  `a += b` took 0.76-0.89 of the
// time with tails of one and two limbs from 9 to 26 limbs, 0.80-0.99 with
// tails of three (to 43), and 0.88-0.97 from 49 to 67.  Tails of four sent
// there too came out at 0.88-1.07 of the time, and longer ones at up to
// 1.16 times with AVX2's blocks and 1.50 with AVX-512's (a harness of
// alternating `x += b` and `x += -b`, five alternating rounds, the best of
// each).
inline constexpr std::size_t inPlaceTailLimbs = 3;

// The same loops eight limbs at a time in the 256-bit registers of AVX2
// (Avx2Kernels.cpp); same contracts, with multiplyByLimb for factors below
// the base only.  available() tells whether this machine has AVX2; where it
// does not, the others are not to be called on x86-64, and elsewhere they are
// the portable loops.
namespace avx2 {
// Set while the library's static objects are constructed; false until then,
// which only means that anything computed earlier takes the portable loops.
extern const bool present;
inline bool available() noexcept { return present; }
int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor);
}  // namespace avx2

// The same in the 512-bit registers of AVX-512, sixteen limbs a step, and the
// product of two magnitudes (Avx512Kernels.cpp): out = a * b as for
// multiply, for b of at most maxShortLength limbs and a of any length.
// available() tells whether this machine has AVX-512 F, DQ and VL; as for
// avx2, these are not to be called on x86-64 where it does not, and elsewhere
// they are the portable loops and the general product.
namespace avx512 {
extern const bool present;
inline bool available() noexcept { return present; }
inline constexpr std::size_t maxShortLength = 16;
void multiply(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
std::uint32_t multiplyByLimb(int* out, const int* a, std::size_t length, std::uint32_t factor);
// out[0 .. length + factorLength) = a * factor, for a factor of two to four
// limbs and out apart from a.
void multiplyByFewLimbs(int* out, const int* a, std::size_t length, const int* factor, std::size_t factorLength);

// The product by transforms with the 52-bit products of AVX-512 IFMA
// (Avx512Transform.cpp), for at most longestTransform limbs in both operands
// together; transformAvailable() tells whether this machine has IFMA besides
// F, DQ and VL.
extern const bool transformPresent;
inline bool transformAvailable() noexcept { return transformPresent; }
inline constexpr std::size_t longestTransform = std::size_t{1} << 43;
void multiplyByTransform(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength);
}  // namespace avx512

}  // namespace bigint::kernels
