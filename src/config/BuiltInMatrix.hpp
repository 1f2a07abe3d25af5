// The built-in nucleotide matrix: HOXD70 scores plus a bonus factor, scaled by
// (1 + coefficient), over the codes A C G T * (the '*' row and column stay 0).
#pragma once

#include "align/Scoring.hpp"

namespace pelorine {

constexpr int kMatrixSize = 5;

WeightMatrix builtInMatrix(double bonusFactor, double coefficient);

}  // namespace pelorine
