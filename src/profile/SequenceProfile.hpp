// One-sequence profiles: Column t holds residue t of the sequence, weight 1,
// supported by the sequence alone. Entry k of a list belongs to sequence k.
#pragma once

#include <vector>

#include "profile/Profile.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine {

void buildSequenceProfile(Profile& target, const FSequence& sequence, int sequenceIndex);
void buildSequenceProfiles(std::vector<Profile>& profiles, const std::vector<FSequence>& sequences);

}  // namespace pelorine
