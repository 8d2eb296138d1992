// What the AVX-512 files share: the intrinsics, and the question to the
// processor at start-up.
#pragma once

#include "Kernels.hpp"

#if BIGINT_X86_KERNELS
#include <immintrin.h>
// GCC 12 takes the undefined pass-through operand inside its AVX-512
// intrinsics for a read of an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace bigint::kernels::avx512 {

// Whether the processor has AVX-512 F, DQ and VL, and IFMA as well when
// `ifma`.  Asked while the files' flags are initialised, which may be
// before the constructor that would make the answers.
inline bool processorHas(bool ifma) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0 && (!ifma || __builtin_cpu_supports("avx512ifma") != 0);
}

}  // namespace bigint::kernels::avx512
#endif
