// The lanes fill in AVX2 registers of four doubles. This file alone is built with AVX2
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

// Direction words of four lanes from the lane masks (bit k = lane k):
// matchWords[fromMatch | fromVertical << 4] holds DM = 1, 2 or 3 in byte k, and
// gapWords[verticalOpens | horizontalOpens << 4] the two gap-opened bits.
struct DirectionWords {
  std::uint32_t matchWords[256];
  std::uint32_t gapWords[256];
  constexpr DirectionWords() : matchWords(), gapWords() {
    for (int masks = 0; masks < 256; ++masks) {
      std::uint32_t match = 0, gap = 0;
      for (int k = 0; k < 4; ++k) {
        const bool first = (masks >> k) & 1, second = (masks >> (4 + k)) & 1;
        const std::uint32_t state = first ? 1 : (second ? 2 : 3);
        match |= state << (8 * k);
        gap |= ((first ? std::uint32_t{direction::kVerticalOpened} : 0) |
                (second ? std::uint32_t{direction::kHorizontalOpened} : 0))
               << (8 * k);
      }
      matchWords[masks] = match;
      gapWords[masks] = gap;
    }
  }
};
constexpr DirectionWords kDirectionWords;

inline __m256d lanesOf(const GapPenalties* p, double GapPenalties::*field) {
  return _mm256_set_pd(p[3].*field, p[2].*field, p[1].*field, p[0].*field);
}

// Four lanes of the sweep: their penalties and the scores carried along a row.
struct Quad {
  __m256d VGOP, VGEP, HGOP, HGEP, TGOP, TGEP;
  __m256d diagM, diagV, diagH, leftM, leftH;
};

}  // namespace

bool avx2KernelBuilt() { return true; }

// The same recurrence as the scalar rollRow, four lanes in one register per score.
// The loops over groups of four lanes are written for any multiple of four lanes;
// with kLanes at four there is one group.
// kCombos: at most kComboCodes codes (the nucleotide alphabets). Each row then
// gets a small table of every pair of codes with their two pair scores and two
// terms, so that two loads give the four lanes' s and r x s: cheaper than permutes
// or gathers. Otherwise (the protein alphabet) gathers.
template <bool kCombos>
void avx2Rows(const PairScoreTable& table, const std::int32_t* codes, const std::int32_t* lookup, int columns,
              const GapPenalties* penalties, int iBegin, int iEnd, RowView rows, std::uint8_t* directions,
              bool finiteScores, const ChunkEdge& edge) {
  const std::size_t pitch = edge.pitch != 0 ? edge.pitch : static_cast<std::size_t>(columns) * kLanes;
  constexpr int kQuads = kLanes / 4;
  static_assert(kLanes % 4 == 0, "AVX2 holds four doubles");
  Quad quad[kQuads];
  for (int q = 0; q < kQuads; ++q) {
    const GapPenalties* p = penalties + 4 * q;
    quad[q].VGOP = lanesOf(p, &GapPenalties::VGOP);
    quad[q].VGEP = lanesOf(p, &GapPenalties::VGEP);
    quad[q].HGOP = lanesOf(p, &GapPenalties::HGOP);
    quad[q].HGEP = lanesOf(p, &GapPenalties::HGEP);
    quad[q].TGOP = lanesOf(p, &GapPenalties::TGOP);
    quad[q].TGEP = lanesOf(p, &GapPenalties::TGEP);
  }
  const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const int codeCount = table.codeCount();
  alignas(32) double combos[kComboCodes * kComboCodes * kComboDoubles];
  double* M = rows.M;
  double* V = rows.V;
  double* H = rows.H;
  for (int i = iBegin; i < iEnd; ++i) {
    // With finite candidates max(extend, open) is the very value the comparison
    // selects, and keeps the blend off the chain along the row.
    const bool rowIsFinite = finiteScores && table.finiteRow(i);
    const double* pair = table.pair(i);
    const double* term = table.term(i);
    if constexpr (kCombos) {
      for (int first = 0; first < codeCount; ++first) {
        for (int second = 0; second < codeCount; ++second) {
          double* entry = combos + kComboDoubles * (first * codeCount + second);
          entry[0] = pair[first];
          entry[1] = pair[second];
          entry[2] = term[first];
          entry[3] = term[second];
        }
      }
    }
    std::uint8_t* rowDirections = directions + static_cast<std::size_t>(i - iBegin) * pitch;
    const std::size_t edgeAt = static_cast<std::size_t>(i - iBegin) * 3 * kLanes;
    for (int q = 0; q < kQuads; ++q) {
      Quad& x = quad[q];
      x.diagM = _mm256_loadu_pd(M + 4 * q);
      x.diagV = _mm256_loadu_pd(V + 4 * q);
      x.diagH = _mm256_loadu_pd(H + 4 * q);
      if (edge.in != nullptr) {
        const double* in = edge.in + edgeAt + 4 * q;
        x.leftM = _mm256_loadu_pd(in);
        x.leftH = _mm256_loadu_pd(in + 2 * kLanes);
        _mm256_storeu_pd(V + 4 * q, _mm256_loadu_pd(in + kLanes));
      } else if (i == 0) {
        x.leftM = x.TGOP;
        x.leftH = x.TGOP;
        _mm256_storeu_pd(V + 4 * q, x.TGOP);
      } else {
        x.leftM = _mm256_add_pd(x.diagM, x.TGEP);
        x.leftH = _mm256_add_pd(x.diagH, x.TGEP);
        _mm256_storeu_pd(V + 4 * q, _mm256_add_pd(x.diagV, x.TGEP));
      }
      _mm256_storeu_pd(M + 4 * q, x.leftM);
      _mm256_storeu_pd(H + 4 * q, x.leftH);
    }
    const bool finiteRow = rowIsFinite;
    for (int j = 0; j < columns; ++j) {
      for (int q = 0; q < kQuads; ++q) {
        Quad& x = quad[q];
        const std::size_t at = static_cast<std::size_t>(j) * kLanes + 4 * q;
        __m256d s, rs;
        if constexpr (kCombos) {
          const std::int32_t* entry = lookup + (static_cast<std::size_t>(j) * kQuads + q) * kLookupInts;
          const double* low = combos + entry[0];
          const double* high = combos + entry[1];
          s = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(low)), _mm_load_pd(high), 1);
          rs = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(low + 2)), _mm_load_pd(high + 2), 1);
        } else {
          const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + at));
          s = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pair, code, allLanes, 8);
          rs = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), term, code, allLanes, 8);
        }
        const std::size_t up = at + kLanes;
        const __m256d upM = _mm256_loadu_pd(M + up);
        const __m256d upV = _mm256_loadu_pd(V + up);
        const __m256d upH = _mm256_loadu_pd(H + up);

        const __m256d verticalOpen = _mm256_sub_pd(_mm256_add_pd(upM, x.VGOP), rs);
        const __m256d verticalExtend = _mm256_add_pd(upV, x.VGEP);
        const __m256d verticalOpens = _mm256_cmp_pd(verticalOpen, verticalExtend, _CMP_GE_OQ);
        const __m256d v = finiteRow ? _mm256_max_pd(verticalExtend, verticalOpen)
                                    : _mm256_blendv_pd(verticalExtend, verticalOpen, verticalOpens);

        const __m256d horizontalOpen = _mm256_sub_pd(_mm256_add_pd(x.leftM, x.HGOP), rs);
        const __m256d horizontalExtend = _mm256_add_pd(x.leftH, x.HGEP);
        const __m256d horizontalOpens = _mm256_cmp_pd(horizontalOpen, horizontalExtend, _CMP_GE_OQ);
        const __m256d h = finiteRow ? _mm256_max_pd(horizontalExtend, horizontalOpen)
                                    : _mm256_blendv_pd(horizontalExtend, horizontalOpen, horizontalOpens);

        const __m256d a = _mm256_add_pd(x.diagM, s);
        const __m256d b = _mm256_add_pd(x.diagV, s);
        const __m256d c = _mm256_add_pd(x.diagH, s);
        // The direction words take "from vertical" as "vertical unless from match".
        __m256d fromMatch, fromVertical, m;
        if (finiteRow) {
          // Without NaN the maxima give the values the comparisons choose, ties and
          // signed zeros alike (the second operand wins a tie), a >= m says a >= b and
          // a >= c, and "not from match and b >= c" implies b >= a.
          m = _mm256_max_pd(_mm256_max_pd(c, b), a);
          fromMatch = _mm256_cmp_pd(a, m, _CMP_GE_OQ);
          fromVertical = _mm256_cmp_pd(b, c, _CMP_GE_OQ);
        } else {
          fromMatch = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ), _mm256_cmp_pd(a, c, _CMP_GE_OQ));
          fromVertical = _mm256_and_pd(_mm256_cmp_pd(b, a, _CMP_GE_OQ), _mm256_cmp_pd(b, c, _CMP_GE_OQ));
          m = _mm256_blendv_pd(_mm256_blendv_pd(c, b, fromVertical), a, fromMatch);
        }

        _mm256_storeu_pd(M + up, m);
        _mm256_storeu_pd(V + up, v);
        _mm256_storeu_pd(H + up, h);

        const std::uint32_t word =
            kDirectionWords.matchWords[_mm256_movemask_pd(fromMatch) | (_mm256_movemask_pd(fromVertical) << 4)] |
            kDirectionWords.gapWords[_mm256_movemask_pd(verticalOpens) | (_mm256_movemask_pd(horizontalOpens) << 4)];
        std::memcpy(rowDirections + at, &word, sizeof word);

        x.diagM = upM;
        x.diagV = upV;
        x.diagH = upH;
        x.leftM = m;
        x.leftH = h;
      }
    }
    if (edge.out != nullptr) {
      const std::size_t last = static_cast<std::size_t>(columns) * kLanes;
      double* out = edge.out + edgeAt;
      for (int k = 0; k < kLanes; ++k) {
        out[k] = M[last + k];
        out[kLanes + k] = V[last + k];
        out[2 * kLanes + k] = H[last + k];
      }
    }
  }
}

void fillRowsAvx2Lanes(const PairScoreTable& table, const std::int32_t* codes, const std::int32_t* lookup,
                       int columns, const GapPenalties* penalties, int iBegin, int iEnd, RowView rows,
                       std::uint8_t* directions, bool finiteScores, const ChunkEdge& edge) {
  if (lookup != nullptr && table.codeCount() <= kComboCodes) {
    avx2Rows<true>(table, codes, lookup, columns, penalties, iBegin, iEnd, rows, directions, finiteScores, edge);
  } else {
    avx2Rows<false>(table, codes, lookup, columns, penalties, iBegin, iEnd, rows, directions, finiteScores, edge);
  }
}

#else

bool avx2KernelBuilt() { return false; }

void fillRowsAvx2Lanes(const PairScoreTable& table, const std::int32_t* codes, const std::int32_t*, int columns,
                       const GapPenalties* penalties, int iBegin, int iEnd, RowView rows,
                       std::uint8_t* directions, bool finiteScores, const ChunkEdge& edge) {
  fillRowsScalarLanes(table, codes, columns, penalties, iBegin, iEnd, rows, directions, finiteScores, edge);
}

#endif

}  // namespace pelorine
