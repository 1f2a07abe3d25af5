/*
 * Decides for each sequence whether it is aligned from its residue codes or from a profile, and
 * hides that choice from later callers. The inputs functions fill one entry per sequence, leaving
 * the pointer null where codes suffice, and the two accessors at the end branch on that null.
 */
#include "align/driver/SequenceInput.hpp"

#include <cstdint>

#include "align/driver/ResidueCodeCheck.hpp"
#include "align/fast/PairScoreTable.hpp"
#include "profile/SequenceProfile.hpp"

namespace pelorine {

bool fastEngineTakes(const std::vector<std::int32_t>& codes, const WeightMatrix& S, const std::string& alphabet) {
  if (codes.empty()) return false;
  if (S.size() > static_cast<std::size_t>(PairScoreTable::kMaxCodes)) return false;
  const std::size_t scorable = scorableCodes(S);
  for (std::int32_t code : codes) {
    if (!isScorable(code, scorable) || static_cast<std::size_t>(code) >= alphabet.size()) return false;
  }
  return true;
}

// The inputs point into sequenceProfiles, which must outlive them and must not be resized
// meanwhile.
SequenceInputs inputsOfProfiles(const std::vector<Profile>& sequenceProfiles) {
  SequenceInputs inputs(sequenceProfiles.size());
  for (std::size_t i = 0; i < sequenceProfiles.size(); ++i) inputs[i].profile = &sequenceProfiles[i];
  return inputs;
}

SequenceInputs inputsByResidueCodes(const AlignmentTask& task, bool fastEngine, std::vector<Profile>& built) {
  // Sized in full before any address is taken, since growing the vector later would leave earlier
  // inputs dangling. Entries of sequences given by codes stay empty.
  built.assign(task.sequences.size(), Profile());
  SequenceInputs inputs(task.sequences.size());
  for (std::size_t i = 0; i < task.sequences.size(); ++i) {
    if (fastEngine && fastEngineTakes(task.sequences[i].residueCodes, task.aligners[i].motifMatrix(), task.alphabet))
      continue;
    buildSequenceProfile(built[i], task.sequences[i], static_cast<int>(i));
    inputs[i].profile = &built[i];
  }
  return inputs;
}

const Profile& sequenceProfileOf(const AlignmentTask& task, const SequenceInputs& sequenceInputs, std::size_t i,
                                 Profile& scratch) {
  if (!sequenceInputs[i].byCodes()) return *sequenceInputs[i].profile;
  // Columns left from the sequence built here before would otherwise remain. The returned
  // reference holds until scratch is used again.
  scratch.columns.clear();
  buildSequenceProfile(scratch, task.sequences[i], static_cast<int>(i));
  return scratch;
}

std::size_t sequenceProfileColumns(const AlignmentTask& task, const SequenceInputs& sequenceInputs, std::size_t i) {
  return sequenceInputs[i].byCodes() ? task.sequences[i].residueCodes.size()
                                     : sequenceInputs[i].profile->columns.size();
}

}  // namespace pelorine
