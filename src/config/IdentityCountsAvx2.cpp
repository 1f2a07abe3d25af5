// The byte compares of the identity counts in AVX2 registers, 32 columns at a time.
// This file alone is built with AVX2 and POPCNT enabled; it runs only where the
// processor reports both.
#include "config/IdentityCounts.hpp"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "sequence/Alphabet.hpp"

namespace pelorine {

#if defined(__AVX2__) && defined(__POPCNT__)

void countAgainstLaterRowsAvx2(const PackedRows& rows, std::size_t a, PairCounts* out) {
  const std::size_t n = rows.lengths.size();
  const std::size_t length = static_cast<std::size_t>(rows.lengths[a]);
  const std::size_t chunks = (length + 31) / 32;
  const std::size_t tail = length % 32;
  // Bits of the columns inside row a, in its last chunk.
  const std::uint32_t lastMask = tail == 0 ? ~0U : (1U << tail) - 1U;
  const unsigned char* ra = rows.row(a);
  const __m256i gaps = _mm256_set1_epi8(kGap);
  for (std::size_t b = a + 1; b < n; ++b) {
    const unsigned char* rb = rows.row(b);
    int identical = 0;
    int same = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + 32 * c));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb + 32 * c));
      std::uint32_t equal = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
      const std::uint32_t gap = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, gaps)));
      if (c + 1 == chunks) equal &= lastMask;
      same += _mm_popcnt_u32(equal);
      identical += _mm_popcnt_u32(equal & ~gap);
    }
    out[b - a - 1] = PairCounts{identical, same};
  }
}

bool processorRunsAvx2Counts() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

#else

void countAgainstLaterRowsAvx2(const PackedRows& rows, std::size_t a, PairCounts* out) {
  countAgainstLaterRowsWords(rows, a, out);
}

bool processorRunsAvx2Counts() { return false; }

#endif

}  // namespace pelorine
