// What one alignment run reads: the sequences, one aligner per sequence, the
// alphabet and how many threads the fast engine runs on. The configuration builds
// it; the driver works on it and gives back the aligned texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "align/FNW.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine {

// Entry i of each list is sequence i.
struct AlignmentTask {
  const std::vector<FSequence>& sequences;
  const std::vector<FNW>& aligners;
  const std::string& alphabet;
  bool verbose;
  // The memory in bytes the fast engine plans its sweeps for and checks each pass
  // against; 0: the machine's, as the system reports it. Tests give small figures.
  std::uint64_t machineMemory = 0;
  // The threads of the passes and of the work between them; 0: the OpenMP
  // runtime's default, read once as the driver starts.
  int threads = 0;
};

}  // namespace pelorine
