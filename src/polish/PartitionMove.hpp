// One polishing move: the rows are split in two groups, each group keeps its own
// sub-alignment, and the two are aligned to each other anew by a dynamic program
// that maximises the library weight of the residue pairs it puts in one column
// (gaps cost nothing; the weights already say what belongs together). Pairs
// inside a group keep their columns, so the program's gain over the groups' present
// arrangement is exactly the change of the whole objective.
#pragma once

#include <cstdint>
#include <vector>

#include "polish/Band.hpp"
#include "polish/ResidueColumns.hpp"
#include "polish/ResidueLibrary.hpp"

namespace pelorine::polish {

struct MoveResult {
  // New objective minus present objective; the path only when the gain is above 0.
  std::int64_t gain = 0;
  std::vector<Step> path;
};

struct MoveWorkspace {
  std::vector<std::int32_t> firstIndex;
  std::vector<std::int32_t> secondIndex;
  std::vector<std::int64_t> scores;
  std::vector<std::uint8_t> directions;
  std::vector<std::uint8_t> arrivals;
  std::vector<std::int64_t> previousRow;
  std::vector<std::int64_t> currentRow;
};

// inFirst[row] tells the row's group; both groups must hold a residue.
// The dynamic program covers the whole table up to cellLimit cells, else a band of
// at most halfWidth columns either side of the present arrangement.
MoveResult evaluateMove(const ResidueColumns& columns, const ResidueLibrary& library, const std::vector<char>& inFirst,
                        std::int64_t cellLimit, std::int32_t halfWidth, MoveWorkspace& work);

// Puts the two groups' columns in the order of path (as evaluateMove gave it).
void applyMove(ResidueColumns& columns, const std::vector<char>& inFirst, const std::vector<Step>& path);

}  // namespace pelorine::polish
