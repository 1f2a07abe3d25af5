// The wavefront fill: one large sweep outside any parallel region is shared out
// among threads by column chunks. Every cell is computed as the single-thread fill
// computes it, from the same inputs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <omp.h>

#include "align/fast/Sweep.hpp"
#include "align/fast/WorkerTeam.hpp"

namespace pelorine {

namespace {

// A sweep is shared out only outside the passes' own threads.
bool insideSharedWork() { return omp_in_parallel() || WorkerTeam::inJob(); }

}  // namespace

int FastAligner::wavefrontChunks(const Sweep& sweep) const {
  if (insideSharedWork() || sweep.skewWidth > 0) return 1;
  const std::int64_t cells = static_cast<std::int64_t>(sweep.rows) * sweep.columns;
  if (cells < wavefrontMinCells_) return 1;
  int threads = wavefrontThreads_;
  // Chunks narrower than this spend more on handing rows over than on filling them.
  constexpr int kMinChunkColumns = 512;
  // Narrow or not, every chunk holds two entries at least (whole direction bytes).
  const int byWidth = wavefrontNarrowChunks_ ? sweep.columns / 2 : sweep.columns / kMinChunkColumns;
  threads = std::min(threads, std::max(1, byWidth));
  return std::max(1, threads);
}

namespace {

// The rows a part fills between two hand-overs: a hand-over costs the reading part
// a few cache misses and, when it waits, a wake-up, so it should come with some
// thousands of cells; but the part on the far right starts only once every part
// on its left has handed over its first group, so not with too many.
int handOverRows(int wanted, std::size_t cellsPerRow) {
  if (wanted > 0) return wanted;
  constexpr std::size_t kHandOverCells = 16384;
  constexpr int kFewestRows = 8, kMostRows = 64;
  const std::size_t rows = kHandOverCells / std::max<std::size_t>(1, cellsPerRow);
  return static_cast<int>(std::min<std::size_t>(kMostRows, std::max<std::size_t>(kFewestRows, rows)));
}

// The one hand-over loop of both shared fills. Part c of `parts` (column chunks or
// groups of skewed lanes) fills rows [iBegin, iEnd) `groupRows` at a time, each
// group once part c-1 has finished all but `lag` of the same rows, which it hands
// over as it goes; start(c) runs for every part before any part fills, finish(c)
// after part c's last group.
template <class Start, class Fill, class Finish>
void fillInTurns(int parts, int iBegin, int iEnd, int groupRows, int lag, Start start, Fill fill, Finish finish) {
  for (int c = 0; c < parts; ++c) start(c);
  // One member of the team per part, the calling thread one of them; a member
  // that waits for its left neighbour's rows sleeps after a brief spin.
  std::unique_ptr<WaitableCount[]> done(new WaitableCount[static_cast<std::size_t>(parts)]);
  WorkerTeam::shared().run(parts, [&](int c) {
    for (int r0 = iBegin; r0 < iEnd; r0 += groupRows) {
      const int r1 = std::min(iEnd, r0 + groupRows);
      if (c > 0) done[c - 1].waitFor(r1 - lag, WaitableCount::kHandOverSpinMicroseconds);
      fill(c, r0, r1);
      done[c].publish(r1);
    }
    finish(c);
  });
}

}  // namespace

// Chunk c owns sequence positions [bound(c), bound(c+1)) and fills them group of
// rows by group of rows, each group once chunk c-1 has finished it: the chunk on the
// left hands over, per row, the scores of its last entry (an edge), which stand in
// for the boundary column. Each chunk rolls its own copy of its part of the rows,
// so no two threads write one score; only the direction rows are shared, by
// disjoint column ranges.
void FastAligner::fillBlockWavefront(const Sweep& sweep, int block, int chunks) {
  const int iBegin = block * sweep.plan.blockRows;
  const int iEnd = std::min(sweep.rows, iBegin + sweep.plan.blockRows);
  const int stride = sweep.stride;
  const int columns = sweep.columns;
  // Every chunk but the last starts on an even entry and so holds whole direction
  // bytes: no two threads write one.
  auto bound = [&](int c) {
    return c == chunks ? columns : static_cast<int>(static_cast<std::int64_t>(columns) * c / chunks) & ~1;
  };
  // Per chunk: three rows of (width + 1) entries, padded to whole cache lines.
  auto padded = [](std::size_t doubles) { return (doubles + 7) / 8 * 8; };
  std::vector<std::size_t> rowsAt(static_cast<std::size_t>(chunks) + 1, 0);
  for (int c = 0; c < chunks; ++c) {
    const std::size_t entries = static_cast<std::size_t>(bound(c + 1) - bound(c) + 1) * stride;
    rowsAt[c + 1] = rowsAt[c] + 3 * padded(entries);
  }
  const std::size_t edgeDoubles = padded(static_cast<std::size_t>(iEnd - iBegin) * 3 * stride);
  double* chunkRows = chunkRows_.reserve(rowsAt[chunks] + 8);
  double* edges = edges_.reserve(edgeDoubles * (chunks - 1) + 8);
  const std::size_t pitch = direction::rowBytes(columns, stride);
  std::uint8_t* directions = directions_.data();
  auto rowsOf = [&](int c) {
    const std::size_t rowStride = (rowsAt[c + 1] - rowsAt[c]) / 3;
    double* own = chunkRows + rowsAt[c];
    return RowView{own, own + rowStride, own + 2 * rowStride};
  };
  auto entriesOf = [&](int c) { return static_cast<std::size_t>(bound(c + 1) - bound(c) + 1) * stride; };
  // Every chunk takes its starting rows before any chunk gives back its last ones.
  auto start = [&](int c) {
    const RowView rows = rowsOf(c);
    const std::size_t from = static_cast<std::size_t>(bound(c)) * stride;
    std::memcpy(rows.M, sweep.view.M + from, entriesOf(c) * sizeof(double));
    std::memcpy(rows.V, sweep.view.V + from, entriesOf(c) * sizeof(double));
    std::memcpy(rows.H, sweep.view.H + from, entriesOf(c) * sizeof(double));
  };
  auto fill = [&](int c, int r0, int r1) {
    const std::size_t edgeAt = static_cast<std::size_t>(r0 - iBegin) * 3 * stride;
    ChunkEdge edge;
    edge.pitch = pitch;
    if (c > 0) edge.in = edges + edgeDoubles * (c - 1) + edgeAt;
    if (c + 1 < chunks) edge.out = edges + edgeDoubles * c + edgeAt;
    fillRange(sweep, r0, r1, bound(c), bound(c + 1), rowsOf(c),
              directions + static_cast<std::size_t>(r0 - iBegin) * pitch + static_cast<std::size_t>(bound(c) / 2) * stride,
              edge);
  };
  // The rows of the block's end go back to the sweep's rows (for the end state and
  // the checkpoints); the left entry belongs to the chunk on the left.
  auto finish = [&](int c) {
    const RowView rows = rowsOf(c);
    const std::size_t from = static_cast<std::size_t>(bound(c)) * stride;
    const std::size_t keep = c == 0 ? 0 : static_cast<std::size_t>(stride);
    const std::size_t entries = entriesOf(c);
    std::memcpy(sweep.view.M + from + keep, rows.M + keep, (entries - keep) * sizeof(double));
    std::memcpy(sweep.view.V + from + keep, rows.V + keep, (entries - keep) * sizeof(double));
    std::memcpy(sweep.view.H + from + keep, rows.H + keep, (entries - keep) * sizeof(double));
  };
  const std::size_t chunkCells = static_cast<std::size_t>(columns / chunks) * stride;
  fillInTurns(chunks, iBegin, iEnd, handOverRows(wavefrontGroupRows_, chunkCells), 0, start, fill, finish);
}

int skewGroupsOf(int rows, int length, int threads, std::int64_t minCells, bool narrowGroups) {
  if (static_cast<std::int64_t>(rows) * length < minCells) return 1;
  int groups = threads;
  // Groups narrower than this spend more on their rows' set-up and hand-over than
  // on filling them: a sweep of 1,000 positions against 2,000 rows takes 1.26 ms
  // alone, 0.72 ms in three groups, 0.67 ms in four and as long in six.
  constexpr int kMinGroupColumns = 240;
  // Below about half a million cells per group a helper's wake-up costs more than
  // its share of the sweep.
  constexpr std::int64_t kMinGroupCells = std::int64_t{1} << 19;
  const auto byCells = static_cast<int>(
      std::min<std::int64_t>(groups, static_cast<std::int64_t>(rows) * length / kMinGroupCells));
  if (!narrowGroups) groups = std::min({groups, length / kMinGroupColumns, byCells});
  groups = std::max(1, groups);
  while (groups > 1 && !lastPositionInLastLane(length, groups)) --groups;
  return groups;
}

SweepSharing FastAligner::sharing() const {
  return SweepSharing{insideSharedWork() ? 1 : wavefrontThreads_, wavefrontMinCells_, wavefrontNarrowChunks_};
}

// Group c of the skewed sweep fills its lanes in place, group of rows by group of
// rows, each group once group c-1 has filled the rows before: it reads only the
// last entry of lane 3 of group c-1 one sweep row back, handed over per row. Slot
// 0 of each hand-over is that entry as the block starts, taken from the rows
// before any thread begins.
void FastAligner::fillBlockSkewed(const Sweep& sweep, int block, int groups) {
  const int iBegin = block * sweep.plan.blockRows;
  const int iEnd = std::min(sweep.fillRows, iBegin + sweep.plan.blockRows);
  const std::size_t edgeDoubles = SweepLayout::handOverEntries(iEnd - iBegin);
  double* edges = edges_.reserve(sweep.handOversEntries(iEnd - iBegin));
  const std::size_t last = static_cast<std::size_t>(sweep.skewWidth) * kLanes + (kLanes - 1);
  for (int c = 0; c + 1 < groups; ++c) {
    const RowView rows = sweep.groupView(c);
    double* slot = edges + edgeDoubles * c;
    slot[0] = rows.M[last];
    slot[1] = rows.V[last];
    slot[2] = rows.H[last];
  }
  const std::size_t pitch = direction::rowBytes(sweep.skewWidth, kLanes);
  // Row r1 - 1 reads the hand-over of row r1 - 2: one row less is enough to wait for.
  auto fill = [&](int c, int r0, int r1) {
    SkewGroup group;
    group.index = c;
    const std::size_t slot = 3 * static_cast<std::size_t>(r0 - iBegin);
    if (c > 0) group.in = edges + edgeDoubles * (c - 1) + slot;
    if (c + 1 < groups) group.out = edges + edgeDoubles * c + slot;
    const std::int32_t* lookup = sweep.lookup + static_cast<std::size_t>(c) * sweep.skewWidth * kLookupInts;
    std::uint8_t* directions = directions_.data() + static_cast<std::size_t>(c) * sweep.groupDirectionBytes();
    KernelArgs args;
    args.table = sweep.table;
    args.lookup = lookup;
    args.columns = sweep.skewWidth;
    args.penalties = sweep.penalties;
    args.boundary = sweep.boundary;
    args.iBegin = r0;
    args.iEnd = r1;
    args.rows = sweep.groupView(c);
    args.directions = directions + static_cast<std::size_t>(r0 - iBegin) * pitch;
    args.finiteScores = sweep.finiteScores;
    fillRowsAvx2Skewed(args, group);
  };
  auto nothing = [](int) {};
  const std::size_t groupCells = static_cast<std::size_t>(sweep.skewWidth) * kLanes;
  fillInTurns(groups, iBegin, iEnd, handOverRows(wavefrontGroupRows_, groupCells), 1, nothing, fill, nothing);
}

}  // namespace pelorine
