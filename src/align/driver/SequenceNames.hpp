// How the driver's messages name a sequence: its number and its record name, cited
// as every message cites text from an input file (a name may hold control bytes or
// run for kilobytes).
#pragma once

#include <cstddef>
#include <string>

#include "sequence/MessageText.hpp"

namespace pelorine {

// "N (name)" for sequence index N - 1.
inline std::string numberedName(std::size_t index, const std::string& name) {
  return std::to_string(index + 1) + " (" + citedText(name) + ")";
}

}  // namespace pelorine
