// The four-lane fill in AVX2 double lanes. This file alone is built with AVX2
// enabled (and without FMA, so nothing fuses); it runs only where the processor
// reports AVX2, and gives the same bits as the scalar lanes.
#include "align/FastFill.hpp"

#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace pelorine {

#if defined(__AVX2__)

namespace {

// Byte k of spread[mask] is bit k of mask: four lane flags to four direction bytes.
struct LaneSpread {
  std::uint32_t byMask[16];
  constexpr LaneSpread() : byMask() {
    for (int mask = 0; mask < 16; ++mask) {
      std::uint32_t word = 0;
      for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) word |= 1u << (8 * k);
      byMask[mask] = word;
    }
  }
};
constexpr LaneSpread kSpread;

inline __m256d lanesOf(const GapPenalties* p, double GapPenalties::*field) {
  return _mm256_set_pd(p[3].*field, p[2].*field, p[1].*field, p[0].*field);
}

}  // namespace

bool avx2KernelBuilt() { return true; }

// kPermute: at most 8 codes (the nucleotide alphabets), looked up by permutes;
// otherwise (the protein alphabet) by gathers.
template <bool kPermute>
void avx2Rows(const PairScoreTable& table, const std::int32_t* codes, int columns, const GapPenalties* penalties,
              int iBegin, int iEnd, RowView rows, std::uint8_t* directions) {
  static_assert(kLanes == 4, "AVX2 holds four doubles");
  const __m256d VGOP = lanesOf(penalties, &GapPenalties::VGOP);
  const __m256d VGEP = lanesOf(penalties, &GapPenalties::VGEP);
  const __m256d HGOP = lanesOf(penalties, &GapPenalties::HGOP);
  const __m256d HGEP = lanesOf(penalties, &GapPenalties::HGEP);
  const __m256d TGOP = lanesOf(penalties, &GapPenalties::TGOP);
  const __m256d TGEP = lanesOf(penalties, &GapPenalties::TGEP);
  const __m128i three = _mm_set1_epi32(3);
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  double* M = rows.M;
  double* V = rows.V;
  double* H = rows.H;
  for (int i = iBegin; i < iEnd; ++i) {
    const double* pair = table.pair(i);
    const double* term = table.term(i);
    const __m256i pairLow = _mm256_castpd_si256(_mm256_loadu_pd(pair));
    const __m256i pairHigh = _mm256_castpd_si256(_mm256_loadu_pd(pair + 4));
    const __m256i termLow = _mm256_castpd_si256(_mm256_loadu_pd(term));
    const __m256i termHigh = _mm256_castpd_si256(_mm256_loadu_pd(term + 4));
    std::uint8_t* rowDirections = directions + static_cast<std::size_t>(i - iBegin) * columns * kLanes;
    // The same recurrence as the scalar rollRow, four sequences at a time.
    __m256d diagM = _mm256_loadu_pd(M), diagV = _mm256_loadu_pd(V), diagH = _mm256_loadu_pd(H);
    __m256d leftM, leftH;
    if (i == 0) {
      leftM = TGOP;
      leftH = TGOP;
      _mm256_storeu_pd(V, TGOP);
    } else {
      leftM = _mm256_add_pd(diagM, TGEP);
      leftH = _mm256_add_pd(diagH, TGEP);
      _mm256_storeu_pd(V, _mm256_add_pd(diagV, TGEP));
    }
    _mm256_storeu_pd(M, leftM);
    _mm256_storeu_pd(H, leftH);
    for (int j = 0; j < columns; ++j) {
      const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 4 * j));
      __m256d s, rs;
      if constexpr (kPermute) {
        // Codes 0-3 index the low four entries of the row, 4-7 the high four; the
        // dword pair (2c, 2c+1) is double c.
        const __m256i low = _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm_and_si128(code, three)), 1);
        const __m256i index = _mm256_or_si256(low, _mm256_slli_epi64(_mm256_add_epi64(low, one), 32));
        const __m256d high = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(code, three)));
        s = _mm256_blendv_pd(_mm256_castsi256_pd(_mm256_permutevar8x32_epi32(pairLow, index)),
                             _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(pairHigh, index)), high);
        rs = _mm256_blendv_pd(_mm256_castsi256_pd(_mm256_permutevar8x32_epi32(termLow, index)),
                              _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(termHigh, index)), high);
      } else {
        s = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pair, code, allLanes, 8);
        rs = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), term, code, allLanes, 8);
      }
      double* upAt = M + 4 * (j + 1);
      const __m256d upM = _mm256_loadu_pd(upAt);
      const __m256d upV = _mm256_loadu_pd(V + 4 * (j + 1));
      const __m256d upH = _mm256_loadu_pd(H + 4 * (j + 1));

      const __m256d verticalOpen = _mm256_sub_pd(_mm256_add_pd(upM, VGOP), rs);
      const __m256d verticalExtend = _mm256_add_pd(upV, VGEP);
      const __m256d verticalOpens = _mm256_cmp_pd(verticalOpen, verticalExtend, _CMP_GE_OQ);
      const __m256d v = _mm256_blendv_pd(verticalExtend, verticalOpen, verticalOpens);

      const __m256d horizontalOpen = _mm256_sub_pd(_mm256_add_pd(leftM, HGOP), rs);
      const __m256d horizontalExtend = _mm256_add_pd(leftH, HGEP);
      const __m256d horizontalOpens = _mm256_cmp_pd(horizontalOpen, horizontalExtend, _CMP_GE_OQ);
      const __m256d h = _mm256_blendv_pd(horizontalExtend, horizontalOpen, horizontalOpens);

      const __m256d a = _mm256_add_pd(diagM, s);
      const __m256d b = _mm256_add_pd(diagV, s);
      const __m256d c = _mm256_add_pd(diagH, s);
      const __m256d fromMatch = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ), _mm256_cmp_pd(a, c, _CMP_GE_OQ));
      const __m256d fromVertical = _mm256_andnot_pd(
          fromMatch, _mm256_and_pd(_mm256_cmp_pd(b, a, _CMP_GE_OQ), _mm256_cmp_pd(b, c, _CMP_GE_OQ)));
      const __m256d m = _mm256_blendv_pd(_mm256_blendv_pd(c, b, fromVertical), a, fromMatch);

      _mm256_storeu_pd(upAt, m);
      _mm256_storeu_pd(V + 4 * (j + 1), v);
      _mm256_storeu_pd(H + 4 * (j + 1), h);

      // DM = 3 - 2*[match] - [vertical] per byte (the flags are exclusive), plus the
      // two gap-opened bits.
      const std::uint32_t word = 0x03030303u - 2u * kSpread.byMask[_mm256_movemask_pd(fromMatch)] -
                                 kSpread.byMask[_mm256_movemask_pd(fromVertical)] +
                                 (kSpread.byMask[_mm256_movemask_pd(verticalOpens)] << 2) +
                                 (kSpread.byMask[_mm256_movemask_pd(horizontalOpens)] << 3);
      std::memcpy(rowDirections + 4 * static_cast<std::size_t>(j), &word, sizeof word);

      diagM = upM;
      diagV = upV;
      diagH = upH;
      leftM = m;
      leftH = h;
    }
  }
}

void fillRowsAvx2Lanes(const PairScoreTable& table, const std::int32_t* codes, int columns,
                       const GapPenalties* penalties, int iBegin, int iEnd, RowView rows,
                       std::uint8_t* directions) {
  if (table.codeCount() <= 8) {
    avx2Rows<true>(table, codes, columns, penalties, iBegin, iEnd, rows, directions);
  } else {
    avx2Rows<false>(table, codes, columns, penalties, iBegin, iEnd, rows, directions);
  }
}

#else

bool avx2KernelBuilt() { return false; }

void fillRowsAvx2Lanes(const PairScoreTable& table, const std::int32_t* codes, int columns,
                       const GapPenalties* penalties, int iBegin, int iEnd, RowView rows,
                       std::uint8_t* directions) {
  fillRowsScalarLanes(table, codes, columns, penalties, iBegin, iEnd, rows, directions);
}

#endif

}  // namespace pelorine
