// The byte compares of the identity counts in AVX2 registers, 32 columns at a time.
// This file alone is built with AVX2 and POPCNT enabled; it runs only where the
// processor reports both.
#include "identity/IdentityCounts.hpp"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sequence/Alphabet.hpp"

namespace pelorine {

#if defined(__AVX2__) && defined(__POPCNT__)

namespace {

// Row a's chunks stay in registers when there are few of them (Chunks > 0), so that
// each later row costs one load, compare and mask per chunk.
template <int Chunks>
void countChunks(const PackedRows& rows, std::size_t a, std::size_t chunks, const std::uint32_t* columns,
                 const std::uint32_t* residues, PairCounts* out) {
  const std::size_t n = rows.lengths.size();
  const unsigned char* ra = rows.row(a);
  __m256i x[Chunks > 0 ? Chunks : 1];
  for (int c = 0; c < Chunks; ++c) x[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + 32 * c));
  for (std::size_t b = a + 1; b < n; ++b) {
    const unsigned char* rb = rows.row(b);
    int identical = 0;
    int same = 0;
    const std::size_t count = Chunks > 0 ? static_cast<std::size_t>(Chunks) : chunks;
    for (std::size_t c = 0; c < count; ++c) {
      const __m256i xc = Chunks > 0 ? x[c] : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + 32 * c));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb + 32 * c));
      const auto equal = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(xc, y)));
      same += _mm_popcnt_u32(equal & columns[c]);
      identical += _mm_popcnt_u32(equal & residues[c]);
    }
    out[b - a - 1] = PairCounts{identical, same};
  }
}

}  // namespace

void countAgainstLaterRowsAvx2(const PackedRows& rows, std::size_t a, PairCounts* out) {
  const std::size_t length = static_cast<std::size_t>(rows.lengths[a]);
  const std::size_t chunks = (length + 31) / 32;
  // Per chunk of row a: the bits of its columns (all but past its end), and of
  // those that hold a residue rather than a gap.
  thread_local std::vector<std::uint32_t> masks;
  masks.assign(2 * chunks, 0);
  std::uint32_t* columns = masks.data();
  std::uint32_t* residues = masks.data() + chunks;
  const unsigned char* ra = rows.row(a);
  const __m256i gaps = _mm256_set1_epi8(kGap);
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t inside = std::min<std::size_t>(32, length - 32 * c);
    columns[c] = inside == 32 ? ~0U : (1U << inside) - 1U;
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + 32 * c));
    residues[c] = columns[c] & ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, gaps)));
  }
  switch (chunks) {
    case 1: countChunks<1>(rows, a, chunks, columns, residues, out); break;
    case 2: countChunks<2>(rows, a, chunks, columns, residues, out); break;
    case 3: countChunks<3>(rows, a, chunks, columns, residues, out); break;
    case 4: countChunks<4>(rows, a, chunks, columns, residues, out); break;
    case 5: countChunks<5>(rows, a, chunks, columns, residues, out); break;
    case 6: countChunks<6>(rows, a, chunks, columns, residues, out); break;
    case 7: countChunks<7>(rows, a, chunks, columns, residues, out); break;
    case 8: countChunks<8>(rows, a, chunks, columns, residues, out); break;
    default: countChunks<0>(rows, a, chunks, columns, residues, out); break;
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
