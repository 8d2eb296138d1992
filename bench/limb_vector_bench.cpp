// BasicLimbVector<N> for inline capacities N = 4, 5, 6 and 8, at 1 to 8 limbs
// (5 is the one that InfInt uses).
//
// The capacity decides which values stay off the heap and how many bytes every
// copy and move of an InfInt moves, so these are the operations it affects:
//   BM_Copy      copy-construct 16 vectors from 16 of `size` limbs, then
//                destroy them (time per pass is for the 16 copies);
//   BM_Move      move-construct from such a vector and move the limbs back
//                into the source (two moves and the destruction of an emptied
//                vector per pass);
//   BM_PushBack  build a vector of `size` limbs by push_back, then destroy.
// Names are BM_<operation>/N<capacity>/<size>, the capacities side by side for
// each size; bench/ratios.py --subject N5 turns a JSON run into the ratios
// N5/N4, N5/N6 and N5/N8.
#include <bigint/LimbVector.hpp>

#include <benchmark/benchmark.h>

#include "benchmark_main.hpp"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

template <std::uint32_t N>
bigint::BasicLimbVector<N> filled(int size) {
    bigint::BasicLimbVector<N> limbs;
    for (int k = 0; k < size; ++k) {
        limbs.push_back(123456789 + k);
    }
    return limbs;
}

// Copies are timed in batches: one copy of an inline vector takes about a
// nanosecond, too close to the loop's own cost to compare capacities.
constexpr int copyBatch = 16;

template <std::uint32_t N>
void BM_Copy(benchmark::State& state) {
    using Vector = bigint::BasicLimbVector<N>;
    const int size = static_cast<int>(state.range(0));
    std::vector<Vector> sources;
    for (int k = 0; k < copyBatch; ++k) {
        sources.push_back(filled<N>(size));
    }
    alignas(Vector) unsigned char slots[copyBatch][sizeof(Vector)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(sources.data());
        for (int k = 0; k < copyBatch; ++k) {
            new (slots[k]) Vector(sources[static_cast<std::size_t>(k)]);
        }
        benchmark::ClobberMemory();
        for (int k = 0; k < copyBatch; ++k) {
            std::launder(reinterpret_cast<Vector*>(slots[k]))->~Vector();
        }
    }
    state.SetItemsProcessed(state.iterations() * copyBatch);
}

template <std::uint32_t N>
void BM_Move(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    bigint::BasicLimbVector<N> source = filled<N>(size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&source);
        bigint::BasicLimbVector<N> moved(std::move(source));
        benchmark::DoNotOptimize(moved.data());
        // Hand the limbs back, so every pass moves a vector of `size` limbs.
        source = std::move(moved);
        benchmark::ClobberMemory();
    }
}

template <std::uint32_t N>
void BM_PushBack(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bigint::BasicLimbVector<N> limbs;
        for (int k = 0; k < size; ++k) {
            limbs.push_back(k);
        }
        benchmark::DoNotOptimize(limbs.data());
        benchmark::ClobberMemory();
    }
}

using Function = void (*)(benchmark::State&);

void registerOne(const std::string& operation, std::uint32_t capacity, Function function, int size) {
    benchmark::RegisterBenchmark((operation + "/N" + std::to_string(capacity)).c_str(), function)->Arg(size);
}

// Every operation for the capacities N, side by side at each size.
template <std::uint32_t... N>
void registerCapacities() {
    (benchmark::AddCustomContext("sizeof(BasicLimbVector<" + std::to_string(N) + ">)",
                                 std::to_string(sizeof(bigint::BasicLimbVector<N>))),
     ...);
    for (int size = 1; size <= 8; ++size) {
        (registerOne("BM_Copy", N, BM_Copy<N>, size), ...);
    }
    for (int size = 1; size <= 8; ++size) {
        (registerOne("BM_Move", N, BM_Move<N>, size), ...);
    }
    for (int size = 1; size <= 8; ++size) {
        (registerOne("BM_PushBack", N, BM_PushBack<N>, size), ...);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] { registerCapacities<4, 5, 6, 8>(); });
}
