/*
 * Feeds name and alignedText to formatFastaRecords; the reference return types spare a string copy
 * in both of its passes.
 */
#include "sequence/AlignmentWriter.hpp"

namespace pelorine {

std::string formatAlignment(const std::vector<FSequence>& sequences) {
  return formatFastaRecords(
      sequences, [](const FSequence& sequence) -> const std::string& { return sequence.name; },
      [](const FSequence& sequence) -> const std::string& { return sequence.alignedText; });
}

}  // namespace pelorine
