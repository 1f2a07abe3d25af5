/*
 * Compares the residue codes of the main profile and of each sequence given by a profile with the
 * rows and columns of the scoring matrices, and throws a FatalError at the first code that does
 * not fit. The main profile is tested once, against the smallest matrix, and each sequence profile
 * against its own matrix.
 */
#include "align/driver/ResidueCodeCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "align/driver/SequenceNames.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

void checkResidueCodes(const AlignmentTask& task, const Profile& mainProfile,
                       const SequenceInputs& sequenceInputs) {
  // A main profile code is scored with every sequence's matrix, so the smallest one decides for
  // all. On a tie the earliest sequence is kept, and the message names that one.
  std::size_t narrowest = 0;
  for (std::size_t i = 0; i < task.aligners.size(); ++i) {
    if (scorableCodes(task.aligners[i].motifMatrix()) < scorableCodes(task.aligners[narrowest].motifMatrix()))
      narrowest = i;
  }
  // Without aligners there is no entry 0 for narrowest to refer to.
  if (!task.aligners.empty()) {
    const std::size_t usable = scorableCodes(task.aligners[narrowest].motifMatrix());
    for (std::size_t c = 0; c < mainProfile.columns.size(); ++c) {
      for (const auto& [code, site] : mainProfile.columns[c].sites) {
        if (isScorable(code, usable)) continue;
        throw FatalError("Error: column " + std::to_string(c + 1) + " of the profile has residue code " +
                         std::to_string(code) + ", which the scoring matrix of sequence " +
                         numberedName(narrowest, task.sequences[narrowest].name) +
                         " has no row and column for\n");
      }
    }
  }
  for (std::size_t i = 0; i < sequenceInputs.size(); ++i) {
    // Codes standing for a profile were taken by the fast engine, every one usable.
    if (sequenceInputs[i].byCodes()) continue;
    const Profile& profile = *sequenceInputs[i].profile;
    const std::size_t usable = scorableCodes(task.aligners[i].motifMatrix());
    for (std::size_t c = 0; c < profile.columns.size(); ++c) {
      for (const auto& [code, site] : profile.columns[c].sites) {
        if (isScorable(code, usable)) continue;
        throw FatalError("Error: sequence " + numberedName(i, task.sequences[i].name) +
                         " has residue code " + std::to_string(code) + " at position " + std::to_string(c + 1) +
                         ", which its scoring matrix has no row and column for\n");
      }
    }
  }
}

}  // namespace pelorine
