#include "align/fast/Kernels.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include <omp.h>

namespace pelorine {

bool scoresStayFinite(const PairScoreTable& table, const GapPenalties* penalties, int laneCount, int columns) {
  // A row whose terms are NaN (an empty main column) still keeps the scores finite
  // on the exact path: its gap-opening candidates lose and the extensions stay.
  // A pair score that is not finite would carry NaN or infinity into later rows.
  if (!table.pairsFinite()) return false;
  double largest = table.largestMagnitude();
  for (int k = 0; k < laneCount; ++k) {
    for (double penalty : {penalties[k].HGOP, penalties[k].HGEP, penalties[k].VGOP, penalties[k].VGEP,
                           penalties[k].TGOP, penalties[k].TGEP}) {
      if (!std::isfinite(penalty)) return false;
      largest = std::max(largest, std::fabs(penalty));
    }
  }
  // Every score is a sum of at most two terms per step along a path of at most
  // rows + columns steps, each term bounded by largest.
  const double steps = static_cast<double>(table.rows()) + static_cast<double>(columns) + 2.0;
  return 4.0 * steps * largest < 1e300;
}

void initialiseRowZero(RowView rows, int columns, int laneCount, const GapPenalties* penalties) {
  for (int k = 0; k < laneCount; ++k) {
    rows.M[k] = rows.V[k] = rows.H[k] = 0.0;
    if (columns == 0) continue;
    const double TGOP = penalties[k].TGOP, TGEP = penalties[k].TGEP;
    for (int j = 1; j <= columns; ++j) {
      const int at = j * laneCount + k, before = at - laneCount;
      rows.M[at] = terminalGap(j, rows.M[before], TGOP, TGEP);
      rows.V[at] = terminalGap(j, rows.V[before], TGOP, TGEP);
      rows.H[at] = terminalGap(j, rows.H[before], TGOP, TGEP);
    }
  }
}

void boundaryRow(const GapPenalties& penalties, int positions, double* boundary) {
  boundary[0] = 0.0;
  for (int position = 1; position <= positions; ++position)
    boundary[position] = terminalGap(position, boundary[position - 1], penalties.TGOP, penalties.TGEP);
}

void initialiseSkewedRowZero(RowView rows, int width, const double* boundary, int firstLane, int group) {
  // Entry 0 of a lane repeats the last entry of the lane on its left.
  for (int k = firstLane; k < kLanes; ++k) {
    const double* values = boundary + static_cast<std::size_t>(kLanes * group + k) * width;
    for (int e = 0; e <= width; ++e) {
      const std::size_t at = static_cast<std::size_t>(e) * kLanes + k;
      rows.M[at] = rows.V[at] = rows.H[at] = values[e];
    }
  }
}

namespace {

// x when take, else y, without a branch: the choices follow the data and would
// defeat a branch predictor.
inline double choose(bool take, double x, double y) {
  std::uint64_t bitsX, bitsY;
  std::memcpy(&bitsX, &x, sizeof x);
  std::memcpy(&bitsY, &y, sizeof y);
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(take);
  const std::uint64_t bits = (bitsX & mask) | (bitsY & ~mask);
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// One lane of one row, in place: on entry the rows hold row i, on return row i+1.
// At cell (i+1, j+1): up = row i at j+1, left = row i+1 at j, diag = row i at j.
//   V = max((M_up + VGOP) - r*s, V_up + VGEP)       ties open
//   H = max((M_left + HGOP) - r*s, H_left + HGEP)   ties open
//   M = max(M_diag + s, V_diag + s, H_diag + s)     ties to match, then vertical
// Every comparison is ordered, so a NaN candidate never wins.
// edgeIn / edgeOut: this lane's M of the row in a chunk edge (V and H follow at
// kStride and 2 * kStride), or nullptr.
// scores: the table's row, s and r*s side by side per code.
template <int kStride, bool kFinite>
inline void rollRow(const double* scores, const std::int32_t* codes, int columns, const GapPenalties& p, int i,
                    double* M, double* V, double* H, std::uint8_t* directions, const double* edgeIn, double* edgeOut) {
  double diagM = M[0], diagV = V[0], diagH = H[0];
  if (edgeIn != nullptr) {
    M[0] = edgeIn[0];
    V[0] = edgeIn[kStride];
    H[0] = edgeIn[2 * kStride];
  } else {
    M[0] = terminalGap(i + 1, M[0], p.TGOP, p.TGEP);
    V[0] = terminalGap(i + 1, V[0], p.TGOP, p.TGEP);
    H[0] = terminalGap(i + 1, H[0], p.TGOP, p.TGEP);
  }
  double leftM = M[0], leftH = H[0];
  for (int j = 0; j < columns; ++j) {
    const int code = codes[j * kStride];
    const double s = scores[2 * code];
    const double rs = scores[2 * code + 1];
    const std::size_t up = static_cast<std::size_t>(j + 1) * kStride;
    const double upM = M[up], upV = V[up], upH = H[up];

    const double verticalOpen = (upM + p.VGOP) - rs;
    const double verticalExtend = upV + p.VGEP;
    const bool verticalOpens = verticalOpen >= verticalExtend;
    // With finite candidates the maximum is the same value as the choice below.
    const double v = kFinite ? (verticalExtend > verticalOpen ? verticalExtend : verticalOpen)
                             : choose(verticalOpens, verticalOpen, verticalExtend);

    const double horizontalOpen = (leftM + p.HGOP) - rs;
    const double horizontalExtend = leftH + p.HGEP;
    const bool horizontalOpens = horizontalOpen >= horizontalExtend;
    const double h = kFinite ? (horizontalExtend > horizontalOpen ? horizontalExtend : horizontalOpen)
                             : choose(horizontalOpens, horizontalOpen, horizontalExtend);

    const double a = diagM + s;
    const double b = diagV + s;
    const double c = diagH + s;
    // if (a >= b && a >= c) match; else if (b >= a && b >= c) vertical; else
    // horizontal -- written without short circuits so that it compiles to selects.
    const bool fromMatch = (a >= b) & (a >= c);
    const bool fromVertical = !fromMatch & (b >= a) & (b >= c);
    const double m = choose(fromMatch, a, choose(fromVertical, b, c));
    const auto state = static_cast<std::uint8_t>(3 - 2 * fromMatch - fromVertical);
    M[up] = m;
    V[up] = v;
    H[up] = h;
    const auto cell = static_cast<std::uint8_t>(state | (verticalOpens ? direction::kVerticalOpened : 0) |
                                                (horizontalOpens ? direction::kHorizontalOpened : 0));
    // The even entry of a byte comes first and sets it whole.
    std::uint8_t& byte = directions[static_cast<std::size_t>(j >> 1) * kStride];
    byte = (j & 1) != 0 ? static_cast<std::uint8_t>(byte | (cell << 4)) : cell;
    diagM = upM;
    diagV = upV;
    diagH = upH;
    leftM = m;
    leftH = h;
  }
  if (edgeOut != nullptr) {
    const std::size_t last = static_cast<std::size_t>(columns) * kStride;
    edgeOut[0] = M[last];
    edgeOut[kStride] = V[last];
    edgeOut[2 * kStride] = H[last];
  }
}

}  // namespace

void fillRowsScalar(const KernelArgs& a, const ChunkEdge& edge) {
  const PairScoreTable& table = *a.table;
  const int iBegin = a.iBegin, iEnd = a.iEnd;
  const RowView rows = a.rows;
  std::uint8_t* const directions = a.directions;
  const bool finiteScores = a.finiteScores;
  const std::int32_t* const codes = a.codes;
  const int columns = a.columns;
  const GapPenalties& penalties = a.penalties[0];
  const std::size_t pitch = edge.pitch != 0 ? edge.pitch : direction::rowBytes(columns, 1);
  for (int i = iBegin; i < iEnd; ++i) {
    std::uint8_t* rowDirections = directions + static_cast<std::size_t>(i - iBegin) * pitch;
    const std::size_t at = static_cast<std::size_t>(i - iBegin) * 3;
    const double* in = edge.in != nullptr ? edge.in + at : nullptr;
    double* out = edge.out != nullptr ? edge.out + at : nullptr;
    if (finiteScores && table.finiteRow(i)) {
      rollRow<1, true>(table.row(i), codes, columns, penalties, i, rows.M, rows.V, rows.H, rowDirections, in, out);
    } else {
      rollRow<1, false>(table.row(i), codes, columns, penalties, i, rows.M, rows.V, rows.H, rowDirections, in, out);
    }
  }
}

void fillRowsScalarLanes(const KernelArgs& a, const ChunkEdge& edge) {
  const PairScoreTable& table = *a.table;
  const int iBegin = a.iBegin, iEnd = a.iEnd;
  const RowView rows = a.rows;
  std::uint8_t* const directions = a.directions;
  const bool finiteScores = a.finiteScores;
  const std::int32_t* const codes = a.codes;
  const int columns = a.columns;
  const GapPenalties* const penalties = a.penalties;
  const std::size_t pitch = edge.pitch != 0 ? edge.pitch : direction::rowBytes(columns, kLanes);
  for (int i = iBegin; i < iEnd; ++i) {
    std::uint8_t* rowDirections = directions + static_cast<std::size_t>(i - iBegin) * pitch;
    const std::size_t at = static_cast<std::size_t>(i - iBegin) * 3 * kLanes;
    for (int k = 0; k < kLanes; ++k) {
      const double* in = edge.in != nullptr ? edge.in + at + k : nullptr;
      double* out = edge.out != nullptr ? edge.out + at + k : nullptr;
      if (finiteScores && table.finiteRow(i)) {
        rollRow<kLanes, true>(table.row(i), codes + k, columns, penalties[k], i, rows.M + k, rows.V + k, rows.H + k,
                              rowDirections + k, in, out);
      } else {
        rollRow<kLanes, false>(table.row(i), codes + k, columns, penalties[k], i, rows.M + k, rows.V + k, rows.H + k,
                               rowDirections + k, in, out);
      }
    }
  }
}

void buildLaneLookup(const std::int32_t* codes, int columns, int codeCount, std::int32_t* lookup) {
  static_assert(kLanes % 4 == 0, "whole AVX2 registers of lanes");
  static_assert(4 * sizeof(std::uint16_t) == kLookupInts * sizeof(std::int32_t), "four 16-bit offsets per group");
  static_assert(2 * PairScoreTable::kMaxCodes <= 0xffff, "offsets within a row fit 16 bits");
  const bool pairs = usesCodePairs(codeCount);
  for (int j = 0; j < columns; ++j) {
    for (int q = 0; q < kLanes / 4; ++q) {
      const std::int32_t* c = codes + static_cast<std::size_t>(j) * kLanes + 4 * q;
      std::int32_t* out = lookup + (static_cast<std::size_t>(j) * (kLanes / 4) + q) * kLookupInts;
      if (pairs) {
        out[0] = kComboDoubles * (c[0] * codeCount + c[1]);
        out[1] = kComboDoubles * (c[2] * codeCount + c[3]);
      } else {
        const std::uint16_t offsets[4] = {static_cast<std::uint16_t>(2 * c[0]), static_cast<std::uint16_t>(2 * c[1]),
                                          static_cast<std::uint16_t>(2 * c[2]), static_cast<std::uint16_t>(2 * c[3])};
        std::memcpy(out, offsets, sizeof offsets);
      }
    }
  }
}

bool processorHasAvx2() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  return avx2KernelBuilt() && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace pelorine
