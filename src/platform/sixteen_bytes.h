// Sixteen bytes looked at at once, for the scans that run over every line of
// a long list: which of them equal a byte, or lie at or below one, as a mask
// with bit k for byte k. SSE2 where the machine has it (every x86-64 does),
// a plain loop elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vedadudu {

class SixteenBytes {
 public:
  static constexpr int kCount = 16;

  // The 16 bytes from p, all of which must be readable.
  explicit SixteenBytes(const void* p) {
#if defined(__SSE2__)
    bytes_ = _mm_loadu_si128(static_cast<const __m128i*>(p));
#else
    std::memcpy(bytes_, p, kCount);
#endif
  }

  [[nodiscard]] std::uint32_t Equal(std::uint8_t c) const {
#if defined(__SSE2__)
    return Mask(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(static_cast<char>(c))));
#else
    std::uint32_t bits = 0;
    for (int k = 0; k < kCount; ++k) bits |= std::uint32_t{bytes_[k] == c} << k;
    return bits;
#endif
  }

  [[nodiscard]] std::uint32_t AtMost(std::uint8_t c) const {
#if defined(__SSE2__)
    // A byte at most c is its own minimum with c.
    return Mask(_mm_cmpeq_epi8(_mm_min_epu8(bytes_, _mm_set1_epi8(static_cast<char>(c))), bytes_));
#else
    std::uint32_t bits = 0;
    for (int k = 0; k < kCount; ++k) bits |= std::uint32_t{bytes_[k] <= c} << k;
    return bits;
#endif
  }

 private:
#if defined(__SSE2__)
  static std::uint32_t Mask(__m128i matches) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(matches));
  }
  __m128i bytes_;
#else
  std::uint8_t bytes_[kCount];
#endif
};

}  // namespace vedadudu
