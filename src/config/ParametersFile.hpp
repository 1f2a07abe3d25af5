// The parameters file (six positional "Key=number" items) and the tab-separated
// 5 x 5 substitution-matrix files.
#pragma once

#include <string>

#include "align/Scoring.hpp"

namespace pelorine {

GapPenalties readParametersFile(const std::string& path);
WeightMatrix readMatrixFile(const std::string& path);

}  // namespace pelorine
