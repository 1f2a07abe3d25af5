// Folding one sequence into the main profile along its best alignment: matched
// residues become support, residues against gaps become new columns.
#pragma once

#include "align/FNW.hpp"

namespace pelorine {

void fineTuneProfile(const FNW& aligner, Profile& P, const Profile& Q, int sequenceIndex);

}  // namespace pelorine
