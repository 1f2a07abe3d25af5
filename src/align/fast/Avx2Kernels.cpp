// The fills in AVX2 registers of four doubles: four sequences in lanes, or one
// sequence skewed over the lanes by column chunks. This file alone is built with
// AVX2 enabled (and without FMA, so nothing fuses); it runs only where the processor
// reports AVX2.
#include "align/fast/Kernels.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>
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

struct LanePenalties {
  __m256d VGOP, VGEP, HGOP, HGEP, TGOP, TGEP;
  explicit LanePenalties(const GapPenalties* p)
      : VGOP(lanesOf(p, &GapPenalties::VGOP)),
        VGEP(lanesOf(p, &GapPenalties::VGEP)),
        HGOP(lanesOf(p, &GapPenalties::HGOP)),
        HGEP(lanesOf(p, &GapPenalties::HGEP)),
        TGOP(lanesOf(p, &GapPenalties::TGOP)),
        TGEP(lanesOf(p, &GapPenalties::TGEP)) {}
};

// The three scores of one cell, four lanes each.
struct LaneScores {
  __m256d M, V, H;
};

inline LaneScores loadScores(const RowView& rows, std::size_t at) {
  return {_mm256_loadu_pd(rows.M + at), _mm256_loadu_pd(rows.V + at), _mm256_loadu_pd(rows.H + at)};
}

inline void storeScores(const RowView& rows, std::size_t at, const LaneScores& x) {
  _mm256_storeu_pd(rows.M + at, x.M);
  _mm256_storeu_pd(rows.V + at, x.V);
  _mm256_storeu_pd(rows.H + at, x.H);
}

// s and r x s of the four lanes at one column of one row, for a matrix of few codes
// (usesCodePairs): a row gets a small table of every pair of codes with their two
// pair scores and two terms, and two loads give the four lanes (cheaper than
// permutes or gathers).
class ComboScores {
 public:
  // Every lane on main row i.
  ComboScores(const PairScoreTable& table, int i, const std::int32_t* lookup) : lookup_(lookup) {
    fillCombos(table, i, i, combos_);
    high_ = combos_;
  }

  // Lane k on main row rowOfLane[k]: lanes 0 and 1 share one table, lanes 2 and 3
  // the other.
  ComboScores(const PairScoreTable& table, const int* rowOfLane, const std::int32_t* lookup) : lookup_(lookup) {
    fillCombos(table, rowOfLane[0], rowOfLane[1], combos_);
    high_ = combos_ + kTableDoubles;
    fillCombos(table, rowOfLane[2], rowOfLane[3], high_);
  }

  // high_ may point into the object itself.
  ComboScores(const ComboScores&) = delete;
  ComboScores& operator=(const ComboScores&) = delete;

  // What the cells read, held by value so that the compiler keeps the pointers in
  // registers: the kernel's stores may alias anything (the intrinsics' types), so
  // members read through a reference would be read again after every store.
  struct Reader {
    const std::int32_t* lookup;
    const double* low;
    const double* high;
    void at(int j, __m256d& s, __m256d& rs) const {
      const std::int32_t* entry = lookup + static_cast<std::size_t>(j) * kLookupInts;
      const double* first = low + entry[0];
      const double* second = high + entry[1];
      s = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(first)), _mm_load_pd(second), 1);
      rs = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(first + 2)), _mm_load_pd(second + 2), 1);
    }
  };
  Reader reader() const { return Reader{lookup_, combos_, high_}; }

 private:
  static constexpr int kTableDoubles = kComboCodes * kComboCodes * kComboDoubles;

  // Entry (a, b): {s(a) of row first, s(b) of row second, r x s of the same}.
  static void fillCombos(const PairScoreTable& table, int first, int second, double* combos) {
    const int codeCount = table.codeCount();
    const double* rowFirst = table.row(first);
    const double* rowSecond = table.row(second);
    for (int a = 0; a < codeCount; ++a) {
      for (int b = 0; b < codeCount; ++b) {
        double* entry = combos + kComboDoubles * (a * codeCount + b);
        entry[0] = rowFirst[2 * a];
        entry[1] = rowSecond[2 * b];
        entry[2] = rowFirst[2 * a + 1];
        entry[3] = rowSecond[2 * b + 1];
      }
    }
  }

  const std::int32_t* lookup_;
  double* high_ = nullptr;
  alignas(32) double combos_[2 * kTableDoubles];
};

// The same for a matrix of more codes: each lane loads {s, r x s} of its code from
// its row of the table, and two unpacks sort the four pairs into s and r x s.
class CodeScores {
  // The lookup's 16-bit offsets, read where buildLaneLookup wrote them.
  typedef std::uint16_t __attribute__((may_alias)) Offset;

 public:
  CodeScores(const PairScoreTable& table, int i, const std::int32_t* lookup) : lookup_(lookup) {
    for (const double*& row : rows_) row = table.row(i);
  }

  CodeScores(const PairScoreTable& table, const int* rowOfLane, const std::int32_t* lookup) : lookup_(lookup) {
    for (int k = 0; k < kLanes; ++k) rows_[k] = table.row(rowOfLane[k]);
  }

  // Read by value, as ComboScores::Reader is.
  CodeScores reader() const { return *this; }

  void at(int j, __m256d& s, __m256d& rs) const {
    const Offset* offset = reinterpret_cast<const Offset*>(lookup_ + static_cast<std::size_t>(j) * kLookupInts);
    // {s, r x s} of lanes 0 and 2, and of lanes 1 and 3.
    const __m256d even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(rows_[0] + offset[0])),
                                              _mm_loadu_pd(rows_[2] + offset[2]), 1);
    const __m256d odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(rows_[1] + offset[1])),
                                             _mm_loadu_pd(rows_[3] + offset[3]), 1);
    s = _mm256_unpacklo_pd(even, odd);
    rs = _mm256_unpackhi_pd(even, odd);
  }

 private:
  const std::int32_t* lookup_;
  const double* rows_[kLanes] = {};
};

// One cell of four lanes, the scalar rollRow's recurrence:
//   V = max((M_up + VGOP) - r*s, V_up + VGEP)       ties open
//   H = max((M_left + HGOP) - r*s, H_left + HGEP)   ties open
//   M = max(M_diag + s, V_diag + s, H_diag + s)     ties to match, then vertical
// kFinite: no candidate is NaN or infinite, and the maxima give the very values the
// ordered comparisons choose (vmaxpd returns its second operand on a tie, signed
// zeros included), which keeps the blends off the chains.
// The cell's direction bits of the four lanes go to `word`, four bits in each byte.
template <bool kFinite>
__attribute__((always_inline)) inline LaneScores cell(const LaneScores& up, const LaneScores& diag, const LaneScores& left, __m256d s, __m256d rs,
                       const LanePenalties& p, std::uint32_t& word) {
  const __m256d verticalOpen = _mm256_sub_pd(_mm256_add_pd(up.M, p.VGOP), rs);
  const __m256d verticalExtend = _mm256_add_pd(up.V, p.VGEP);
  const __m256d verticalOpens = _mm256_cmp_pd(verticalOpen, verticalExtend, _CMP_GE_OQ);

  const __m256d horizontalOpen = _mm256_sub_pd(_mm256_add_pd(left.M, p.HGOP), rs);
  const __m256d horizontalExtend = _mm256_add_pd(left.H, p.HGEP);
  const __m256d horizontalOpens = _mm256_cmp_pd(horizontalOpen, horizontalExtend, _CMP_GE_OQ);

  const __m256d a = _mm256_add_pd(diag.M, s);
  const __m256d b = _mm256_add_pd(diag.V, s);
  const __m256d c = _mm256_add_pd(diag.H, s);
  // The direction words read "from vertical" as "vertical unless from match".
  LaneScores x;
  __m256d fromMatch, fromVertical;
  if constexpr (kFinite) {
    x.V = _mm256_max_pd(verticalExtend, verticalOpen);
    x.H = _mm256_max_pd(horizontalExtend, horizontalOpen);
    // a >= max says a >= b and a >= c; not from match, b >= c implies b >= a.
    x.M = _mm256_max_pd(_mm256_max_pd(c, b), a);
    fromMatch = _mm256_cmp_pd(a, x.M, _CMP_GE_OQ);
    fromVertical = _mm256_cmp_pd(b, c, _CMP_GE_OQ);
  } else {
    x.V = _mm256_blendv_pd(verticalExtend, verticalOpen, verticalOpens);
    x.H = _mm256_blendv_pd(horizontalExtend, horizontalOpen, horizontalOpens);
    fromMatch = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ), _mm256_cmp_pd(a, c, _CMP_GE_OQ));
    fromVertical = _mm256_and_pd(_mm256_cmp_pd(b, a, _CMP_GE_OQ), _mm256_cmp_pd(b, c, _CMP_GE_OQ));
    x.M = _mm256_blendv_pd(_mm256_blendv_pd(c, b, fromVertical), a, fromMatch);
  }
  word = kDirectionWords.matchWords[_mm256_movemask_pd(fromMatch) | (_mm256_movemask_pd(fromVertical) << 4)] |
         kDirectionWords.gapWords[_mm256_movemask_pd(verticalOpens) | (_mm256_movemask_pd(horizontalOpens) << 4)];
  return x;
}

// Entry 0 of row i+1: the left boundary, TGOP then TGEP added per row as the
// reference accumulates it, or the last entry of the chunk on the left.
inline LaneScores leftEdge(int i, int iBegin, const LaneScores& above, const ChunkEdge& edge,
                           const LanePenalties& p) {
  if (edge.in != nullptr) {
    const double* in = edge.in + static_cast<std::size_t>(i - iBegin) * 3 * kLanes;
    return {_mm256_loadu_pd(in), _mm256_loadu_pd(in + kLanes), _mm256_loadu_pd(in + 2 * kLanes)};
  }
  return {terminalGap(i + 1, above.M, p.TGOP, p.TGEP), terminalGap(i + 1, above.V, p.TGOP, p.TGEP),
          terminalGap(i + 1, above.H, p.TGOP, p.TGEP)};
}

inline void handOver(int i, int iBegin, const LaneScores& last, const ChunkEdge& edge) {
  if (edge.out == nullptr) return;
  double* out = edge.out + static_cast<std::size_t>(i - iBegin) * 3 * kLanes;
  _mm256_storeu_pd(out, last.M);
  _mm256_storeu_pd(out + kLanes, last.V);
  _mm256_storeu_pd(out + 2 * kLanes, last.H);
}

struct RowRange {
  int columns;
  int iBegin;
  std::size_t pitch;
};

// Entry j + 1 of a row from the entry on its left (left, on return the new one)
// and the one above it (diag, on return the old entry j + 1); gives the cell's
// direction word.
template <bool kFinite, class Reader>
__attribute__((always_inline)) inline std::uint32_t nextEntry(const Reader& scores, const LanePenalties& p, int j,
                                                              LaneScores& diag, LaneScores& left, RowView rows) {
  __m256d s, rs;
  scores.at(j, s, rs);
  const std::size_t at = static_cast<std::size_t>(j + 1) * kLanes;
  const LaneScores up = loadScores(rows, at);
  std::uint32_t word;
  left = cell<kFinite>(up, diag, left, s, rs, p, word);
  storeScores(rows, at, left);
  diag = up;
  return word;
}

// The cells of one row after entry 0, which the caller has set; two entries at a
// time, as they share their direction bytes.
template <class Scores, bool kFinite>
inline LaneScores rowAfterEdge(const Scores& row, const LanePenalties& p, int columns, LaneScores diag, LaneScores left,
                               RowView rows, std::uint8_t* directions) {
  const auto scores = row.reader();
  int j = 0;
  for (; j + 1 < columns; j += 2) {
    const std::uint32_t even = nextEntry<kFinite>(scores, p, j, diag, left, rows);
    const std::uint32_t both = even | (nextEntry<kFinite>(scores, p, j + 1, diag, left, rows) << 4);
    std::memcpy(directions + static_cast<std::size_t>(j >> 1) * kLanes, &both, sizeof both);
  }
  if (j < columns) {
    const std::uint32_t even = nextEntry<kFinite>(scores, p, j, diag, left, rows);
    std::memcpy(directions + static_cast<std::size_t>(j >> 1) * kLanes, &even, sizeof even);
  }
  return left;
}

// Row i alone: on entry the rows hold row i, on return row i+1.
template <class Scores, bool kFinite>
void oneRow(const Scores& scores, const LanePenalties& p, int i, const RowRange& range, RowView rows,
            std::uint8_t* directions, const ChunkEdge& edge) {
  const LaneScores diag = loadScores(rows, 0);
  const LaneScores left = leftEdge(i, range.iBegin, diag, edge, p);
  storeScores(rows, 0, left);
  const LaneScores last = rowAfterEdge<Scores, kFinite>(scores, p, range.columns, diag, left, rows, directions);
  handOver(i, range.iBegin, last, edge);
}

// Sweep row t of a lone sequence in column chunks: lane k of the group on main row
// t - 4 group - k. fromLeft: lane 3 of the group on the left one sweep row before
// (M, V, H), or nullptr for the boundary column.
template <class Scores, bool kFinite>
void skewedRow(const Scores& scores, const LanePenalties& p, int t, int width, RowView rows, std::uint8_t* directions,
               const double* fromLeft) {
  const LaneScores diag = loadScores(rows, 0);
  // Lanes 1..3 start from the last entries lanes 0..2 filled one sweep row before;
  // lane 0 from the group on the left, or from the boundary column.
  const LaneScores handed = loadScores(rows, static_cast<std::size_t>(width) * kLanes);
  LaneScores boundary;
  if (fromLeft != nullptr) {
    boundary = {_mm256_set1_pd(fromLeft[0]), _mm256_set1_pd(fromLeft[1]), _mm256_set1_pd(fromLeft[2])};
  } else {
    boundary = {terminalGap(t + 1, diag.M, p.TGOP, p.TGEP), terminalGap(t + 1, diag.V, p.TGOP, p.TGEP),
                terminalGap(t + 1, diag.H, p.TGOP, p.TGEP)};
  }
  constexpr int kFromLeftLane = _MM_SHUFFLE(2, 1, 0, 0);
  auto edgeOf = [&](__m256d fromLanes, __m256d fromBoundary) {
    return _mm256_blend_pd(_mm256_permute4x64_pd(fromLanes, kFromLeftLane), fromBoundary, 0x1);
  };
  const LaneScores left{edgeOf(handed.M, boundary.M), edgeOf(handed.V, boundary.V), edgeOf(handed.H, boundary.H)};
  storeScores(rows, 0, left);
  rowAfterEdge<Scores, kFinite>(scores, p, width, diag, left, rows, directions);
}

template <class Scores>
void lanesRows(const KernelArgs& a, const ChunkEdge& edge) {
  const PairScoreTable& table = *a.table;
  const RowRange range{a.columns, a.iBegin,
                       edge.pitch != 0 ? edge.pitch : direction::rowBytes(a.columns, kLanes)};
  const LanePenalties p(a.penalties);
  for (int i = a.iBegin; i < a.iEnd; ++i) {
    const Scores scores(table, i, a.lookup);
    std::uint8_t* at = a.directions + static_cast<std::size_t>(i - a.iBegin) * range.pitch;
    if (a.finiteScores && table.finiteRow(i)) {
      oneRow<Scores, true>(scores, p, i, range, a.rows, at, edge);
    } else {
      oneRow<Scores, false>(scores, p, i, range, a.rows, at, edge);
    }
  }
}

template <class Scores>
void skewedRows(const KernelArgs& a, const SkewGroup& group) {
  const PairScoreTable& table = *a.table;
  const std::int32_t* const lookup = a.lookup;
  const int width = a.columns;
  const GapPenalties& penalties = a.penalties[0];
  const double* const boundary = a.boundary;
  const int tBegin = a.iBegin, tEnd = a.iEnd;
  const RowView rows = a.rows;
  std::uint8_t* const directions = a.directions;
  const bool finiteScores = a.finiteScores;
  const GapPenalties same[kLanes] = {penalties, penalties, penalties, penalties};
  const LanePenalties p(same);
  const int lastRow = table.rows() - 1;
  const int lanesBefore = kLanes * group.index;  // the lanes of the groups on the left
  const std::size_t pitch = group.pitch != 0 ? group.pitch : direction::rowBytes(width, kLanes);
  const std::size_t last = static_cast<std::size_t>(width) * kLanes + (kLanes - 1);
  for (int t = tBegin; t < tEnd; ++t) {
    // A lane before its first row or past its last looks up a row that exists.
    int rowOfLane[kLanes];
    bool finite = finiteScores;
    for (int k = 0; k < kLanes; ++k) {
      rowOfLane[k] = std::min(std::max(t - lanesBefore - k, 0), lastRow);
      finite = finite && table.finiteRow(rowOfLane[k]);
    }
    const Scores scores(table, rowOfLane, lookup);
    std::uint8_t* at = directions + static_cast<std::size_t>(t - tBegin) * pitch;
    const double* fromLeft = group.in != nullptr ? group.in + 3 * static_cast<std::size_t>(t - tBegin) : nullptr;
    if (finite) {
      skewedRow<Scores, true>(scores, p, t, width, rows, at, fromLeft);
    } else {
      skewedRow<Scores, false>(scores, p, t, width, rows, at, fromLeft);
    }
    if (group.out != nullptr) {
      double* out = group.out + 3 * static_cast<std::size_t>(t - tBegin + 1);
      out[0] = rows.M[last];
      out[1] = rows.V[last];
      out[2] = rows.H[last];
    }
    // Lanes whose first row is still to come go back to row 0.
    if (t + 1 - lanesBefore < kLanes)
      initialiseSkewedRowZero(rows, width, boundary, std::max(0, t + 1 - lanesBefore), group.index);
  }
}

}  // namespace

bool avx2KernelBuilt() { return true; }

void fillRowsAvx2Lanes(const KernelArgs& a, const ChunkEdge& edge) {
  static_assert(kLanes == 4, "one AVX2 register of four doubles holds the lanes");
  assert(a.lookup != nullptr && a.table->codeCount() <= PairScoreTable::kMaxCodes);
  if (usesCodePairs(a.table->codeCount())) {
    lanesRows<ComboScores>(a, edge);
  } else {
    lanesRows<CodeScores>(a, edge);
  }
}

void fillRowsAvx2Skewed(const KernelArgs& a, const SkewGroup& group) {
  assert(a.lookup != nullptr && a.table->codeCount() <= PairScoreTable::kMaxCodes);
  if (usesCodePairs(a.table->codeCount())) {
    skewedRows<ComboScores>(a, group);
  } else {
    skewedRows<CodeScores>(a, group);
  }
}

#else

bool avx2KernelBuilt() { return false; }

void fillRowsAvx2Skewed(const KernelArgs&, const SkewGroup&) {
  // Never chosen where the processor or the build lacks AVX2.
  std::abort();
}

void fillRowsAvx2Lanes(const KernelArgs& a, const ChunkEdge& edge) { fillRowsScalarLanes(a, edge); }

#endif

}  // namespace pelorine
