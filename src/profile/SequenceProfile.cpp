#include "profile/SequenceProfile.hpp"

namespace pelorine {

void buildSequenceProfile(Profile& target, const FSequence& sequence, int sequenceIndex) {
  // Every code becomes its own column, -1 included: the aligner must see one
  // column per residue, repeats and unknown letters alike.
  for (std::int32_t code : sequence.residueCodes) {
    Column column;
    Site& site = column.siteFor(code);
    site.weight = 1;
    site.supporters[sequenceIndex] = 1;
    target.columns.push_back(std::move(column));
  }
}

void buildSequenceProfiles(std::vector<Profile>& profiles, const std::vector<FSequence>& sequences) {
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    Profile profile;
    buildSequenceProfile(profile, sequences[i], static_cast<int>(i));
    profiles.push_back(std::move(profile));
  }
}

}  // namespace pelorine
