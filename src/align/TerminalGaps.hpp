// The terminal gaps that row 0 and column 0 of every fill hold, in all three score
// tables: TGOP next to the corner, then TGEP added cell by cell, each cell from its
// neighbour nearer the corner. Every fill builds them here, so that they all round
// alike. Score is a double, or a vector of doubles (the AVX2 lanes).
#pragma once

namespace pelorine {

// The boundary cell at `distance` (>= 1) from the corner, from the one before it.
template <class Score>
inline Score terminalGap(int distance, Score nearer, Score TGOP, Score TGEP) {
  return distance == 1 ? TGOP : nearer + TGEP;
}

}  // namespace pelorine
