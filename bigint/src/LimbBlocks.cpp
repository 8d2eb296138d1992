// Heap blocks for limb sequences and for the kernels' scratch space, with one
// freed block of each kind kept per thread.
//
// A result that does not fit inline is built in a new block while the value
// it will replace still holds its own, which is released only when the
// result is moved in: `r = a * b` in a loop takes one block and gives one
// back at every step.  Keeping the block given back for the next request
// that fits turns that pair of calls to the allocator into two tests.
// Measured by callgrind (r = a op b in a loop): 116 to 122 fewer
// instructions an operation (of 355 to 1226 before) for a + b and a * int
// at four limbs, a * b at three and four, and a + b, a - b, a * int and
// a * b at ten; the operations that allocate nothing are unchanged.
//
// The scratch of a long product or division (Karatsuba's sums, the digits of
// the division) is taken and given back at every operation in the same way,
// in blocks of tens or hundreds of kilobytes.  Freed, such a block often
// lets the allocator hand memory back to the system and fault it in again
// at the next operation: products of 10000 limbs took 1.19 times as long
// that way as with the scratch kept (best of three runs of a harness).
//
// Every block starts with a header whose last int, just below the limbs,
// holds the capacity (limbBlockCapacity), so a block can be released by its
// address alone: the sequences' inline paths never need to keep their
// capacity at hand for it.  The header is four ints long, which keeps the
// limbs at the 16-byte alignment of the allocator's blocks.
#include <bigint/LimbVector.hpp>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace bigint::detail {

namespace {

constexpr std::size_t headerInts = 4;

void freeBlock(int* block) noexcept { ::operator delete(block - headerInts); }

// Limb blocks of up to this many limbs are kept, and scratch blocks of up to
// this many ints (the scratch of a product of two operands of some 50000
// limbs); longer ones go straight back to the allocator, so a thread holds on
// to at most one kilobyte and one megabyte here.
constexpr std::uint32_t keptLimbsLimit = 256;
constexpr std::uint32_t keptScratchLimit = 1u << 18;

// Under AddressSanitizer the limbs of the kept block are marked unusable
// until the block is handed out again, so that a read or write through a
// stale pointer is still reported as it would be for a freed block.
#if defined(__SANITIZE_ADDRESS__)
#define BIGINT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BIGINT_ASAN 1
#endif
#endif
#if defined(BIGINT_ASAN)
void markUnusable(int* block) noexcept { __asan_poison_memory_region(block, limbBlockCapacity(block) * sizeof(int)); }
void markUsable(int* block) noexcept { __asan_unpoison_memory_region(block, limbBlockCapacity(block) * sizeof(int)); }
#else
void markUnusable(int*) noexcept {}
void markUsable(int*) noexcept {}
#endif

// A kept block of this thread.  Trivially destructible, so that it stays
// usable while the thread's other objects are destroyed; the block in it is
// freed by the thread's Sweeper, which keeping a block sets up, and once
// that has run (`closed`) blocks are freed at once.
struct KeptBlock {
    int* block = nullptr;
    bool closed = false;
};
constinit thread_local KeptBlock keptLimbs;
constinit thread_local KeptBlock keptScratch;

void sweep(KeptBlock& kept) noexcept {
    if (kept.block != nullptr) {
        markUsable(kept.block);
        freeBlock(std::exchange(kept.block, nullptr));
    }
    kept.closed = true;
}

struct Sweeper {
    ~Sweeper() {
        sweep(keptLimbs);
        sweep(keptScratch);
    }
};

// Sets up this thread's Sweeper the first time (its destructor runs when
// the thread ends).
void armSweeper() { static thread_local Sweeper sweeper; }

// A block of at least `minimum` ints: the kept one if it is large enough.
// A capacity past 32 bits is recorded as 2^32 - 1, which is never kept.
int* takeBlock(KeptBlock& kept, std::size_t minimum) {
    if (kept.block != nullptr && limbBlockCapacity(kept.block) >= minimum) {
        markUsable(kept.block);
        return std::exchange(kept.block, nullptr);
    }
    if (minimum > SIZE_MAX / sizeof(int) - headerInts) {
        throw std::bad_alloc();  // a size past the address space, which new int[minimum] rejects too
    }
    auto* raw = static_cast<int*>(::operator new((minimum + headerInts) * sizeof(int)));
    int* block = raw + headerInts;
    block[-1] = static_cast<int>(static_cast<std::uint32_t>(std::min<std::size_t>(minimum, UINT32_MAX)));
    return block;
}

// Of the block given back and the one kept, the larger stays (up to the
// limit), so that a small block kept once does not turn away every later,
// larger one.
void giveBack(KeptBlock& kept, int* block, std::uint32_t limit) noexcept {
    if (kept.closed || limbBlockCapacity(block) > limit) {
        freeBlock(block);
        return;
    }
    if (kept.block != nullptr) {
        if (limbBlockCapacity(kept.block) >= limbBlockCapacity(block)) {
            freeBlock(block);
            return;
        }
        markUsable(kept.block);
        freeBlock(kept.block);
    }
    armSweeper();
    markUnusable(block);
    kept.block = block;
}

}  // namespace

int* allocateLimbBlock(std::uint32_t minimum) { return takeBlock(keptLimbs, minimum); }

void releaseLimbBlock(int* block) noexcept { giveBack(keptLimbs, block, keptLimbsLimit); }

int* allocateScratchBlock(std::size_t minimum) { return takeBlock(keptScratch, minimum); }

void releaseScratchBlock(int* block) noexcept { giveBack(keptScratch, block, keptScratchLimit); }

}  // namespace bigint::detail
