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

// Replaces path with text via a temporary file beside it, so a failed write never
// leaves a truncated file; a link is written through to the file it names. Written
// in place instead: devices and pipes, paths under /dev/ and /proc/, the file that
// standard output or standard error goes to (through that stream), and a writable
// file in a directory where no temporary file can be made. False when the file
// could not be written.
bool writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace pelorine
