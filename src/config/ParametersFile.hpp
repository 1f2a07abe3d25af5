// The parameters file (six positional "Key=number" items) and the tab-separated
// substitution-matrix files: 5 x 5 for nucleotides, 24 x 24 for proteins, one
// tab-separated row per residue code.
#pragma once

#include <string>

#include "align/Scoring.hpp"
#include "config/BuiltInMatrix.hpp"

namespace pelorine {

GapPenalties readParametersFile(const std::string& path);
WeightMatrix readMatrixFile(const std::string& path, int size = kMatrixSize);

}  // namespace pelorine
