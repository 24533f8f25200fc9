// Wojciech Muła's and Daniel Lemire's AVX2 Base64 ("Faster Base64 Encoding and Decoding using
// AVX2 Instructions", 2018), standard alphabet. Compiled for AVX2 function by function and run
// only where the processor has it, so the program still runs on any x86-64.
#include "base64/simd_codec.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

namespace norvane::simd {

#if defined(__x86_64__)
namespace {

// Each 128-bit lane holds 12 input bytes in its first 12 bytes; each 32-bit group of the result
// holds the four 6-bit values of one 3-byte group, one per byte, in output order.
__attribute__((target("avx2"))) __m256i SplitSextets(__m256i in) {
  const __m256i spread =
      _mm256_shuffle_epi8(in, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1,
                                               0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00)),
                                          _mm256_set1_epi32(0x04000040));
  const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0)),
                                         _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(high, low);
}

// The alphabet's character for each 6-bit value: one added offset per range of values.
__attribute__((target("avx2"))) __m256i ToAlphabet(__m256i sextets) {
  const __m256i offsets =
      _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                       -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  __m256i index = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
  index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
  return _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, index));
}

__attribute__((target("avx2"))) std::size_t EncodeAvx2(char* out, const char* data, std::size_t n) {
  std::size_t done = 0;
  for (; n - done >= 28; done += 24, out += 32) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done + 12));
    const __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), ToAlphabet(SplitSextets(in)));
  }
  return done;
}

__attribute__((target("avx2"))) std::size_t DecodeAvx2(char* out, const char* text, std::size_t n) {
  // A character is in the alphabet when the classes of its low and its high nibble share no
  // bit; the roll table turns each range of the alphabet into its 6-bit values.
  const __m256i low_classes =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                       0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i high_classes =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i roll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2f);
  std::size_t done = 0;
  for (; n - done >= 48; done += 32, out += 24) {
    __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + done));
    const __m256i high_nibbles = _mm256_and_si256(_mm256_srli_epi32(in, 4), slash);
    const __m256i low = _mm256_shuffle_epi8(low_classes, _mm256_and_si256(in, slash));
    const __m256i high = _mm256_shuffle_epi8(high_classes, high_nibbles);
    if (!_mm256_testz_si256(low, high)) break;
    const __m256i is_slash = _mm256_cmpeq_epi8(in, slash);
    in = _mm256_add_epi8(in, _mm256_shuffle_epi8(roll, _mm256_add_epi8(is_slash, high_nibbles)));
    // Four 6-bit values to three bytes per 32-bit group, then the 24 bytes packed together.
    const __m256i pairs = _mm256_maddubs_epi16(in, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_shuffle_epi8(
        groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7)));
  }
  return done;
}

}  // namespace

std::size_t EncodeFront(char* out, const char* data, std::size_t n) {
  return cpu::HasAvx2() ? EncodeAvx2(out, data, n) : 0;
}

std::size_t DecodeFront(char* out, const char* text, std::size_t n) {
  return cpu::HasAvx2() ? DecodeAvx2(out, text, n) : 0;
}

#else

std::size_t EncodeFront(char*, const char*, std::size_t) {
  return 0;
}

std::size_t DecodeFront(char*, const char*, std::size_t) {
  return 0;
}

#endif

}  // namespace norvane::simd
