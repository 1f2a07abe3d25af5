// One refinement run of a configuration: initial profile, one-sequence profiles,
// the parallel alignment, removal of all-gap columns and the output file.
#pragma once

#include <string>
#include <vector>

#include "config/PelorineInitializer.hpp"

namespace pelorine {

void run(PelorineInitializer& configuration);

// Writes each record's own residues, in order, over the letters of its aligned text:
// the aligner spells a residue by its code, which every ambiguity letter shares
// with '*', and the output must show the letter the user gave.
void restoreResidueLetters(std::vector<FSequence>& sequences);

// Deletes every column that is '-' in all aligned texts (they share one length).
void removeGapColumns(std::vector<FSequence>& sequences);

}  // namespace pelorine
