// The main profile taken from the starting alignment: one Column per column of the
// first row, one Site per residue code present, the rows showing it as supporters.
#pragma once

#include <string>
#include <vector>

#include "profile/Profile.hpp"

namespace pelorine {

struct FastaInput;
using StartingAlignment = FastaInput;

// Reads the alignment file (its own line rules) and appends its columns to profile.
// A row shorter than the first row is refused with a message naming the file and
// record, and so is a first row without characters: a profile without columns
// would be aligned against as if every residue were an insertion.
void buildInitialProfile(Profile& profile, const std::string& alignmentFile, std::string alphabet);
// The same, from the starting alignment as the run read it.
void buildInitialProfile(Profile& profile, const StartingAlignment& alignment, std::string alphabet);

// Appends one Column per position of rows[0]; '-' is skipped, other characters are
// coded with alphabet (-1 when absent).
void addColumnsFromRows(Profile& profile, const std::vector<std::string>& rows, std::string alphabet);

}  // namespace pelorine
