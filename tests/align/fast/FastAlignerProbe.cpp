/*
 * Runs the fast fill by itself, without a traceback, and unpacks the interleaved lanes into plain
 * tables that tests can compare cell by cell with the reference. Both functions prepare a sweep,
 * set its starting rows, and only then fill blocks, since each block continues from the rows left
 * by the one before. One reads the packed directions after a single block; the other copies the
 * score rows after every filled row. The aligner's direction buffer is shared state, so each call
 * overwrites what the last one left there.
 */
#include "FastAlignerProbe.hpp"

#include <cstring>
#include <vector>

#include "align/fast/Sweep.hpp"

namespace pelorine {

std::vector<FastAlignerProbe::ExpandedLane> FastAlignerProbe::fillExpanded(FastAligner& aligner,
                                                                         const PairScoreTable& table,
                                                                         const LaneInput* lanes, int laneCount) {
  // Every row's directions are read below.
  FastAligner::Sweep sweep;
  sweep.table = &table;
  aligner.prepare(sweep, lanes, laneCount, aligner.kernel_, true);
  sweep.initialiseRows();
  aligner.fillBlock(sweep, 0);
  std::vector<ExpandedLane> result(laneCount);
  for (int k = 0; k < laneCount; ++k) {
    const std::size_t end = sweep.endEntry(k);
    ExpandedLane& out = result[k];
    out.endState = endStateOf(sweep.view.M[end], sweep.view.V[end], sweep.view.H[end]);
    const int n = sweep.rows, m = sweep.lengths[k];
    out.DM.assign(n + 1, std::vector<std::uint64_t>(m + 1, 0));
    out.DV = out.DM;
    out.DH = out.DM;
    const DirectionCursor cursor = sweep.cursor(aligner.directions_.data(), 0, k);
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= m; ++j) {
        // The corner has no predecessor, so it keeps the 0 it was assigned above.
        if (i == 0 && j == 0) continue;
        if (i == 0 || j == 0) {
          // Boundary cells are not read through the cursor: row 0 can only be reached by
          // horizontal gaps and column 0 by vertical ones, in all three tables.
          const std::uint64_t boundary = i == 0 ? kHorizontalGap : kVerticalGap;
          out.DM[i][j] = out.DV[i][j] = out.DH[i][j] = boundary;
          continue;
        }
        const std::uint8_t cell = cursor.at(i, j);
        out.DM[i][j] = direction::matchFrom(cell);
        out.DV[i][j] = direction::verticalFrom(cell);
        out.DH[i][j] = direction::horizontalFrom(cell);
      }
    }
  }
  return result;
}

std::vector<FastAlignerProbe::ScoreLane> FastAlignerProbe::fillScores(FastAligner& aligner, const PairScoreTable& table,
                                                                     const LaneInput* lanes, int laneCount) {
  FastAligner::Sweep sweep;
  sweep.table = &table;
  aligner.prepare(sweep, lanes, laneCount, aligner.kernel_);
  // One row per block, so that the rows after every filled row can be kept.
  sweep.plan.blockRows = 1;
  sweep.plan.blocks = sweep.fillRows;
  sweep.plan.directionBytes = sweep.directionRowBytes();
  // The plan was replaced after prepare, so the buffer must be made to fit the new block size
  // before filling.
  aligner.directions_.reserve(static_cast<std::size_t>(sweep.plan.directionBytes));
  // M, V and H lie one after another from view.M, so one copy of this length takes all three.
  const std::size_t rowDoubles = 3 * sweep.rowEntries();
  // Slot 0 holds the starting rows and slot r the rows after r filled rows, hence one slot more
  // than fillRows.
  std::vector<double> after(rowDoubles * (static_cast<std::size_t>(sweep.fillRows) + 1));
  sweep.initialiseRows();
  std::memcpy(after.data(), sweep.view.M, rowDoubles * sizeof(double));
  for (int block = 0; block < sweep.fillRows; ++block) {
    aligner.fillBlock(sweep, block);
    std::memcpy(after.data() + rowDoubles * (block + 1), sweep.view.M, rowDoubles * sizeof(double));
  }
  std::vector<ScoreLane> result(laneCount);
  for (int k = 0; k < laneCount; ++k) {
    const int n = sweep.rows, m = sweep.lengths[k];
    ScoreLane& out = result[k];
    out.M.assign(n + 1, std::vector<double>(m + 1, 0.0));
    out.V = out.M;
    out.H = out.M;
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= m; ++j) {
        // A skewed sweep holds entry j of main row i in the lane of its chunk, which
        // reaches row i that many filled rows later.
        std::size_t filled = static_cast<std::size_t>(i);
        std::size_t at = static_cast<std::size_t>(j) * sweep.stride + k;
        if (sweep.skewWidth > 0) {
          // With skewWidth 10, j = 10 gives chunk 0, entry 10, and j = 11 gives chunk 1, entry 1;
          // j = 25 gives chunk 2, entry 5, read two filled rows later than i. Column 0 is entry 0
          // of chunk 0.
          const int chunk = j == 0 ? 0 : (j - 1) / sweep.skewWidth;
          const int entry = j - chunk * sweep.skewWidth;
          filled += static_cast<std::size_t>(chunk);
          at = static_cast<std::size_t>(chunk / kLanes) * sweep.groupEntries() +
               static_cast<std::size_t>(entry) * kLanes + chunk % kLanes;
        }
        const double* rows = after.data() + rowDoubles * filled;
        out.M[i][j] = rows[at];
        out.V[i][j] = rows[sweep.rowEntries() + at];
        out.H[i][j] = rows[2 * sweep.rowEntries() + at];
      }
    }
  }
  return result;
}

}  // namespace pelorine
