// What one alignment run reads and writes: the sequences, one aligner per sequence
// and the alphabet. The configuration builds it; the driver works on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "align/FNW.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine {

// Entry i of each list is sequence i.
struct AlignmentTask {
  std::vector<FSequence>& sequences;  // alignedText written
  const std::vector<FNW>& aligners;
  const std::string& alphabet;
  bool verbose;
  // The memory in bytes the fast engine plans its sweeps for and checks each pass
  // against; 0: the machine's, as the system reports it. Tests give small figures.
  std::uint64_t machineMemory = 0;
};

}  // namespace pelorine
