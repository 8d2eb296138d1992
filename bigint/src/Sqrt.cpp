// Integer square root.
//
// Values of up to four limbs (below 10^36) use the floating-point root, made
// exact (see floorSqrtWide); the header does so for the values that carry
// their magnitude in a note.  Longer values use Zimmermann's recursive
// square root ("Karatsuba Square Root", 1999), which finds the root together
// with the remainder v - root^2.  For v of n >= 5 limbs, take
// k = floor((n - 1) / 4) and b = B^k, and write v = h * b^2 + a1 * b + a0
// with a1 and a0 below b; h has n - 2k >= 2k + 1 limbs, so h >= b^2.
//
//  1. Find s' and r' with h = s'^2 + r', 0 <= r' <= 2s', by recursion.
//     s' >= b, as h >= b^2.
//  2. Divide r' * b + a1 by 2s': quotient q, remainder u.
//  3. Then v = (s' * b + q)^2 + u * b + a0 - q^2, so s = s' * b + q with
//     r = u * b + a0 - q^2 is a root and remainder except that r may be
//     negative.
//  4. If r < 0, lower s by one and raise r by 2s + 1 (the new s).
//
// For the root alone, r >= 0 is plain whenever u >= q, as q <= b (below)
// gives u * b >= q * b >= q^2; then the outermost level makes no square.
// With u spread below 2s' >= 2b and q at most b, that is most of the time.
//
// Step 4 is needed at most once.  From step 2, q <= (2s' * b + b - 1) / 2s'
// < b + 1, so q <= b and q^2 <= b^2 < 2s' * b <= 2s, which makes
// r > -2s: (s - 1)^2 <= v.  And r <= (2s' - 1) * b + b - 1 < 2s + 1, so
// v < (s + 1)^2.  The division has a quotient of about k limbs and the
// squaring is of q, k limbs, so each level costs about a quarter of the
// work of a division of v by its root, plus the level below on half the
// limbs.  Values of five to eight limbs (below 10^72) take the steps with
// k = 1 in 128-bit words (see stepByLimb), which is where the recursion of
// every longer value ends, and values of nine to twelve limbs (below
// 10^108) the step with k = 2 in three-word values (see stepByPair).
//
// For the root alone of a long v, the outermost step can mostly do without
// u and step 4: take the root of v * B^2 instead, whose limbs above the
// lowest are floor(sqrt(v)) (the floor of floor(sqrt(v) * B) / B).  Found so
// before step 4 it is S or S + 1 for the floor root S of v * B^2, and S + 1
// has the same limbs above the lowest as S unless its lowest is 0; only then
// are u and step 4 needed.  The outermost division thus makes its quotient
// alone, with less work, and u, when needed, is r' * b + a1 - q * 2s'.
#include "Kernels.hpp"
#include "Operand.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iostream>

namespace bigint {

namespace {

using kernels::uint128;

// Writes a 64-bit value as limbs and returns how many (at least one).
std::size_t storeWord(int* out, std::uint64_t value) {
    std::size_t length = 0;
    do {
        out[length++] = static_cast<int>(value % kernels::base);
        value /= kernels::base;
    } while (value != 0);
    return length;
}

// The same for a value below 2^122: its high word is below C = 10^18, so one
// 128-by-64-bit division splits off its low two limbs.
std::size_t storeWide(int* out, uint128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high == 0) {
        return storeWord(out, static_cast<std::uint64_t>(value));
    }
    std::uint64_t low;
    const std::uint64_t top = detail::divide128By64(high, static_cast<std::uint64_t>(value), kernels::baseSquared, low);
    kernels::toLimbs(out, 2, &low);
    return 2 + storeWord(out + 2, top);  // top >= 1, as value >= 2^64 > C
}

// A root and its remainder: root^2 + rest is the value.
struct WideRoot {
    uint128 root;
    uint128 rest;
};

// Steps 2 to 4 of the method with b = B, in 128-bit words: the root and
// remainder of h * B^2 + a1 * B + a0 from those of h, a value of three to six
// limbs.  Then s' is below 10^27 and r' at most 2s', so r' * B + a1 and
// u * B + a0 are below 2^121, and s below 10^36.  2s' is below 2^64 when h
// has at most four limbs, and the quotient q <= B always fits a word, as the
// hardware division needs.
WideRoot stepByLimb(WideRoot high, std::uint32_t a1, std::uint32_t a0) {
    const uint128 dividend = high.rest * kernels::base + a1;
    const uint128 divisor = 2 * high.root;
    uint128 q;
    uint128 u;
    if ((divisor >> 64) == 0) {
        std::uint64_t rest;
        q = detail::divide128By64(static_cast<std::uint64_t>(dividend >> 64), static_cast<std::uint64_t>(dividend),
                                  static_cast<std::uint64_t>(divisor), rest);
        u = rest;
    } else {
        q = dividend / divisor;
        u = dividend - q * divisor;
    }
    const uint128 root = high.root * kernels::base + q;
    const uint128 low = u * kernels::base + a0;
    const uint128 square = q * q;
    if (low >= square) {
        return {root, low - square};
    }
    // r + 2(s - 1) + 1 with r = low - square.
    return {root - 1, low + 2 * root - 1 - square};
}

// Three-word values, least significant word first, for the step with
// b = C = B^2 below.
struct Triple {
    std::uint64_t low;
    std::uint64_t middle;
    std::uint64_t high;
};

// a * b + c for a below 2^128 and b, c words.
Triple multiplyAdd(uint128 a, std::uint64_t b, std::uint64_t c) {
    const uint128 lowPart = uint128{static_cast<std::uint64_t>(a)} * b + c;
    const uint128 highPart =
        uint128{static_cast<std::uint64_t>(a >> 64)} * b + static_cast<std::uint64_t>(lowPart >> 64);
    return {static_cast<std::uint64_t>(lowPart), static_cast<std::uint64_t>(highPart),
            static_cast<std::uint64_t>(highPart >> 64)};
}

// a += b and a -= b modulo 2^192; subtract returns whether it borrowed.
void add(Triple& a, const Triple& b) {
    const uint128 low = uint128{a.low} + b.low;
    const uint128 middle = uint128{a.middle} + b.middle + static_cast<std::uint64_t>(low >> 64);
    a = {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle),
         a.high + b.high + static_cast<std::uint64_t>(middle >> 64)};
}
bool subtract(Triple& a, const Triple& b) {
    const uint128 low = uint128{a.low} - b.low;
    const uint128 middle = uint128{a.middle} - b.middle - static_cast<std::uint64_t>(low >> 127);
    const uint128 high = uint128{a.high} - b.high - static_cast<std::uint64_t>(middle >> 127);
    a = {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle), static_cast<std::uint64_t>(high)};
    return (high >> 127) != 0;
}

Triple tripleOf(uint128 value) {
    return {static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64), 0};
}

// Writes a value below 2^182 as limbs and returns how many (at least one):
// one below C * 2^64 as storeWide does, and a larger one as its low two
// limbs, split off by two hardware divisions, under its quotient by C.
std::size_t storeTriple(int* out, const Triple& value) {
    if (value.high == 0 && value.middle < kernels::baseSquared) {
        return storeWide(out, (uint128{value.middle} << 64) | value.low);
    }
    std::uint64_t middleRest;
    const std::uint64_t quotientHigh =
        detail::divide128By64(value.high, value.middle, kernels::baseSquared, middleRest);
    std::uint64_t low;
    const std::uint64_t quotientLow = detail::divide128By64(middleRest, value.low, kernels::baseSquared, low);
    kernels::toLimbs(out, 2, &low);
    return 2 + storeWide(out + 2, (uint128{quotientHigh} << 64) | quotientLow);  // below 2^123
}

struct TripleRoot {
    Triple root;
    Triple rest;
};

// Steps 2 to 4 of the method with b = C in three-word values: the root and
// remainder of h * C^2 + a1 * C + a0 from those of h, a value of five to
// eight limbs.  s' is below 10^36 and r' at most 2s' < 2^121, so
// r' * C + a1 and u * C + a0 are below 2^181, and s below 10^54.  The
// quotient q <= C comes from the top word T of 2s' = T * 2^t + d, as in
// the long division by a wide divisor: the hardware division of
// floor((r' * C + a1) / 2^t), below 2^125, by T gives q or, when t > 0,
// q + 1 (the excess is below (q + 1) / T < 1), which the sign of u tells.
TripleRoot stepByPair(WideRoot high, std::uint64_t a1, std::uint64_t a0) {
    const Triple dividend = multiplyAdd(high.rest, kernels::baseSquared, a1);
    const uint128 divisor = 2 * high.root;
    const auto divisorHigh = static_cast<std::uint64_t>(divisor >> 64);
    const unsigned shift = divisorHigh == 0 ? 0 : 64 - static_cast<unsigned>(std::countl_zero(divisorHigh));
    const uint128 dividendLow = (uint128{dividend.middle} << 64) | dividend.low;
    const uint128 scaled =
        shift == 0 ? dividendLow : (uint128{dividend.high} << (128 - shift)) | (dividendLow >> shift);
    std::uint64_t ignored;
    std::uint64_t q =
        detail::divide128By64(static_cast<std::uint64_t>(scaled >> 64), static_cast<std::uint64_t>(scaled),
                              static_cast<std::uint64_t>(divisor >> shift), ignored);
    Triple u = dividend;
    if (subtract(u, multiplyAdd(divisor, q, 0))) {
        --q;
        add(u, tripleOf(divisor));
    }
    TripleRoot found{multiplyAdd(high.root, kernels::baseSquared, q),
                     multiplyAdd((uint128{u.middle} << 64) | u.low, kernels::baseSquared, a0)};
    if (subtract(found.rest, tripleOf(uint128{q} * q))) {
        // r + 2(s - 1) + 1, modulo 2^192 as r is.
        subtract(found.root, tripleOf(1));
        add(found.rest, found.root);
        add(found.rest, found.root);
        add(found.rest, tripleOf(1));
    }
    return found;
}

// Roots of values of this many limbs and more come from the root of
// v * B^2 (see the top).  Against the root of v (a harness, the best of five
// rounds, eight random values a length, on two CPUs): on average 0.96-0.99 of
// the time at 100 to 103 limbs, 0.90-0.98 at 128 to 280, 0.82-0.96 at 300 to
// 500, 0.88-0.91 at 3000 and 0.85-0.97 at 10000; a value with a top digit of 1
// took 1.02-1.05 times as long at 100 to 200 limbs, and values from 64 to 80
// limbs 0.97-1.00 on average but up to 1.08 so.  Perfect squares and the
// values just below them, which take the correction, 1.01-1.08 times as long
// at 300 to 10000 limbs.
constexpr std::size_t extendedRootLimbs = 100;

}  // namespace

// floor(sqrt(value)) for 0 < value < 10^36 (up to four limbs).  The double
// root r0 is within 2^8 of the true root s (53 bits of a root below 2^60),
// and one Newton step r1 = floor((r0 + floor(value / r0)) / 2) lands on
// floor(s) or one above it: the step never goes below floor(s), and above s
// by at most (r0 - s)^2 / (2 r0) < 1/2 before the floors.  The high word of
// value is below r0, so the quotient takes one 128-by-64 division.
std::uint64_t InfInt::floorSqrtWide(Wide value) noexcept {
    const std::uint64_t high = static_cast<std::uint64_t>(value >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(value);
    const double approximate = static_cast<double>(high) * 0x1p64 + static_cast<double>(low);
    const std::uint64_t start = static_cast<std::uint64_t>(std::sqrt(approximate));
    std::uint64_t rest;
    std::uint64_t root = (start + detail::divide128By64(high, low, start, rest)) / 2;
    if (uint128{root} * root > value) {
        --root;
    }
    return root;
}

// The root of v[0 .. n), n >= 1 limbs in normal form and not zero, into
// root, and unless rest is null the remainder v - root^2 into rest, as
// described at the top; both trimmed, their lengths in rootLength and
// *restLength.  root has room for (n + 1) / 2 + 1 limbs (the root found
// before step 4 can be one limb longer than the result) and rest for
// (n + 1) / 2 + 1.  With lazyCorrection (rest null), the outermost level
// makes u, and takes step 4, only when the root it finds ends in a limb of
// 0; otherwise the root may be one above the true one.  Below, s', r', q, u
// are as at the top, and the limbs of s' are written where they end up in
// the root, k limbs up.
void InfInt::sqrtMagnitude(const int* v, std::size_t n, int* root, std::size_t& rootLength, int* rest,
                           std::size_t* restLength, bool lazyCorrection) {
    if (n <= shortLimbs) {
        const Wide magnitude = kernels::shortValue(v, n);
        const std::uint64_t shortRoot = floorSqrtWide(magnitude);
        rootLength = storeWord(root, shortRoot);
        if (rest != nullptr) {
            // At most 2 * root < 2^61.
            *restLength = storeWord(rest, static_cast<std::uint64_t>(magnitude - Wide{shortRoot} * shortRoot));
        }
        return;
    }
    // Below 10^72, the steps with k = 1 in 128-bit words: one from the root
    // of the top three or four limbs for five and six limbs, two for seven
    // and eight.  Against the general steps (a harness, eight random values
    // a length, the best of five rounds): 0.54-0.71 of the time at five to
    // eight limbs, and 0.70-0.87 at 10 to 24 limbs and 0.98 at 64, whose
    // recursion ends here.
    const auto shortRoot = [](const int* limbs, std::size_t length) {
        const std::size_t topLength = length > 6 ? length - 4 : length - 2;
        const Wide top = kernels::shortValue(limbs + length - topLength, topLength);
        const std::uint64_t topRoot = floorSqrtWide(top);
        WideRoot found{topRoot, top - Wide{topRoot} * topRoot};
        if (length > 6) {
            found = stepByLimb(found, static_cast<std::uint32_t>(limbs[3]), static_cast<std::uint32_t>(limbs[2]));
        }
        return stepByLimb(found, static_cast<std::uint32_t>(limbs[1]), static_cast<std::uint32_t>(limbs[0]));
    };
    if (n <= 2 * shortLimbs) {
        const WideRoot found = shortRoot(v, n);
        rootLength = storeWide(root, found.root);
        if (rest != nullptr) {
            *restLength = storeWide(rest, found.rest);
        }
        return;
    }
    if (n <= 3 * shortLimbs) {
        // Below 10^108, the step with k = 2 in three-word values: 0.53-0.76
        // of the time of the general step at nine to twelve limbs, 0.74-0.82
        // at 16 and 20, whose recursion passes here (a harness, eight random
        // values a length, the best of five rounds).
        std::uint64_t low[2];  // a0 and a1
        kernels::toDigits(low, v, 4);
        const TripleRoot found = stepByPair(shortRoot(v + 4, n - 4), low[1], low[0]);
        rootLength = storeTriple(root, found.root);
        if (rest != nullptr) {
            *restLength = storeTriple(rest, found.rest);
        }
        return;
    }
    const std::size_t k = (n - 1) / 4;
    const std::size_t highLength = n - 2 * k;
    // Every temporary below has at most `part` limbs (r', the dividend, 2s',
    // q, u * b + a0, 2s + 1 and their sums), q^2 at most 2k + 2.
    const std::size_t part = k + (highLength + 1) / 2 + 3;
    const std::size_t scratchLimbs = 8 * part + 2 * k + 2;
    kernels::Scratch<int, 384> scratch(scratchLimbs);
    int* highRest = scratch.data();
    int* dividend = highRest + part;
    int* divisor = dividend + part;
    int* q = divisor + part;
    int* low = q + part;  // u * b + a0: u is written k limbs up
    int* square = low + part;
    int* spare = square + 2 * k + 2;  // two more parts

    // 1. s' and r' of the top limbs.
    int* highRoot = root + k;
    std::size_t highRootLength;
    std::size_t highRestLength;
    sqrtMagnitude(v + 2 * k, highLength, highRoot, highRootLength, highRest, &highRestLength);

    // 2. q and u from r' * b + a1 and 2s' (at least two limbs, as s' >= b).
    std::copy(v + k, v + 2 * k, dividend);
    std::copy(highRest, highRest + highRestLength, dividend + k);
    const std::size_t dividendLength = kernels::trimmedLength(dividend, k + highRestLength);
    std::size_t divisorLength = highRootLength;
    if (const std::uint64_t carry = kernels::multiplyByWord(divisor, highRoot, highRootLength, 2); carry != 0) {
        divisor[divisorLength++] = static_cast<int>(carry);
    }
    int* u = low + k;
    std::size_t qLength;
    std::size_t uLength = 0;
    const bool divides = kernels::compare(dividend, dividendLength, divisor, divisorLength) >= 0;
    if (!divides) {
        q[0] = 0;
        qLength = 1;
        std::copy(dividend, dividend + dividendLength, u);
        uLength = dividendLength;
    } else {
        kernels::divide(dividend, dividendLength, divisor, divisorLength, q, lazyCorrection ? nullptr : u);
        qLength = kernels::trimmedLength(q, dividendLength - divisorLength + 1);
        if (!lazyCorrection) {
            uLength = kernels::trimmedLength(u, divisorLength);
        }
    }

    // 3. s = s' * b + q; q <= b, and s' has more limbs than q.
    std::fill(root, root + k, 0);
    rootLength = k + highRootLength;
    if (kernels::add(root, root, rootLength, q, qLength) != 0) {
        root[rootLength++] = 1;
    }
    if (lazyCorrection && divides) {
        if (root[0] != 0) {
            return;
        }
        // u = r' * b + a1 - q * 2s', in the dividend's place (spare is free
        // without a rest).
        int* product = spare;
        kernels::multiply(product, q, qLength, divisor, divisorLength);
        kernels::subtract(dividend, dividend, dividendLength, product,
                          kernels::trimmedLength(product, qLength + divisorLength));
        uLength = kernels::trimmedLength(dividend, dividendLength);
        std::copy(dividend, dividend + uLength, u);
    }

    // 4. r = u * b + a0 - q^2, and the correction when it is negative.  For
    // the root alone, u >= q already shows r >= 0 (see the top).
    if (rest == nullptr && kernels::compare(u, uLength, q, qLength) >= 0) {
        return;
    }
    std::copy(v, v + k, low);
    const std::size_t lowLength = kernels::trimmedLength(low, k + uLength);
    std::size_t squareLength = 1;
    square[0] = 0;
    if (qLength > 1 || q[0] != 0) {
        kernels::multiply(square, q, qLength, q, qLength);
        squareLength = kernels::trimmedLength(square, 2 * qLength);
    }
    static constexpr int one = 1;
    const bool negative = kernels::compare(low, lowLength, square, squareLength) < 0;
    if (negative) {
        kernels::subtract(root, root, rootLength, &one, 1);
        rootLength = kernels::trimmedLength(root, rootLength);
    }
    if (rest == nullptr) {
        return;
    }
    if (!negative) {
        kernels::subtract(rest, low, lowLength, square, squareLength);
        *restLength = kernels::trimmedLength(rest, lowLength);
        return;
    }
    // r + 2s + 1 (s lowered) = low + 2s + 1 - q^2, which is below 2s + 1.
    int* twice = spare;
    std::size_t twiceLength = rootLength;
    if (const std::uint64_t carry = kernels::multiplyByWord(twice, root, rootLength, 2); carry != 0) {
        twice[twiceLength++] = static_cast<int>(carry);
    }
    if (kernels::add(twice, twice, twiceLength, &one, 1) != 0) {
        twice[twiceLength++] = 1;
    }
    int* sum = spare + part;
    const int* longer = lowLength >= twiceLength ? low : twice;
    const int* shorter = lowLength >= twiceLength ? twice : low;
    std::size_t sumLength = std::max(lowLength, twiceLength);
    sum[sumLength] = kernels::add(sum, longer, sumLength, shorter, std::min(lowLength, twiceLength));
    sumLength += static_cast<std::size_t>(sum[sumLength]);
    kernels::subtract(sum, sum, sumLength, square, squareLength);
    *restLength = kernels::trimmedLength(sum, sumLength);
    std::copy(sum, sum + *restLength, rest);
}

InfInt InfInt::sqrtLarge(const InfInt& value) {
    const Operand operand(value);
    if (operand.negative || operand.isZero()) {
        std::cerr << "intSqrt called for non-positive integer: " << value << std::endl;
        return InfInt(0);
    }
    const int* v = operand.limbs;
    const std::size_t n = operand.length;
    InfInt root{Empty{}};
    root.limbs.resizeForOverwrite((n + 1) / 2 + 1);  // every limb is written before it is read
    int* out = root.limbs.data();
    std::size_t rootLength;
    if (n < extendedRootLimbs) {
        sqrtMagnitude(v, n, out, rootLength, nullptr, nullptr);
    } else {
        // The root of v * B^2, whose limbs above the lowest are the root of
        // v (see the top).
        const std::size_t wideLength = n + 2;
        kernels::Scratch<int, 256> work(wideLength + (wideLength + 1) / 2 + 1);
        int* wide = work.data();
        int* wideRoot = wide + wideLength;
        wide[0] = 0;
        wide[1] = 0;
        std::copy(v, v + n, wide + 2);
        std::size_t wideRootLength;
        sqrtMagnitude(wide, wideLength, wideRoot, wideRootLength, nullptr, nullptr, true);
        rootLength = wideRootLength - 1;  // the root of v has more than one limb
        std::copy(wideRoot + 1, wideRoot + wideRootLength, out);
    }
    root.limbs.resize(rootLength);
    root.noteMagnitude();
    return root;
}

}  // namespace bigint
