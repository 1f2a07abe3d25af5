/*
 * Repeats a whole run, up to the iteration limit, until the alignment stops changing. The first
 * result is compared with the starting alignment read from the file, each later one with the
 * result before it. Only the aligned texts, position by position, decide whether two alignments
 * agree.
 */
#include "app/Iteration.hpp"

#include <iostream>

#include "app/RunDriver.hpp"
#include "config/PelorineInitializer.hpp"
#include "sequence/FastaReader.hpp"

namespace pelorine {

bool sameAlignment(const std::vector<FSequence>& A, const std::vector<FSequence>& B) {
  if (A.empty()) return true;
  // A result with fewer records than the previous alignment cannot be the same one.
  if (B.size() < A.size()) return false;
  for (std::size_t k = 0; k < A.size(); ++k) {
    if (A[k].alignedText != B[k].alignedText) return false;
  }
  return true;
}

void iterateRefinement(const std::string& inputFile, const std::string& outputFile,
                       const std::string& startingAlignmentFile, int iterationLimit, bool verbose) {
  std::vector<FSequence> previousAlignment;
  std::vector<FSequence> currentAlignment;
  std::string startingAlphabet;  // detected by the reader, not used
  readAlignmentFile(startingAlignmentFile, previousAlignment, startingAlphabet);
  // The starting alignment has been read by now even when the limit allows no run.
  if (iterationLimit <= 0) return;

  for (int i = 1; i <= iterationLimit; ++i) {
    if (verbose) std::cout << "\n\t\t         ITERATION: " << i << "\n\t\t         ============" << std::endl;
    PelorineInitializer configuration(inputFile, outputFile, startingAlignmentFile, verbose);
    run(configuration);
    // Copied out because the configuration is destroyed at the end of each pass.
    currentAlignment = configuration.sequences;
    if (sameAlignment(previousAlignment, currentAlignment)) break;
    previousAlignment = currentAlignment;
  }
}

}  // namespace pelorine
