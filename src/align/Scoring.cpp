/*
 * Takes the smaller of row count and shortest row, so ragged matrices stay in bounds.
 */
#include "align/Scoring.hpp"

#include <algorithm>

namespace pelorine {

std::size_t scorableCodes(const WeightMatrix& S) {
  std::size_t scorable = S.size();
  for (const std::vector<double>& row : S) scorable = std::min(scorable, row.size());
  return scorable;
}

}  // namespace pelorine
