// Limb kernels shared by the additive, multiplicative and division code.
#include "Kernels.hpp"

namespace bigint::kernels {

int compare(const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    if (aLength != bLength) {
        return aLength < bLength ? -1 : 1;
    }
    for (std::size_t k = aLength; k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

int add(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    int carry = 0;
    std::size_t i = 0;
    for (; i < bLength; ++i) {
        int sum = a[i] + b[i] + carry;  // at most 2 * limbMax + 1: fits
        carry = sum >= InfInt::limbBase;
        out[i] = carry ? sum - InfInt::limbBase : sum;
    }
    for (; i < aLength; ++i) {
        int sum = a[i] + carry;
        carry = sum == InfInt::limbBase;
        out[i] = carry ? 0 : sum;
    }
    return carry;
}

int subtract(int* out, const int* a, std::size_t aLength, const int* b, std::size_t bLength) {
    int borrow = 0;
    std::size_t i = 0;
    for (; i < bLength; ++i) {
        int difference = a[i] - b[i] - borrow;
        borrow = difference < 0;
        out[i] = borrow ? difference + InfInt::limbBase : difference;
    }
    for (; i < aLength; ++i) {
        int difference = a[i] - borrow;
        borrow = difference < 0;
        out[i] = borrow ? InfInt::limbMax : difference;
    }
    return borrow;
}

// On pairs of limbs, digits of C = 10^18 (see scaleDigit).
std::uint64_t multiplyByWord(int* a, std::size_t length, std::uint64_t factor) {
    std::uint64_t carry = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        const std::uint64_t digit =
            std::uint64_t{static_cast<std::uint32_t>(a[i + 1])} * base + static_cast<std::uint32_t>(a[i]);
        const std::uint64_t total = scaleDigit(digit, factor, carry);
        const std::uint64_t high = total / base;
        a[i] = static_cast<int>(total - high * base);
        a[i + 1] = static_cast<int>(high);
    }
    if (i < length) {
        const std::uint64_t total = static_cast<std::uint32_t>(a[i]) * factor + carry;
        carry = total / base;
        a[i] = static_cast<int>(total - carry * base);
    }
    return carry;
}

std::uint32_t divideByWord(int* a, std::size_t length, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = length; i-- > 0;) {
        const std::uint64_t current = remainder * base + static_cast<std::uint32_t>(a[i]);
        const std::uint64_t digit = current / divisor;
        remainder = current - digit * divisor;
        a[i] = static_cast<int>(digit);
    }
    return static_cast<std::uint32_t>(remainder);
}

}  // namespace bigint::kernels
