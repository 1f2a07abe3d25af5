// One sweep of the fast aligner: up to kLanes sequences filled together against the
// main profile, block by block as the memory plan says, then traced back from the
// last block up. A block filled again from its checkpoint gives the same bytes, so
// the walkers see the directions the whole table would have held.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "align/fast/FastAligner.hpp"
#include "align/fast/Tracebacks.hpp"

namespace pelorine {

struct FastAligner::Sweep : SweepLayout {
  const PairScoreTable* table = nullptr;
  int laneCount = 0;
  int lengths[kLanes] = {};
  GapPenalties penalties[kLanes] = {};
  const std::int32_t* codes = nullptr;  // interleaved by stride
  const std::int32_t* lookup = nullptr;  // buildLaneLookup's, for the AVX2 kernel
  const double* boundary = nullptr;      // boundaryRow's, for a skewed sweep
  bool finiteScores = false;
  RowView view{};
  std::uint64_t endState[kLanes] = {};

  RowView groupView(int group) const {
    const std::size_t at = static_cast<std::size_t>(group) * groupEntries();
    return RowView{view.M + at, view.V + at, view.H + at};
  }
  void initialiseRows() const {
    if (skewWidth == 0) {
      initialiseRowZero(view, columns, stride, penalties);
      return;
    }
    for (int c = 0; c < skewGroups; ++c) initialiseSkewedRowZero(groupView(c), skewWidth, boundary, 0, c);
  }

  // Where lane k's last cell sits in the rows once the fill is done: a skewed
  // sweep ends with its last lane on the last main row.
  std::size_t endEntry(int k) const {
    if (skewWidth == 0) return static_cast<std::size_t>(lengths[k]) * stride + k;
    const int lastLane = kLanes * skewGroups - 1;
    return static_cast<std::size_t>(skewGroups - 1) * groupEntries() +
           static_cast<std::size_t>(lengths[0] - lastLane * skewWidth) * kLanes + (kLanes - 1);
  }
  // The skewed groups from the left that hold the cells the walks have still to
  // read (0 where the sweep is not skewed): a walk never moves to a later sequence
  // position, and a group's cells depend only on the groups on its left.
  template <class Walker>
  int groupsReached(const Walker* walkers) const {
    if (skewWidth == 0) return 0;
    int groups = 1;
    for (int k = 0; k < laneCount; ++k) {
      if (walkers[k].done || walkers[k].j < 1) continue;
      groups = std::max(groups, (walkers[k].j - 1) / skewWidth / kLanes + 1);
    }
    return groups;
  }

  DirectionCursor cursor(const std::uint8_t* directions, int block, int k) const {
    return DirectionCursor{directions, block * plan.blockRows, columns, stride, k, skewWidth, plan.blockRows};
  }
};

template <class Walker>
void FastAligner::sweepAndTrace(Sweep& sweep, Walker* walkers) {
  const std::size_t rowEntries = sweep.rowEntries();
  auto checkpoint = [&](int block) { return checkpoints_.data() + 3 * rowEntries * block; };
  sweep.initialiseRows();
  const int last = sweep.plan.blocks - 1;
  for (int block = 0; block <= last; ++block) {
    if (block < last) std::memcpy(checkpoint(block), sweep.view.M, 3 * rowEntries * sizeof(double));
    fillBlock(sweep, block);
  }
  for (int k = 0; k < sweep.laneCount; ++k) {
    const std::size_t end = sweep.endEntry(k);
    sweep.endState[k] = endStateOf(sweep.view.M[end], sweep.view.V[end], sweep.view.H[end]);
    walkers[k].i = sweep.rows;
    walkers[k].j = sweep.lengths[k];
    walkers[k].state = sweep.endState[k];
  }
  for (int block = last; block >= 0; --block) {
    if (block < last) {
      std::memcpy(sweep.view.M, checkpoint(block), 3 * rowEntries * sizeof(double));
      fillBlock(sweep, block, sweep.groupsReached(walkers));
    }
    bool active = false;
    for (int k = 0; k < sweep.laneCount; ++k) {
      if (walkers[k].done) continue;
      walkers[k].walk(sweep.cursor(directions_.data(), block, k));
      active = active || !walkers[k].done;
    }
    if (!active) break;
  }
}

}  // namespace pelorine
