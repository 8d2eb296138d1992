// Counts heap allocations in the program's trial-division loop.
//
// Global operator new and delete are replaced by counting versions.  Two
// measurements:
//   1. the body of the loop in app/perfect.cpp, copied here unchanged except
//      that the progress line is formatted but not printed, run for 10 million
//      trial divisors around 10^9 (from 995,000,000, so both one-limb and
//      two-limb divisors are covered) against the program's own number;
//   2. isPerfect() itself, linked from the program, on the perfect numbers
//      8589869056 and 137438691328 (roots below 10^6, so nothing is printed),
//      counting everything the call does, setup included.
// Prints allocations per trial divisor for each; the target is 0.  Exits with
// status 1 when the loop allocates (or a verdict is wrong), so a script can
// notice.
#include "perfect.hpp"

#include <bigint/InfInt.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::uint64_t allocationCount = 0;
std::uint64_t releaseCount = 0;

void* countedAllocate(std::size_t size) {
    ++allocationCount;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* countedAllocate(std::size_t size, std::align_val_t alignment) {
    ++allocationCount;
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void countedRelease(void* block) noexcept {
    if (block != nullptr) {
        ++releaseCount;
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return countedAllocate(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return countedAllocate(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { countedRelease(block); }
void operator delete[](void* block) noexcept { countedRelease(block); }
void operator delete(void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete(void* block, std::align_val_t) noexcept { countedRelease(block); }
void operator delete[](void* block, std::align_val_t) noexcept { countedRelease(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { countedRelease(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { countedRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { countedRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { countedRelease(block); }

namespace {

struct LoopResult {
    std::uint64_t divisors;
    std::uint64_t allocations;
    std::size_t progressCharacters;
    InfInt divisorSum;
};

// The loop of isPerfect() for i in [first, first + count), as written there.
LoopResult runLoopBody(const InfInt& n, int first, int count) {
    InfInt divisorSum(1);
    InfInt i(first);
    const InfInt root = n.intSqrt();
    const InfInt end(first + count);
    std::size_t progressCharacters = 0;
    std::uint64_t divisors = 0;

    const std::uint64_t before = allocationCount;
    while (i < end) {
        if (!(i < root + InfInt(1))) {
            break;
        }
        if (i % InfInt(1000000) == InfInt(0)) {
            // The program prints i.toString() and root.toString() here.
            progressCharacters += i.toString().size() + root.toString().size();
        }
        if (n % i == InfInt(0)) {
            divisorSum += i;
            if (n / i != i) {
                divisorSum += n / i;
            }
        }
        i++;
        ++divisors;
    }
    return {divisors, allocationCount - before, progressCharacters, divisorSum};
}

void report(const char* what, std::uint64_t allocations, std::uint64_t divisors) {
    std::printf("%-52s %10llu allocations / %10llu trial divisors = %.6f per divisor\n", what,
                static_cast<unsigned long long>(allocations), static_cast<unsigned long long>(divisors),
                divisors == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(divisors));
}

}  // namespace

int main() {
    bool loopAllocates = false;
    bool wrongVerdict = false;

    {
        const InfInt n(std::string("2305843008139952128"));
        const int first = 995000000;
        const int count = 10000000;
        const LoopResult result = runLoopBody(n, first, count);
        report("loop body, n = 2305843008139952128, i from 995000000", result.allocations, result.divisors);
        // The range holds ten multiples of 10^6 (five of nine digits, five of
        // ten, each printed beside the ten-digit root) and no divisor of n, so
        // the progress text has 195 characters and the divisor sum stays 1.
        std::printf("  (progress text %zu characters, divisor sum %s)\n", result.progressCharacters,
                    result.divisorSum.toString().c_str());
        loopAllocates = loopAllocates || result.allocations != 0;
        wrongVerdict = result.divisors != static_cast<std::uint64_t>(count) || result.progressCharacters != 195 ||
                       result.divisorSum != InfInt(1);
    }

    for (const char* text : {"8589869056", "137438691328"}) {
        const InfInt n{std::string(text)};
        const InfInt root = n.intSqrt();
        // isPerfect tries every i from 2 to root.
        const std::uint64_t divisors = static_cast<std::uint64_t>(std::stoll(root.toString())) - 1;
        const std::uint64_t before = allocationCount;
        const bool perfect = isPerfect(n);
        const std::uint64_t allocations = allocationCount - before;
        const std::string label = std::string("isPerfect(") + text + ") = " + (perfect ? "1" : "0") + ", whole call";
        report(label.c_str(), allocations, divisors);
        // The argument is taken by value: copying a value of up to four limbs
        // does not allocate, so any count here comes from the loop.
        loopAllocates = loopAllocates || allocations != 0;
        wrongVerdict = wrongVerdict || !perfect;
    }

    std::printf("target 0 allocations per trial divisor: %s\n", loopAllocates ? "MISSED" : "met");
    std::printf("(whole run, setup and text included: %llu allocations, %llu releases)\n",
                static_cast<unsigned long long>(allocationCount), static_cast<unsigned long long>(releaseCount));
    if (wrongVerdict) {
        std::printf("wrong result: the loop did not do what the program does\n");
    }
    return loopAllocates || wrongVerdict ? 1 : 0;
}
