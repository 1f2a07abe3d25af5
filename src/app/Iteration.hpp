// The estimation mode: estimate and run again until two successive alignments agree
// or the iteration limit is reached.
#pragma once

#include <string>
#include <vector>

#include "sequence/FSequence.hpp"

namespace pelorine {

// True when every aligned text of A equals that of B at the same position; false
// when B has fewer records than A.
bool sameAlignment(const std::vector<FSequence>& A, const std::vector<FSequence>& B);

void iterateRefinement(const std::string& inputFile, const std::string& outputFile,
                       const std::string& startingAlignmentFile, int iterationLimit, bool verbose);

}  // namespace pelorine
