// What the processor offers beyond the x86-64 baseline the build assumes, for the few loops that
// have a faster form for it.
#pragma once

namespace norvane::cpu {

// True when the processor and the operating system run AVX2 code; false off x86-64.
inline bool HasAvx2() {
#if defined(__x86_64__)
  static const bool kHas = __builtin_cpu_supports("avx2") != 0;
  return kHas;
#else
  return false;
#endif
}

}  // namespace norvane::cpu
