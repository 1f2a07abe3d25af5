// The text of an output alignment file: '>' name and the aligned row, one line each.
#pragma once

#include <string>
#include <vector>

#include "sequence/FSequence.hpp"

namespace pelorine {

std::string formatAlignment(const std::vector<FSequence>& sequences);

}  // namespace pelorine
