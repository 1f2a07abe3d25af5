// The fine-tuning pass of the driver, run after an alignment pass asked for
// insertions: every sequence folded into the main profile in turn, with a progress
// line numbered stepNumber.
#pragma once

#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/EngineState.hpp"
#include "profile/Profile.hpp"

namespace pelorine {

// fast is null for the reference engine.
void fineTuningPass(const AlignmentTask& task, Profile& mainProfile, const std::vector<Profile>& sequenceProfiles,
                    FastEngineState* fast, int stepNumber);

}  // namespace pelorine
