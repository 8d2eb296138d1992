// A growable sequence of 32-bit limbs with a small inline buffer.
//
// The first InlineCapacity limbs live inside the object itself, so short
// values are created, copied and destroyed without touching the heap; longer
// sequences move to a heap block that grows geometrically.  The interface is
// the part of std::vector<int> that the integer type and its users need.
//
// Storage never moves back inline once it has gone to the heap: capacity only
// grows, and "heap_ != nullptr" is the one test for where the limbs live.
// Heap blocks come from allocateLimbBlock below, which keeps one freed block
// per thread for the next allocation, and hold their capacity in a header, so
// the sequence keeps none of its own.
// Every operation that allocates does so before it changes anything, so a
// failed allocation (std::bad_alloc) leaves the sequence as it was.
//
// The owner may attach a note to the contents: one 64-bit word that it
// derives from the limbs (the integer type keeps the value of a short
// magnitude there, so that its fast paths need not rebuild it).  Copies,
// moves and swaps carry the note; every member that changes the limbs, or
// hands out a way to change them (data(), operator[], front(), back(), the
// iterators), drops it, so a note never outlives the limbs it was made for.
// Writing through a pointer or reference taken before the owner set a note
// is therefore not allowed: like any change of the owning value, setting a
// note invalidates them, as assignment does for std::vector.
//
// The inline limbs and the heap pointer are separate members, not a union,
// and the accessors limb(), inlineLimb() and setLimb() reach the inline limbs
// by index without ever forming a pointer to them.  With constant indices,
// which the integer type's inline fast paths use, that lets a compiler keep a
// short temporary entirely in registers; a pointer into the object, or two
// views of the same bytes, would pin it to memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

// For the inline paths of this container and of the integer type: always
// inlined, whatever the compiler's size limits, as a call would pass on the
// addresses of its operands and pin short values to memory (see above).
#if defined(__GNUC__)
#define BIGINT_INLINE [[gnu::always_inline]] inline
#else
#define BIGINT_INLINE inline
#endif

namespace bigint {

namespace detail {

// Heap blocks for limb sequences (LimbBlocks.cpp).  allocateLimbBlock returns
// a block of at least `minimum` limbs, or throws std::bad_alloc; the block
// may be larger, and keeps its capacity in a header just below its limbs,
// so releaseLimbBlock needs only its address.  As with malloc, no other
// pointer reaches a block just handed out; saying so lets the compiler know
// that writing into it changes nothing else.
#if defined(__GNUC__)
[[gnu::malloc, gnu::returns_nonnull]]
#endif
int* allocateLimbBlock(std::uint32_t minimum);
inline std::uint32_t limbBlockCapacity(const int* block) noexcept { return static_cast<std::uint32_t>(block[-1]); }
void releaseLimbBlock(int* block) noexcept;

}  // namespace detail

template <std::uint32_t InlineCapacity>
class BasicLimbVector {
    static_assert(InlineCapacity >= 1, "the inline buffer holds at least one limb");

public:
    using value_type = int;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = int&;
    using const_reference = const int&;
    using iterator = int*;
    using const_iterator = const int*;

    static constexpr std::uint32_t inlineCapacity = InlineCapacity;

    BIGINT_INLINE BasicLimbVector() noexcept = default;

    BasicLimbVector(std::initializer_list<int> init) { assign(init.begin(), init.size()); }
    BasicLimbVector(const std::vector<int>& source) { assign(source.data(), source.size()); }
    BasicLimbVector(size_type count, int value) { resize(count, value); }

    // Copies and moves are always inlined: a call would pass on the addresses
    // of both sides and pin them to memory (see the top of this file).
    BIGINT_INLINE BasicLimbVector(const BasicLimbVector& other) {
        if (other.isInline()) {
            copyInlineFrom(other);
        } else {
            heap_ = copyToNewBlock(other.heap_, other.size_);
            size_ = other.size_;
        }
        note_ = other.note_;
    }

    BIGINT_INLINE BasicLimbVector(BasicLimbVector&& other) noexcept { stealFrom(other); }

    BIGINT_INLINE ~BasicLimbVector() { releaseHeap(); }

    BasicLimbVector& operator=(const BasicLimbVector& other) {
        if (this != &other) {
            if (!other.isInline()) {
                // Limbs that would fill the inline buffer go to a block of
                // their own, as with the copy constructor: the note is copied
                // with them, and the integer type notes such limbs on the
                // heap but not inline (see its invariant).
                if (isInline() && other.size_ == InlineCapacity) {
                    heap_ = copyToNewBlock(other.heap_, other.size_);
                    size_ = other.size_;
                } else {
                    assign(other.heap_, other.size_);
                }
            } else if (isInline()) {
                copyInlineFrom(other);
            } else {
                // Room for the inline limbs is always there (see resizeShort).
                copyInlineLimbsTo(heap_, other, std::make_index_sequence<InlineCapacity>{});
                size_ = other.size_;
            }
            note_ = other.note_;
        }
        return *this;
    }

    BIGINT_INLINE BasicLimbVector& operator=(BasicLimbVector&& other) noexcept {
        if (this != &other) {
            releaseHeap();
            stealFrom(other);
        }
        return *this;
    }

    BasicLimbVector& operator=(std::initializer_list<int> init) {
        assign(init.begin(), init.size());
        return *this;
    }

    BasicLimbVector& operator=(const std::vector<int>& source) {
        assign(source.data(), source.size());
        return *this;
    }

    operator std::vector<int>() const { return std::vector<int>(begin(), end()); }

    // Element access.  operator[] is unchecked, as for std::vector.
    BIGINT_INLINE int* data() noexcept {
        dropNote();
        if (isInline()) [[likely]] {
            return inline_;
        }
        return heap_;
    }
    BIGINT_INLINE const int* data() const noexcept {
        if (isInline()) [[likely]] {
            return inline_;
        }
        return heap_;
    }
    int& operator[](size_type i) noexcept { return data()[i]; }
    const int& operator[](size_type i) const noexcept { return data()[i]; }
    int& front() noexcept { return data()[0]; }
    const int& front() const noexcept { return data()[0]; }
    int& back() noexcept { return data()[size_ - 1]; }
    const int& back() const noexcept { return data()[size_ - 1]; }

    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    // Capacity.
    BIGINT_INLINE size_type size() const noexcept { return size_; }
    BIGINT_INLINE bool empty() const noexcept { return size_ == 0; }
    BIGINT_INLINE size_type capacity() const noexcept { return isInline() ? InlineCapacity : heapCapacity(); }
    // capacity() for a sequence known to be on the heap: the block's header.
    BIGINT_INLINE size_type heapCapacity() const noexcept { return detail::limbBlockCapacity(heap_); }
    BIGINT_INLINE bool isInline() const noexcept { return heap_ == nullptr; }
    static constexpr size_type max_size() noexcept { return std::numeric_limits<std::uint32_t>::max(); }

    void reserve(size_type wanted) {
        if (wanted > capacity()) {
            reallocate(wanted);
        }
    }

    // Modifiers.
    void clear() noexcept {
        dropNote();
        size_ = 0;
    }

    void push_back(int value) {
        if (size_ == capacity()) {
            reallocate(grownCapacity(size_ + size_type{1}));
        }
        data()[size_++] = value;
    }

    // On an empty sequence this does nothing, rather than wrap the size.
    void pop_back() noexcept {
        dropNote();
        size_ -= size_ != 0;
    }

    void resize(size_type count) { resize(count, 0); }

    void resize(size_type count, int value) {
        dropNote();
        if (count > size_) {
            reserve(grownCapacity(count));
            std::fill(data() + size_, data() + count, value);
        }
        size_ = static_cast<std::uint32_t>(count);
    }

    // Like resize, but limbs added at the end are left unset: for callers
    // that write every one of them before anything reads it.
    void resizeForOverwrite(size_type count) {
        if (count > size_) {
            reserve(grownCapacity(count));
        }
        dropNote();
        size_ = static_cast<std::uint32_t>(count);
    }

    iterator insert(const_iterator position, int value) { return insert(position, size_type{1}, value); }

    iterator insert(const_iterator position, size_type count, int value) {
        const size_type index = static_cast<size_type>(position - begin());
        if (count == 0) {
            return begin() + index;
        }
        reserve(grownCapacity(size_ + count));
        int* base = data();
        std::memmove(base + index + count, base + index, (size_ - index) * sizeof(int));
        std::fill(base + index, base + index + count, value);
        size_ = static_cast<std::uint32_t>(size_ + count);
        return base + index;
    }

    iterator erase(const_iterator position) noexcept { return erase(position, position + 1); }

    iterator erase(const_iterator first, const_iterator last) noexcept {
        int* base = data();
        const size_type from = static_cast<size_type>(first - base);
        const size_type to = static_cast<size_type>(last - base);
        std::memmove(base + from, base + to, (size_ - to) * sizeof(int));
        size_ = static_cast<std::uint32_t>(size_ - (to - from));
        return base + from;
    }

    // A sequence that reads the storage of `owner` without owning it: the same
    // heap block, or a copy of the inline limbs.  It is only to be read, must
    // not outlive owner or any change to it, and ends with forget().
    BIGINT_INLINE static BasicLimbVector borrowing(const BasicLimbVector& owner) noexcept {
        return BasicLimbVector(owner, std::make_index_sequence<InlineCapacity>{});
    }
    // Drops a borrowed heap block without freeing it.
    BIGINT_INLINE void forget() noexcept {
        note_ = noNote;
        heap_ = nullptr;
        size_ = 0;
    }

    // Limb k, read or written without a pointer into the inline buffer (see
    // the top of this file); k below inlineCapacity, or below size().
    BIGINT_INLINE int limb(std::uint32_t k) const noexcept { return isInline() ? inline_[k] : heap_[k]; }
    BIGINT_INLINE void setLimb(std::uint32_t k, int value) noexcept {
        dropNote();
        if (isInline()) {
            inline_[k] = value;
        } else {
            heap_[k] = value;
        }
    }

    // setLimb() for limbs 0, 1, ... in turn, each stored on its own.  Left
    // to itself, a compiler may gather such limbs in a vector register and
    // store them at once, and the next operation on the value, which reads
    // them one by one, then waits for that store.
    template <class... Limb>
    BIGINT_INLINE void setLimbsApart(Limb... values) noexcept {
        std::uint32_t k = 0;
        ((k != 0 ? separateStores() : void(), setLimb(k++, values)), ...);
    }

    // data() for a sequence known to be inline, or known to be on the heap
    // (as every sequence longer than the inline buffer is): no test, and no
    // pointer to the inline limbs.
    BIGINT_INLINE int inlineLimb(std::uint32_t k) const noexcept { return inline_[k]; }
    BIGINT_INLINE const int* heapData() const noexcept { return heap_; }

    // Sets the size to at most inlineCapacity limbs without allocating: the
    // storage, inline or on the heap, always has room for inlineCapacity limbs.
    // The caller writes the limbs through the returned pointer, and may write
    // all inlineCapacity of them.
    BIGINT_INLINE int* resizeShort(std::uint32_t count) noexcept {
        size_ = count;
        return data();  // drops the note
    }
    // The same for callers that then write the limbs with setLimb(), or that
    // have written a heap block's limbs up to a count within its capacity.
    BIGINT_INLINE void setShortSize(std::uint32_t count) noexcept {
        dropNote();
        size_ = count;
    }

    // The note (see the top of this file): noNote when there is none.
    static constexpr std::uint64_t noNote = UINT64_MAX;
    BIGINT_INLINE std::uint64_t note() const noexcept { return note_; }
    BIGINT_INLINE bool hasNote() const noexcept { return note_ != noNote; }
    // Attaches a note to the current contents; noNote drops it.
    BIGINT_INLINE void setNote(std::uint64_t note) noexcept { note_ = note; }

    // For results made on the side: newBlock allocates a heap block with room
    // for at least count limbs (and the inline capacity, as every heap block
    // has); the caller writes the limbs, and adoptBlock makes the first count
    // of them the contents, in place of the current storage.  Allocated
    // before the owner is touched, a result is stored into it once.
    static int* newBlock(size_type count) {
        const size_type room = std::max(grownCapacity(count), size_type{InlineCapacity});
        return detail::allocateLimbBlock(static_cast<std::uint32_t>(room));
    }
    BIGINT_INLINE void adoptBlock(int* block, std::uint32_t count) noexcept {
        releaseHeap();
        heap_ = block;
        size_ = count;
        dropNote();
    }

    // Replaces the contents by count limbs read from source.  source may point
    // into this sequence only when no reallocation is needed.
    void assign(const int* source, size_type count) {
        reserve(count);
        dropNote();
        if (count != 0) {
            std::memmove(data(), source, count * sizeof(int));
        }
        size_ = static_cast<std::uint32_t>(count);
    }

    void swap(BasicLimbVector& other) noexcept {
        BasicLimbVector tmp(std::move(other));
        other = std::move(*this);
        *this = std::move(tmp);
    }

    friend bool operator==(const BasicLimbVector& a, const BasicLimbVector& b) noexcept {
        return sameLimbs(a.data(), a.size(), b.data(), b.size());
    }
    friend bool operator==(const BasicLimbVector& a, const std::vector<int>& b) noexcept {
        return sameLimbs(a.data(), a.size(), b.data(), b.size());
    }

private:
    static bool sameLimbs(const int* a, size_type an, const int* b, size_type bn) noexcept {
        return an == bn && (an == 0 || std::memcmp(a, b, an * sizeof(int)) == 0);
    }

    static size_type grownCapacity(size_type needed) {
        if (needed > max_size()) {
            throw std::length_error("bigint::LimbVector: too many limbs");
        }
        return needed;
    }

    BIGINT_INLINE void copyInlineFrom(const BasicLimbVector& other) noexcept {
        // The whole buffer, limb by limb and by constant indices (see the top
        // of this file).  Limb by limb, as the limbs were most likely just
        // written: a wider load over several separate narrow stores cannot
        // take its data from the store buffer and waits until they reach the
        // cache, which costs more than the whole copy.  The empty asm keeps
        // the compiler from merging the loads into one wide move, and the
        // barrier between the stores keeps it from gathering the limbs into a
        // vector register for one wide store, a chain of transfers that made
        // a move four times slower (bench/limb_vector_bench, BM_Move: 12 ns
        // against 3 ns at 1 to 4 limbs).
        copyInlineLimbs(other, std::make_index_sequence<InlineCapacity>{});
        size_ = other.size_;
    }

    // The borrowing copy: every field set once, the inline limbs by constant
    // indices.
    template <std::size_t... k>
    BIGINT_INLINE BasicLimbVector(const BasicLimbVector& owner, std::index_sequence<k...>) noexcept
        : inline_{opaqueLimb(owner.inline_[k])...},
          size_(owner.size_),
          heap_(owner.heap_),
          note_(owner.note_) {}

    template <std::size_t... k>
    BIGINT_INLINE void copyInlineLimbs(const BasicLimbVector& other, std::index_sequence<k...>) noexcept {
        ((inline_[k] = opaqueLimb(other.inline_[k]), separateStores()), ...);
    }
    BIGINT_INLINE static void separateStores() noexcept {
#if defined(__GNUC__)
        asm("" ::: "memory");
#endif
    }
    template <std::size_t... k>
    BIGINT_INLINE static void copyInlineLimbsTo(int* target, const BasicLimbVector& other, std::index_sequence<k...>) noexcept {
        ((target[k] = other.inline_[k]), ...);
    }
    BIGINT_INLINE static int opaqueLimb(int limb) noexcept {
#if defined(__GNUC__)
        asm("" : "+r"(limb));
#endif
        return limb;
    }

    // A new heap block with room for at least max(count, InlineCapacity)
    // limbs that holds the count limbs at source.  Static and returning by
    // value, so that a copy constructor that calls it never passes on the
    // address of the object it builds.
    static int* copyToNewBlock(const int* source, std::uint32_t count) {
        int* block = detail::allocateLimbBlock(std::max(count, InlineCapacity));
        std::memcpy(block, source, std::size_t{count} * sizeof(int));
        return block;
    }

    BIGINT_INLINE void stealFrom(BasicLimbVector& other) noexcept {
        note_ = other.note_;
        other.note_ = noNote;
        if (other.isInline()) {
            copyInlineFrom(other);
        } else {
            heap_ = other.heap_;
            size_ = other.size_;
            other.heap_ = nullptr;
        }
        other.size_ = 0;
    }

    BIGINT_INLINE void dropNote() noexcept { note_ = noNote; }

    // Frees the heap block, if any, and leaves the storage inline.
    BIGINT_INLINE void releaseHeap() noexcept {
        if (!isInline()) {
            detail::releaseLimbBlock(heap_);
            heap_ = nullptr;
        }
    }

    // Moves the limbs to a heap block of at least `wanted` limbs (doubling, so
    // that repeated push_back stays amortised constant).
    void reallocate(size_type wanted) {
        const size_type doubled = std::min<size_type>(capacity() * 2, max_size());
        int* block = newBlock(std::max(wanted, doubled));
        if (size_ != 0) {
            std::memcpy(block, data(), size_type{size_} * sizeof(int));
        }
        releaseHeap();
        heap_ = block;
    }

    // Every inline limb is initialised, also past the size, so that copies can
    // take the whole buffer without a test on the size.
    int inline_[InlineCapacity] = {};
    std::uint32_t size_ = 0;
    int* heap_ = nullptr;
    std::uint64_t note_ = noNote;
};

template <std::uint32_t N>
bool operator==(const std::vector<int>& a, const BasicLimbVector<N>& b) noexcept {
    return b == a;
}

// Five inline limbs keep every value below 10^45 off the heap and the vector
// at 40 bytes (an InfInt at 48): the heap block's header holds its capacity,
// so the fifth limb takes the room that a capacity field would.  The integer
// type's short paths work on four of them; a fifth holds the sums and
// products by an int of four-limb values that carry past them, which
// allocated before (`a + b` and `a * int` at 4 limbs: 109 and 79
// instructions a step instead of 206 and 178 by callgrind, 0.46-0.54 of the
// time; one to three limbs 0-7 instructions more, mostly 0.89-1.10 of the
// time, where single cells move by 10-30% with layout).  The container alone
// (bench/limb_vector_bench) copies one to four limbs in 1.10-1.14 times the
// time of capacity 4 and moves them in 1.13-1.23 times: one more limb each.
// Measured earlier, when a capacity field made every inline limb past four
// grow the vector (bench/limb_vector_bench: copy, move and push_back of 1 to
// 8 limbs, capacities 4, 6 and 8): at 1 to 4 limbs a copy with capacity 4
// took 0.69-0.88 of the time of 6 or 8.  Checked for
// the whole type with capacity 8, copies and moves taking limbs 4 to 7 only
// when the size needs them and the integer type's short paths still at four
// limbs (bench/bigint_bench, three alternating rounds): the results that no
// longer allocate took 0.72-0.79 of the time (a + b and a * int at 4 limbs,
// a * b at 3), but sums, products, quotients and comparisons at 1 to 3 limbs
// took 1.1 to 1.7 times as long (text, roots and ++ level), and a pass of the
// program's loop 1.17-1.19 (101 instructions instead of 93: the zeroed and
// tested limbs of its temporaries).
inline constexpr std::uint32_t inlineLimbCapacity = 5;

using LimbVector = BasicLimbVector<inlineLimbCapacity>;

}  // namespace bigint
