// A pixel loop built twice, for the base processor and for AVX2, the one to
// run chosen as the library loads: the same pixels, twice as many a step.
// Only for a loop whose callees stay inlined in both copies: a callee that is
// not inlined is built so too, or the AVX2 copy calls its base one.
// Not under ThreadSanitizer, whose runtime is not up yet when the loader
// chooses the copy. Header-only, so that the recognition engines and the
// engine library's image checks, which do not link the platform, share it.
#pragma once

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define LUM_ALSO_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define LUM_ALSO_AVX2
#endif
