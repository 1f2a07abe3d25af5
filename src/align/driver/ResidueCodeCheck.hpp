// The residue-code check done once before the passes: the fills index the scoring
// matrix with every residue code of both profiles, so a code without a row and
// column there is refused up front instead of being read out of bounds.
#pragma once

#include <cstddef>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/SequenceInput.hpp"

namespace pelorine {

void checkResidueCodes(const AlignmentTask& task, const Profile& mainProfile,
                       const SequenceInputs& sequenceInputs);

}  // namespace pelorine
