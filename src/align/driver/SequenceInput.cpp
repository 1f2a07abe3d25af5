#include "align/driver/SequenceInput.hpp"

#include <cstdint>

#include "align/driver/ResidueCodeCheck.hpp"
#include "profile/SequenceProfile.hpp"

namespace pelorine {

bool fastEngineTakes(const std::vector<std::int32_t>& codes, const WeightMatrix& S, const std::string& alphabet) {
  if (codes.empty()) return false;
  const std::size_t usable = usableCodes(S);
  for (std::int32_t code : codes) {
    if (code < 0 || static_cast<std::size_t>(code) >= usable || static_cast<std::size_t>(code) >= alphabet.size())
      return false;
  }
  return true;
}

bool standsForCodes(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles, std::size_t i) {
  return task.profilesFromCodes && sequenceProfiles[i].columns.empty() && !task.sequences[i].residueCodes.empty();
}

const Profile& sequenceProfileOf(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles,
                                 std::size_t i, Profile& scratch) {
  if (!standsForCodes(task, sequenceProfiles, i)) return sequenceProfiles[i];
  scratch.columns.clear();
  buildSequenceProfile(scratch, task.sequences[i], static_cast<int>(i));
  return scratch;
}

std::size_t sequenceProfileColumns(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles,
                                   std::size_t i) {
  return standsForCodes(task, sequenceProfiles, i) ? task.sequences[i].residueCodes.size()
                                                   : sequenceProfiles[i].columns.size();
}

}  // namespace pelorine
