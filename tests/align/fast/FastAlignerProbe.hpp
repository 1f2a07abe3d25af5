// The tests' view of the fast fill: what a sweep holds, laid out as the reference
// lays out its tables, and sweeps cut into blocks of a chosen size.
#pragma once

#include <cstdint>
#include <vector>

#include "align/fast/FastAligner.hpp"

namespace pelorine {

class FastAlignerProbe {
 public:
  // Fill only, expanding lane k's directions into the reference's three tables
  // (boundaries included) and giving the end state of every lane. Uses the
  // whole-table plan whatever the budget.
  struct ExpandedLane {
    std::uint64_t endState;
    DirectionTable DM, DV, DH;
  };
  static std::vector<ExpandedLane> fillExpanded(FastAligner& aligner, const PairScoreTable& table,
                                                const LaneInput* lanes, int laneCount);

  // Fill only, one row per block, giving lane k's three score tables as the
  // reference lays them out ((rows + 1) x (length + 1), boundaries included).
  struct ScoreLane {
    ScoreTable M, V, H;
  };
  static std::vector<ScoreLane> fillScores(FastAligner& aligner, const PairScoreTable& table,
                                           const LaneInput* lanes, int laneCount);

  // The aligner's sweeps in blocks of this many rows whatever the budget (0: as
  // planned).
  static void setBlockRows(FastAligner& aligner, int rows) { aligner.blockRows_ = rows; }
};

}  // namespace pelorine
