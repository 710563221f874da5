// The project's names for the few inlining hints the hot paths need. Each is
// a hint only: without a compiler that knows it, it is empty and the code
// means the same.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
// Inlined even where the compiler's size heuristics would not (a body shared
// by several execute operations, a bus accessor in its slot).
#define VASK_ALWAYS_INLINE __attribute__((always_inline))
// Kept out of line: the rarely taken full protocol behind a short way.
#define VASK_NOINLINE __attribute__((noinline))
// Built for speed even inside a noreturn caller built for size.
#define VASK_HOT __attribute__((hot))
#else
#define VASK_ALWAYS_INLINE
#define VASK_NOINLINE
#define VASK_HOT
#endif
