// One refinement run of a configuration: initial profile, one-sequence profiles,
// the parallel alignment, removal of all-gap columns and the output file.
#pragma once

#include <string>
#include <vector>

#include "config/PelorineInitializer.hpp"

namespace pelorine {

void run(PelorineInitializer& configuration);

// Deletes every column that is '-' in all aligned texts (they share one length).
void removeGapColumns(std::vector<FSequence>& sequences);

}  // namespace pelorine
