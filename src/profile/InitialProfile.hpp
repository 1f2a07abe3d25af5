// The main profile taken from the starting alignment: one Column per column of the
// first row, one Site per residue code present, the rows showing it as supporters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/Profile.hpp"

namespace pelorine {

// Reads the alignment file (its own line rules) and appends its columns to profile.
// A row shorter than the first row is refused with a message naming the file and
// record, and so is a first row without characters: a profile without columns
// would be aligned against as if every residue were an insertion.
void buildInitialProfile(Profile& profile, const std::string& alignmentFile, std::string alphabet);

// The refusal of a row shorter than the first one, shared by every reader that
// refuses it so that one file gets one message. The lengths are the ones the reader
// compared: here the characters of the record's lines, carriage returns left out.
std::string shortRowMessage(const std::string& alignmentFile, std::size_t recordIndex, const std::string& name,
                            std::size_t rowLength, std::size_t firstLength);

// The refusal of a starting alignment whose first row is empty, shared with the
// configuration's early check; name is that record's name.
std::string noColumnsMessage(const std::string& alignmentFile, const std::string& name);

// Appends one Column per position of rows[0]; '-' is skipped, other characters are
// coded with alphabet (-1 when absent).
void addColumnsFromRows(Profile& profile, const std::vector<std::string>& rows, std::string alphabet);

}  // namespace pelorine
