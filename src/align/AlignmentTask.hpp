// What one alignment run reads and writes: the sequences, one aligner per sequence
// and the alphabet. The configuration builds it; the driver works on it.
#pragma once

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
  // Set by alignSequencesByResidueCodes: a one-sequence profile without columns for
  // a sequence with residues stands for the one buildSequenceProfile makes of it.
  bool profilesFromCodes = false;
};

}  // namespace pelorine
