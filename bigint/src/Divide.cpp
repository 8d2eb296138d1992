// Division and remainder.
//
// Truncating division of magnitudes, u by v, in base B = 10^9; the signs are
// applied at the end (the quotient is negative when the operands' signs
// differ, the remainder takes the dividend's sign, and zero is non-negative).
//
// Short cases come first.  Values that fit in 64 bits never get here: the
// header divides them with the machine's own instructions.  A dividend of
// smaller magnitude than the divisor gives quotient 0 and remainder u.  A
// one-limb divisor is short division: one 64-bit division per dividend limb,
// carrying the remainder down.
//
// Longer divisors use Knuth's algorithm D (The Art of Computer Programming,
// vol. 2, 4.3.1), which finds each quotient limb from an estimate that is
// never too small and at most two too large:
//
//  1. Normalise.  Multiply u and v by d = floor(B / (v[n-1] + 1)).  This does
//     not change the quotient, and it makes the top limb of v at least B/2,
//     which is what keeps the estimate below close.  (Knuth shifts by a power
//     of two; our base is not one, so we multiply.)  u gains a limb on top.
//
//  2. For each quotient position j, from the top down, the current remainder
//     window is u[j .. j+n], n+1 limbs, and is less than B * v.
//     Estimate qhat = (u[j+n] * B + u[j+n-1]) / v[n-1], with remainder rhat.
//     While qhat >= B, or qhat * v[n-2] > rhat * B + u[j+n-2], lower qhat by
//     one and raise rhat by v[n-1] (stopping once rhat >= B, when the test can
//     no longer succeed).  After this refinement qhat is the true quotient
//     limb or one too large.
//
//  3. Multiply and subtract: u[j .. j+n] -= qhat * v.  If the result went
//     negative, qhat was one too large: add v back once and lower qhat.
//     This add-back is rare (about 2 / B of the steps on random data).
//
//  4. The remaining u[0 .. n-1] divided by d is the remainder.
//
// All intermediate products are below B^2 = 10^18 and fit in 64 bits.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <iostream>
#include <vector>

namespace bigint {

namespace {

using kernels::base;

// Knuth's algorithm D.  u has uLength limbs, v has n >= 2 limbs with a
// non-zero top limb, and u >= v.  Writes uLength - n + 1 quotient limbs to
// `quotient` (if not null) and n remainder limbs to `remainder` (if not null).
void divideKnuth(const int* u, std::size_t uLength, const int* v, std::size_t n, int* quotient, int* remainder) {
    const std::uint32_t d = base / (static_cast<std::uint32_t>(v[n - 1]) + 1);
    // Short operands work on the stack, so that dividing small values never
    // touches the heap.
    constexpr std::size_t stackLimbs = 64;
    int onStack[stackLimbs];
    std::vector<int> onHeap;
    const std::size_t workLength = uLength + 1 + n;
    if (workLength > stackLimbs) {
        onHeap.resize(workLength);
    }
    int* nu = workLength > stackLimbs ? onHeap.data() : onStack;
    int* nv = nu + uLength + 1;
    std::copy(u, u + uLength, nu);
    std::copy(v, v + n, nv);
    nu[uLength] = static_cast<int>(kernels::multiplyByWord(nu, uLength, d));
    kernels::multiplyByWord(nv, n, d);

    const std::uint64_t vTop = static_cast<std::uint32_t>(nv[n - 1]);
    const std::uint64_t vNext = static_cast<std::uint32_t>(nv[n - 2]);
    for (std::size_t j = uLength - n + 1; j-- > 0;) {
        int* window = nu + j;
        const std::uint64_t numerator = std::uint64_t{static_cast<std::uint32_t>(window[n])} * base + static_cast<std::uint32_t>(window[n - 1]);
        std::uint64_t qhat = numerator / vTop;
        std::uint64_t rhat = numerator - qhat * vTop;
        while (qhat >= base || qhat * vNext > rhat * base + static_cast<std::uint32_t>(window[n - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat >= base) {
                break;
            }
        }

        // Multiply and subtract.  Each product is split on its own, so the
        // only chain from limb to limb is the borrow (0, 1 or 2) of a short
        // subtraction: the high part of product i is taken off limb i + 1
        // together with the low part of product i + 1.
        std::uint32_t high = 0;
        int borrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t product = qhat * static_cast<std::uint32_t>(nv[i]);
            const std::uint32_t productHigh = static_cast<std::uint32_t>(product / base);
            const int take = static_cast<int>(product - std::uint64_t{productHigh} * base + high);  // below 2 * base
            high = productHigh;
            int difference = window[i] - take - borrow;  // above -2 * base - 1
            borrow = (difference < 0) + (difference < -InfInt::limbBase);
            window[i] = difference + borrow * InfInt::limbBase;
        }
        const std::int64_t top = std::int64_t{window[n]} - high - borrow;
        if (top < 0) {
            --qhat;
            window[n] = static_cast<int>(top + kernels::add(window, window, n, nv, n));
        } else {
            window[n] = static_cast<int>(top);
        }
        if (quotient != nullptr) {
            quotient[j] = static_cast<int>(qhat);
        }
    }

    if (remainder != nullptr) {
        kernels::divideByWord(nu, n, d);
        std::copy(nu, nu + n, remainder);
    }
}

void storeResult(InfInt& result, std::size_t length, bool negative) {
    result.limbs.resize(kernels::trimmedLength(result.limbs.data(), length));
    result.nonNegative = !negative || (result.limbs.size() == 1 && result.limbs[0] == 0);
}

}  // namespace

void InfInt::divideLarge(const InfInt& a, const InfInt& b, InfInt* quotient, InfInt* remainder) {
    const Operand u(a);
    const Operand v(b);
    if (v.isZero()) {
        std::cerr << "Division by zero!" << std::endl;
        for (InfInt* result : {quotient, remainder}) {
            if (result != nullptr) {
                result->setMagnitude32(0, false);
            }
        }
        return;
    }
    const bool quotientNegative = u.negative != v.negative;
    if (kernels::compare(u.limbs, u.length, v.limbs, v.length) < 0) {
        if (quotient != nullptr) {
            quotient->setMagnitude32(0, false);
        }
        if (remainder != nullptr) {
            remainder->limbs.assign(u.limbs, u.length);
            remainder->nonNegative = !u.negative;
        }
        return;
    }

    if (v.length == 1) {
        InfInt digits{Empty{}};
        digits.limbs.assign(u.limbs, u.length);
        const std::uint32_t rest = kernels::divideByWord(digits.limbs.data(), u.length, static_cast<std::uint32_t>(v.limbs[0]));
        if (remainder != nullptr) {
            remainder->setMagnitude(rest, u.negative);
        }
        if (quotient != nullptr) {
            storeResult(digits, u.length, quotientNegative);
            *quotient = std::move(digits);
        }
        return;
    }

    const std::size_t quotientLength = u.length - v.length + 1;
    if (quotient != nullptr) {
        quotient->limbs.resize(quotientLength);
    }
    if (remainder != nullptr) {
        remainder->limbs.resize(v.length);
    }
    divideKnuth(u.limbs, u.length, v.limbs, v.length, quotient != nullptr ? quotient->limbs.data() : nullptr,
                remainder != nullptr ? remainder->limbs.data() : nullptr);
    if (quotient != nullptr) {
        storeResult(*quotient, quotientLength, quotientNegative);
    }
    if (remainder != nullptr) {
        storeResult(*remainder, v.length, u.negative);
    }
}

}  // namespace bigint
