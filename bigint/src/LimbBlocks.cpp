// Heap blocks for limb sequences, with one freed block kept per thread.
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
// Every block starts with a header whose last int, just below the limbs,
// holds the capacity (limbBlockCapacity), so a block can be released by its
// address alone: the sequences' inline paths never need to keep their
// capacity at hand for it.  The header is four ints long, which keeps the
// limbs at the 16-byte alignment of the allocator's blocks.
#include <bigint/LimbVector.hpp>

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

// Blocks of up to this many limbs are kept; longer ones go straight back to
// the allocator, so a thread holds on to at most one kilobyte here.
constexpr std::uint32_t keptCapacityLimit = 256;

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

// The kept block of this thread.  Trivially destructible, so that it stays
// usable while the thread's other objects are destroyed; the block in it is
// freed by the thread's Sweeper, which keeping a block sets up, and once
// that has run (`closed`) blocks are freed at once.
struct KeptBlock {
    int* block = nullptr;
    bool closed = false;
};
constinit thread_local KeptBlock kept;

struct Sweeper {
    ~Sweeper() {
        if (kept.block != nullptr) {
            markUsable(kept.block);
            freeBlock(std::exchange(kept.block, nullptr));
        }
        kept.closed = true;
    }
};

// Sets up this thread's Sweeper the first time (its destructor runs when
// the thread ends).
void armSweeper() { static thread_local Sweeper sweeper; }

}  // namespace

int* allocateLimbBlock(std::uint32_t minimum) {
    if (kept.block != nullptr && limbBlockCapacity(kept.block) >= minimum) {
        markUsable(kept.block);
        return std::exchange(kept.block, nullptr);
    }
    auto* raw = static_cast<int*>(::operator new((std::size_t{minimum} + headerInts) * sizeof(int)));
    int* block = raw + headerInts;
    block[-1] = static_cast<int>(minimum);
    return block;
}

// Of the block released and the one kept, the larger stays (up to the
// limit), so that a small block kept once does not turn away every later,
// larger one.
void releaseLimbBlock(int* block) noexcept {
    if (kept.closed || limbBlockCapacity(block) > keptCapacityLimit) {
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

}  // namespace bigint::detail
