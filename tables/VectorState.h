// The row loops' arithmetic is SSE code, and the C library's string functions
// (memcpy, memchr, ...) may use the 256- and 512-bit registers and return with
// their upper halves in use. Until a vzeroupper, every SSE instruction after
// that pays for the dirty state: measured on our x86-64 machines, a row's
// number reading, projection and number texts took three times as long.
// cleanVectorState() goes before each row's arithmetic; it costs a cycle.
#pragma once

#if defined(__x86_64__) && !defined(__AVX__) && (defined(__GNUC__) || defined(__clang__))

namespace VectorState {
inline const bool kHasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
} // namespace VectorState

inline void cleanVectorState() noexcept
{
    // Code built without AVX keeps no value in the upper halves it clears.
    if (VectorState::kHasAvx)
        asm volatile("vzeroupper");
}

#else

// Built for AVX, the compiler places vzeroupper itself; elsewhere there is no
// such state.
inline void cleanVectorState() noexcept {}

#endif
