#include "align/fast/FastAligner.hpp"

#include <cassert>
#include <cstring>
#include <string>

#include "align/fast/Sweep.hpp"

namespace pelorine {

bool sameBits(const WeightMatrix& a, const WeightMatrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    if (!a[r].empty() && std::memcmp(a[r].data(), b[r].data(), a[r].size() * sizeof(double)) != 0) return false;
  }
  return true;
}

bool sequenceCodesOf(const Profile& Q, std::vector<std::int32_t>& codes) {
  codes.clear();
  codes.reserve(Q.columns.size());
  for (const Column& column : Q.columns) {
    if (column.sites.size() != 1) return false;
    const auto& [code, site] = *column.sites.begin();
    if (site.weight != 1) return false;
    codes.push_back(code);
  }
  return true;
}

FastAligner::FastAligner(std::size_t directionBudget, FillKernel kernel)
    : directionBudget_(directionBudget), kernel_(kernel) {}

std::size_t FastAligner::bytesHeld() const {
  return rows_.capacityBytes() + checkpoints_.capacityBytes() + directions_.capacityBytes() +
         codes_.capacityBytes() + lookup_.capacityBytes() + boundary_.capacityBytes() + chunkRows_.capacityBytes() +
         edges_.capacityBytes();
}

void FastAligner::alignBatch(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                             std::string* const* texts, bool* needsInsertion, const std::string& alphabet) {
  if (sweepsLanesOneByOne(laneCount)) {
    for (int k = 0; k < laneCount; ++k) alignBatch(table, lanes + k, 1, texts + k, needsInsertion + k, alphabet);
    return;
  }
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  traceTexts(sweep, lanes, laneCount, texts, needsInsertion, alphabet);
}

bool FastAligner::alignBatchKeepingPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                                         std::string* const* texts, bool* needsInsertion,
                                         const std::string& alphabet, TracedPath* const* paths) {
  if (sweepsLanesOneByOne(laneCount)) {
    bool kept = true;
    for (int k = 0; k < laneCount; ++k)
      kept = alignBatchKeepingPaths(table, lanes + k, 1, texts + k, needsInsertion + k, alphabet, paths + k) && kept;
    return kept;
  }
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  if (sweep.plan.blocks > 1) {
    // The whole path would have every block filled again; the text alone stops at
    // the first insertion.
    traceTexts(sweep, lanes, laneCount, texts, needsInsertion, alphabet);
    return false;
  }
  tracePaths(sweep, lanes, laneCount, paths);
  for (int k = 0; k < laneCount; ++k) {
    needsInsertion[k] = paths[k]->needsInsertion();
    if (!needsInsertion[k]) paths[k]->text(lanes[k].codes, alphabet, *texts[k]);
  }
  return true;
}

std::vector<FastAligner::ExpandedLane> FastAligner::fillExpanded(const PairScoreTable& table, const LaneInput* lanes,
                                                                 int laneCount) {
  // Every row's directions are read below.
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_, true);
  sweep.initialiseRows();
  fillBlock(sweep, 0);
  std::vector<ExpandedLane> result(laneCount);
  for (int k = 0; k < laneCount; ++k) {
    const std::size_t end = sweep.endEntry(k);
    ExpandedLane& out = result[k];
    out.endState = endStateOf(sweep.view.M[end], sweep.view.V[end], sweep.view.H[end]);
    const int n = sweep.rows, m = sweep.lengths[k];
    out.DM.assign(n + 1, std::vector<std::uint64_t>(m + 1, 0));
    out.DV = out.DM;
    out.DH = out.DM;
    const DirectionCursor cursor = sweep.cursor(directions_.data(), 0, k);
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= m; ++j) {
        if (i == 0 && j == 0) continue;
        if (i == 0 || j == 0) {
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

std::vector<FastAligner::ScoreLane> FastAligner::fillScores(const PairScoreTable& table, const LaneInput* lanes,
                                                            int laneCount) {
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  // One row per block, so that the rows after every filled row can be kept.
  sweep.plan.blockRows = 1;
  sweep.plan.blocks = sweep.fillRows;
  sweep.plan.directionBytes = static_cast<std::uint64_t>(sweep.columns) * static_cast<std::uint64_t>(sweep.stride);
  directions_.reserve(static_cast<std::size_t>(sweep.plan.directionBytes));
  const std::size_t rowDoubles = 3 * sweep.rowEntries();
  std::vector<double> after(rowDoubles * (static_cast<std::size_t>(sweep.fillRows) + 1));
  sweep.initialiseRows();
  std::memcpy(after.data(), sweep.view.M, rowDoubles * sizeof(double));
  for (int block = 0; block < sweep.fillRows; ++block) {
    fillBlock(sweep, block);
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

bool FastAligner::sweepsLanesOneByOne(int laneCount) const {
  return (kernel_ == FillKernel::Scalar || kernel_ == FillKernel::Avx2Skewed) && laneCount > 1;
}

void FastAligner::traceTexts(Sweep& sweep, const LaneInput* lanes, int laneCount, std::string* const* texts,
                             bool* needsInsertion, const std::string& alphabet) {
  AlignWalker walkers[kLanes];
  for (int k = 0; k < laneCount; ++k) {
    reversed_[k].clear();
    walkers[k].codes = lanes[k].codes;
    walkers[k].alphabet = &alphabet;
    walkers[k].reversed = &reversed_[k];
  }
  sweepAndTrace(sweep, walkers);
  for (int k = 0; k < laneCount; ++k) {
    assert(walkers[k].done);
    needsInsertion[k] = walkers[k].insertion;
    if (!walkers[k].insertion) texts[k]->assign(reversed_[k].rbegin(), reversed_[k].rend());
  }
}

void FastAligner::tracePaths(Sweep& sweep, const LaneInput* lanes, int laneCount, TracedPath* const* paths) {
  PathWalker walkers[kLanes];
  for (int k = 0; k < laneCount; ++k) {
    paths[k]->moves.clear();
    paths[k]->rows = sweep.rows;
    paths[k]->length = lanes[k].length;
    walkers[k].path = paths[k];
  }
  sweepAndTrace(sweep, walkers);
}

}  // namespace pelorine
