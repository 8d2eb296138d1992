// bigint::LimbVector against std::vector<int> as the model.
#include <bigint/LimbVector.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bigint::LimbVector;

::testing::AssertionResult sameAsModel(const LimbVector& actual, const std::vector<int>& model) {
    const std::vector<int> converted = actual;
    if (!(actual == model) || !(model == actual) || converted != model || actual.size() != model.size() ||
        actual.empty() != model.empty() || std::vector<int>(actual.begin(), actual.end()) != model) {
        return ::testing::AssertionFailure() << "contents differ from the model of size " << model.size();
    }
    if (!model.empty() && (actual.front() != model.front() || actual.back() != model.back())) {
        return ::testing::AssertionFailure() << "front or back differs";
    }
    if (actual.capacity() < actual.size()) {
        return ::testing::AssertionFailure() << "capacity below size";
    }
    return ::testing::AssertionSuccess();
}

// A script of modifications applied to the vector and to the model alike;
// it crosses the inline capacity of 5 in both directions several times.
TEST(LimbVector, FollowsTheModelThroughEveryModifier) {
    static_assert(LimbVector::inlineCapacity < 6, "the first step pushes past the inline limbs");
    struct Step {
        const char* name;
        std::function<void(LimbVector&)> onVector;
        std::function<void(std::vector<int>&)> onModel;
    };
    auto both = [](const char* name, auto operation) {
        return Step{name, operation, operation};
    };
    const Step steps[] = {
        both("push 6 limbs", [](auto& v) { for (int i = 1; i <= 6; ++i) v.push_back(i * 11); }),
        both("pop 3", [](auto& v) { for (int i = 0; i < 3 && !v.empty(); ++i) v.pop_back(); }),
        both("insert at front", [](auto& v) { v.insert(v.begin(), 999999999); }),
        both("insert at back", [](auto& v) { v.insert(v.end(), -7); }),
        both("insert 6 in the middle", [](auto& v) { v.insert(v.begin() + v.size() / 2, 6, 42); }),
        both("insert none", [](auto& v) { v.insert(v.begin(), 0, 5); }),
        both("erase front", [](auto& v) { if (!v.empty()) v.erase(v.begin()); }),
        both("erase back", [](auto& v) { if (!v.empty()) v.erase(v.end() - 1); }),
        both("erase a range", [](auto& v) { if (v.size() >= 3) v.erase(v.begin() + 1, v.begin() + 3); }),
        both("resize to 2", [](auto& v) { v.resize(2); }),
        both("resize to 9 fills 0", [](auto& v) { v.resize(9); }),
        both("resize to 12 with 8", [](auto& v) { v.resize(12, 8); }),
        both("write through []", [](auto& v) { for (std::size_t i = 0; i < v.size(); ++i) v[i] += static_cast<int>(i); }),
        both("write front and back", [](auto& v) { v.front() = 1; v.back() = 2; }),
        both("clear", [](auto& v) { v.clear(); }),
        both("resize to 3 after clear fills 0", [](auto& v) { v.resize(3); }),
        both("push after clear", [](auto& v) { v.push_back(3); }),
        both("assign an initializer list", [](auto& v) { v = {1, 2, 3, 4, 5, 6, 7}; }),
        both("assign a short vector", [](auto& v) { v = std::vector<int>{9, 8}; }),
        both("assign a long vector", [](auto& v) { v = std::vector<int>(50, -1); }),
        both("erase all", [](auto& v) { v.erase(v.begin(), v.end()); }),
    };
    const std::vector<int> starts[] = {{}, {1, 2, 3}, {1, 2, 3, 4}, {5, 4, 3, 2, 1, 0, -1, -2, -3, -4}};
    for (const std::vector<int>& start : starts) {
        LimbVector vector(start);
        std::vector<int> model = start;
        ASSERT_TRUE(sameAsModel(vector, model));
        for (const Step& step : steps) {
            step.onVector(vector);
            step.onModel(model);
            ASSERT_TRUE(sameAsModel(vector, model)) << step.name << ", start size " << start.size();
        }
        // reserve keeps the contents and provides the room.
        vector = start;
        vector.reserve(100);
        EXPECT_GE(vector.capacity(), 100u);
        EXPECT_FALSE(vector.isInline());
        EXPECT_TRUE(sameAsModel(vector, start));
    }
}

TEST(LimbVector, CopiesMovesAndComparisons) {
    const std::vector<int> contents[] = {{}, {7}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, std::vector<int>(37, 999999999)};
    for (const std::vector<int>& source : contents) {
        EXPECT_TRUE(sameAsModel(LimbVector(source.size(), 5), std::vector<int>(source.size(), 5)));
        for (const std::vector<int>& target : contents) {
            const std::string what = std::to_string(source.size()) + " onto " + std::to_string(target.size());
            const LimbVector original(source);

            // Deep copies: changing the copy leaves the source alone.
            LimbVector constructed(original);
            LimbVector assigned(target);
            assigned = original;
            EXPECT_TRUE(sameAsModel(constructed, source)) << what;
            EXPECT_TRUE(sameAsModel(assigned, source)) << what;
            EXPECT_TRUE(constructed == assigned) << what;
            constructed.push_back(1);
            assigned.insert(assigned.begin(), 2);
            assigned[0] = -3;
            EXPECT_TRUE(sameAsModel(original, source)) << what;
            EXPECT_FALSE(constructed == original) << what;
            EXPECT_EQ(LimbVector(target) == original, target == source) << what;

            // Moves: the destination takes the contents, the source is empty and usable.
            LimbVector from(original);
            LimbVector moved(std::move(from));
            EXPECT_TRUE(sameAsModel(moved, source)) << what;
            EXPECT_TRUE(sameAsModel(from, {})) << what;
            from.push_back(4);
            EXPECT_TRUE(sameAsModel(from, {4})) << what;
            LimbVector moveAssigned(target);
            moveAssigned = std::move(moved);
            EXPECT_TRUE(sameAsModel(moveAssigned, source)) << what;
            moved = target;
            EXPECT_TRUE(sameAsModel(moved, target)) << what;

            LimbVector left(source);
            LimbVector right(target);
            left.swap(right);
            EXPECT_TRUE(sameAsModel(left, target)) << what;
            EXPECT_TRUE(sameAsModel(right, source)) << what;
        }

        // Self-assignment keeps the contents.
        LimbVector self(source);
        LimbVector& alias = self;
        self = alias;
        EXPECT_TRUE(sameAsModel(self, source));
        self = std::move(alias);
        EXPECT_TRUE(sameAsModel(self, source));
    }
    EXPECT_TRUE(sameAsModel(LimbVector{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(LimbVector({1, 2, 3}) == LimbVector({1, 2, 4}));
    EXPECT_FALSE(LimbVector({1, 2, 3}) == std::vector<int>({1, 2}));
}

}  // namespace

TEST(LimbVector, ResizeForOverwriteKeepsTheLimbsBelowTheOldSize) {
    // Across the inline capacity, so that the kept limbs move to the heap.
    LimbVector limbs{1, 2, 3};
    limbs.resizeForOverwrite(40);
    ASSERT_EQ(limbs.size(), 40u);
    EXPECT_EQ(limbs[0], 1);
    EXPECT_EQ(limbs[1], 2);
    EXPECT_EQ(limbs[2], 3);
    limbs.resizeForOverwrite(2);
    EXPECT_EQ(limbs, (std::vector<int>{1, 2}));
}

// A block made on the side replaces the storage, inline or on the heap (whose
// block is released: LeakSanitizer checks), with the limbs written into it;
// even a block for one limb has room for the inline limbs, as resizeShort
// relies on.
TEST(LimbVector, AdoptedBlocksBecomeTheContents) {
    for (const std::size_t before : {2, 40}) {
        LimbVector limbs(before, 9);
        limbs.setNote(7);
        for (const std::size_t count : {1, 3, 12}) {
            int* block = LimbVector::newBlock(count);
            for (std::size_t i = 0; i < count; ++i) {
                block[i] = static_cast<int>(i) + 1;
            }
            limbs.adoptBlock(block, static_cast<std::uint32_t>(count));
            std::vector<int> model(count);
            std::iota(model.begin(), model.end(), 1);
            EXPECT_TRUE(sameAsModel(limbs, model)) << before << " then " << count;
            EXPECT_FALSE(limbs.isInline());
            EXPECT_FALSE(limbs.hasNote());
            EXPECT_GE(limbs.capacity(), std::max<std::size_t>(count, LimbVector::inlineCapacity));
        }
    }
    EXPECT_THROW(LimbVector::newBlock(LimbVector::max_size() + 1), std::length_error);
}

// The note belongs to the contents it was set for: copies, moves and swaps
// carry it, and every member that changes the limbs or hands out a way to
// change them drops it, whether or not a limb then changes.
TEST(LimbVector, NoteFollowsTheContents) {
    constexpr std::uint64_t note = 42;
    const std::pair<const char*, std::function<void(LimbVector&)>> accesses[] = {
        {"operator[]", [](LimbVector& v) { v[0] = 7; }},
        {"data", [](LimbVector& v) { v.data()[1] = 7; }},
        {"front", [](LimbVector& v) { v.front() = 7; }},
        {"back", [](LimbVector& v) { v.back() = 7; }},
        {"begin", [](LimbVector& v) { *v.begin() = 7; }},
        {"end", [](LimbVector& v) { v.end()[-1] = 7; }},
        {"push_back", [](LimbVector& v) { v.push_back(7); }},
        {"pop_back", [](LimbVector& v) { v.pop_back(); }},
        {"resize", [](LimbVector& v) { v.resize(1); }},
        {"resize with a value", [](LimbVector& v) { v.resize(6, 7); }},
        {"resizeForOverwrite", [](LimbVector& v) { v.resizeForOverwrite(2); }},
        {"insert", [](LimbVector& v) { v.insert(v.cbegin(), 7); }},
        {"erase", [](LimbVector& v) { v.erase(v.cbegin()); }},
        {"clear", [](LimbVector& v) { v.clear(); }},
        {"assign", [](LimbVector& v) { const int limbs[] = {7, 8}; v.assign(limbs, 2); }},
        {"initializer list", [](LimbVector& v) { v = {7}; }},
        {"std::vector", [](LimbVector& v) { v = std::vector<int>{7}; }},
        {"setLimb", [](LimbVector& v) { v.setLimb(0, 7); }},
        {"setLimbsApart", [](LimbVector& v) { v.setLimbsApart(7, 8); }},
        {"setShortSize", [](LimbVector& v) { v.setShortSize(1); }},
        {"resizeShort", [](LimbVector& v) { v.resizeShort(1)[0] = 7; }},
    };
    for (const auto& [name, access] : accesses) {
        for (LimbVector vector : {LimbVector{1, 2}, LimbVector{1, 2, 3, 4, 5}}) {
            vector.setNote(note);
            ASSERT_TRUE(vector.hasNote());
            access(vector);
            EXPECT_FALSE(vector.hasNote()) << name << " at " << vector.size() << " limbs";
        }
    }

    for (const LimbVector& contents : {LimbVector{1, 2}, LimbVector{1, 2, 3, 4, 5}}) {
        LimbVector original(contents);
        original.setNote(note);
        const LimbVector constant(original);
        EXPECT_EQ(constant.note(), note);  // const reads keep it
        EXPECT_EQ(constant[0], 1);
        EXPECT_EQ(constant.note(), note);
        LimbVector assigned{9};
        assigned = constant;
        EXPECT_EQ(assigned.note(), note);
        LimbVector moved(std::move(assigned));
        EXPECT_EQ(moved.note(), note);
        EXPECT_FALSE(assigned.hasNote()) << "an emptied source keeps no note";
        LimbVector moveAssigned{9};
        moveAssigned = std::move(moved);
        EXPECT_EQ(moveAssigned.note(), note);
        EXPECT_FALSE(moved.hasNote());
        LimbVector other{5};
        other.swap(moveAssigned);
        EXPECT_EQ(other.note(), note);
        EXPECT_FALSE(moveAssigned.hasNote());
        other.setNote(LimbVector::noNote);
        EXPECT_FALSE(other.hasNote());
    }
}

namespace {

// Fills a new vector to its whole capacity and checks it against the model;
// the vector's block goes back when it ends and may serve the next one.
void fillToCapacity(std::size_t size) {
    LimbVector vector;
    std::vector<int> model;
    for (std::size_t k = 0; k < size; ++k) {
        vector.push_back(static_cast<int>(k * 7));
        model.push_back(static_cast<int>(k * 7));
    }
    while (vector.size() < vector.capacity()) {
        vector.push_back(-1);
        model.push_back(-1);
    }
    EXPECT_TRUE(sameAsModel(vector, model)) << "size " << size << ", capacity " << vector.capacity();
}

}  // namespace

// Released blocks serve later requests that fit, at the capacity they
// report; sizes above and below the longest block kept, larger and smaller
// than the block released before them.  (Under AddressSanitizer a capacity
// larger than the block is reported as an overflow.)
TEST(LimbVector, ReleasedBlocksServeLaterSequencesAtTheirWholeCapacity) {
    for (const std::size_t size : {5, 9, 64, 5, 200, 256, 257, 300, 5, 1000, 8, 6}) {
        fillToCapacity(size);
    }
}

// A larger block released replaces a smaller one kept, and serves the next
// request that the smaller one could not (in a new thread, whose kept block
// starts out empty).
TEST(LimbVector, LargerReleasedBlocksReplaceSmallerKeptOnes) {
    std::thread worker([] {
        { LimbVector small(5, 1); }
        { LimbVector large(40, 2); }
        const LimbVector next(20, 3);
        EXPECT_EQ(next.capacity(), 40u);
        EXPECT_TRUE(sameAsModel(next, std::vector<int>(20, 3)));
    });
    worker.join();
}

// A thread's kept block is freed when the thread ends, also when a sequence
// made before it was kept is destroyed after that (LeakSanitizer checks that
// nothing is left).
TEST(LimbVector, EndingThreadsFreeTheirBlocks) {
    std::thread worker([] {
        thread_local LimbVector madeFirst(10, 3);
        for (const std::size_t size : {5, 40, 5}) {
            fillToCapacity(size);
        }
        EXPECT_TRUE(sameAsModel(madeFirst, std::vector<int>(10, 3)));
    });
    worker.join();
}
