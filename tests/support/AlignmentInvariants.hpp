// What every alignment Pelorin writes must satisfy, whatever the penalties: the
// rows are equally long, no column holds gaps only, each row without its gaps is
// its input sequence upper-cased, and the names and their order are the input's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pelorine::test {

// (name, residues) of each record of a FASTA text: the name is the header line
// after '>', the residues the record's lines joined, line ends and blanks left out.
std::vector<std::pair<std::string, std::string>> fastaRecords(const std::string& text);

// Checks alignmentText (the written alignment) against sequencesText (the -i file).
::testing::AssertionResult isAlignmentOf(const std::string& alignmentText, const std::string& sequencesText);

}  // namespace pelorine::test
