// The fast form of the three-state fill: the same recurrence, comparisons and
// summation order as FNW::fillScoreMatrices, with rolled score rows and four bits of
// directions per cell. Several sequences can share one sweep over the main profile
// in lanes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "align/FNW.hpp"
#include "align/TerminalGaps.hpp"
#include "align/fast/Direction.hpp"
#include "align/fast/PairScoreTable.hpp"

namespace pelorine {

// Sequences swept together: lane k of a row buffer entry j sits at j * kLanes + k.
constexpr int kLanes = 4;

// Score rows of one sweep. Row buffers hold (columns + 1) entries per lane.
struct RowView {
  double* M;
  double* V;
  double* H;
};

// Whether no score of a sweep can become NaN or infinite except through the rows
// the table marks as not finite: then, in the other rows, max(extend, open) gives
// the very value of "open >= extend ? open : extend" and shortens the chain of
// dependent operations along a row.
bool scoresStayFinite(const PairScoreTable& table, const GapPenalties* penalties, int laneCount, int columns);

// Writes row 0 (the terminal boundary) into the rows, lanes interleaved by laneCount.
void initialiseRowZero(RowView rows, int columns, int laneCount, const GapPenalties* penalties);

// A column chunk of a wavefront fill, which several threads share by columns. The
// chunk's row buffers start one entry to the left of its first column: that entry
// is not computed but taken, row by row, from in, which the chunk on the left
// wrote; the chunk's last entry goes to out for the chunk on the right. Both hold
// per stored row (row iBegin+1 first) M, V and H of every lane: 3 * laneCount
// doubles. pitch is the bytes of one direction row of the whole sweep. With no
// edge (in == nullptr), entry 0 is the boundary column of the reference.
struct ChunkEdge {
  const double* in = nullptr;
  double* out = nullptr;
  std::size_t pitch = 0;  // 0: columns * laneCount
};

// What a kernel reads and writes for one run of rows: it rolls the rows from row
// iBegin to row iEnd (iEnd > iBegin), writing the direction bytes of rows iBegin+1
// .. iEnd to directions (row by row, direction::rowBytes(columns, lanes) bytes each). codes holds
// columns * lanes residue codes, lanes interleaved.
struct KernelArgs {
  const PairScoreTable* table = nullptr;
  const std::int32_t* codes = nullptr;
  // AVX2: kLookupInts ints per column and group of four lanes made by
  // buildLaneLookup; nullptr for the portable kernels.
  const std::int32_t* lookup = nullptr;
  int columns = 0;                           // entries per lane; a skewed sweep's chunk width
  const GapPenalties* penalties = nullptr;  // one per lane; one for a lone sequence
  const double* boundary = nullptr;          // a skewed sweep's boundaryRow
  int iBegin = 0;                            // a skewed sweep's sweep rows tBegin ..
  int iEnd = 0;                              // .. tEnd
  RowView rows{};
  std::uint8_t* directions = nullptr;
  bool finiteScores = false;
};

// One sequence (FillKernel::Scalar), and kLanes sequences in portable code or in
// AVX2 double lanes.
void fillRowsScalar(const KernelArgs& args, const ChunkEdge& edge = ChunkEdge{});
void fillRowsScalarLanes(const KernelArgs& args, const ChunkEdge& edge = ChunkEdge{});
void fillRowsAvx2Lanes(const KernelArgs& args, const ChunkEdge& edge = ChunkEdge{});

// One sequence alone in all four lanes: its positions cut into kLanes chunks of
// width entries, chunk k in lane k (codes and lookup interleaved as for four
// sequences). At sweep row t lane k fills main row t - k, so the left edge of its
// row is the last entry of lane k-1, filled one sweep row before; lane 0's is the
// boundary column. Sweep rows run from 0 to table.rows() + 4G - 2 for G groups
// (below). A lane outside its rows computes values nothing reads, except before its
// first row, where its entries are put back to row 0. The directions of sweep row t
// come at (t - tBegin) * pitch: entry e of lane k at e * kLanes + k.
//
// Threads may share a skewed sweep, each filling one group of four lanes: group c
// holds lanes 4c .. 4c+3 of all 4G, lane g on main row t - g at sweep row t, and
// its lane 0 starts each row from lane 3 of group c-1 as that group left it one
// sweep row before: in[3 s .. 3 s + 2] (M, V, H) after sweep row tBegin - 1 + s.
// The group writes its own lane 3 to out likewise (slot 0 is the caller's).
struct SkewGroup {
  int index = 0;
  const double* in = nullptr;   // nullptr: group 0, whose lane 0 has the boundary column
  double* out = nullptr;        // nullptr: the last group
  std::size_t pitch = 0;        // bytes of one direction row of the sweep; 0: width * kLanes
};
// args: the lookup, the chunk width as columns, the boundary row at every sequence
// position (boundaryRow), the sweep rows as iBegin .. iEnd.
void fillRowsAvx2Skewed(const KernelArgs& args, const SkewGroup& group = SkewGroup{});

// Row 0 along positions 0 .. positions, accumulated as initialiseRowZero does.
void boundaryRow(const GapPenalties& penalties, int positions, double* boundary);

// Row 0 of group `group` of a skewed sweep, lanes firstLane .. kLanes-1: entry e of
// lane k holds the boundary row at sequence position (4 group + k) width + e.
void initialiseSkewedRowZero(RowView rows, int width, const double* boundary, int firstLane = 0, int group = 0);

// The shortest sequence the skewed kernel takes, and the chunk width for a sweep of
// `groups` groups, which holds only when the last position falls in the last lane.
constexpr int kSkewMinLength = 64;
inline int skewWidthFor(int length, int groups) { return (length + kLanes * groups - 1) / (kLanes * groups); }
inline bool lastPositionInLastLane(int length, int groups) {
  return static_cast<std::int64_t>(kLanes * groups - 1) * skewWidthFor(length, groups) < length;
}

// The AVX2 kernels find the scores of a group of four lanes at a column through the
// lookup, kLookupInts ints per column and group. A narrow matrix (at most
// kComboCodes codes, usesCodePairs) gets a per-row table of every pair of codes,
// each entry {s(a), s(b), r x s(a), r x s(b)}, and the lookup holds the offsets (in
// doubles) of the entries (c0, c1) and (c2, c3): two loads give the four lanes. For
// a wider matrix that table would cost more to build than the row it serves, so
// each lane reads {s, r x s} of its code from the table's row itself, and the
// lookup holds the four offsets 2 c0 .. 2 c3, 16 bits each.
constexpr int kComboCodes = 8;
constexpr int kComboDoubles = 4;
constexpr int kLookupInts = 2;
inline bool usesCodePairs(int codeCount) { return codeCount <= kComboCodes; }
void buildLaneLookup(const std::int32_t* codes, int columns, int codeCount, std::int32_t* lookup);

// Whether the AVX2 lanes kernel was built, and whether it can run here.
bool avx2KernelBuilt();
bool processorHasAvx2();

}  // namespace pelorine
