// Forced in-lining of the engine's hot paths. It pays only where the compiler optimises:
// an unoptimised build (the Debug sanitizer tree) keeps every in-lined local in a stack
// slot of its own, so each script call's frame grew to several kilobytes and deep
// recursion met the stack's floor long before the call-depth limit.
#pragma once

#if defined(__OPTIMIZE__)
#define VY_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define VY_ALWAYS_INLINE
#endif
