// The bulk of Base64 with AVX2, 24 bytes to 32 characters a step; the scalar codec takes the
// ends (padding, a short tail) and everything on processors without AVX2. Both functions write
// exactly what the scalar codec would write for the part they take.
#pragma once

#include <cstddef>

namespace norvane::simd {

// Encodes a front part of the n bytes of data into out and returns its size in bytes: a
// multiple of 24 (4 characters for each 3 bytes written), 0 without AVX2 or when n < 28. At
// least 4 bytes of data stay for the scalar codec.
std::size_t EncodeFront(char* out, const char* data, std::size_t n);

// Decodes a front part of the n characters of text into out and returns its size in
// characters: a multiple of 32 (3 bytes for each 4 characters written), 0 without AVX2. It
// stops at the first block holding a character outside the alphabet (padding included) and
// leaves at least 16 characters for the scalar codec; it may write up to 8 bytes past what it
// decodes, inside the room the whole text needs.
std::size_t DecodeFront(char* out, const char* text, std::size_t n);

}  // namespace norvane::simd
