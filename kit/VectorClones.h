// KIT_ROW_CLONES before a function with plain loops builds it for AVX2 and for the baseline;
// the loader picks the machine's best. Off under the sanitizers and other compilers.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KIT_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIT_ROW_CLONES
#endif
