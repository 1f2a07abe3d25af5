/*
 * Parses FASTA text into pairs of name and residues, and judges a written alignment against its
 * input sequences. Both texts go through the same parser, so record r of one is compared with
 * record r of the other. The checks go from the record count through the rows to the columns, and
 * the first failure ends them with a message that counts rows and columns from 1.
 */
#include "support/AlignmentInvariants.hpp"

#include <cctype>
#include <cstddef>

namespace pelorine::test {

std::vector<std::pair<std::string, std::string>> fastaRecords(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> records;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline runs to the text's end; at then lies past it and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '>') {
      records.emplace_back(line.substr(1), "");
    } else if (!records.empty()) {
      for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) records.back().second += c;
      }
    }
  }
  return records;
}

::testing::AssertionResult isAlignmentOf(const std::string& alignmentText, const std::string& sequencesText) {
  const auto rows = fastaRecords(alignmentText);
  const auto sequences = fastaRecords(sequencesText);
  if (rows.size() != sequences.size())
    return ::testing::AssertionFailure() << rows.size() << " rows for " << sequences.size() << " sequences";
  // Two texts without records would pass the remaining checks, so they fail here.
  if (rows.empty()) return ::testing::AssertionFailure() << "no rows";
  const std::size_t width = rows[0].second.size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& [name, row] = rows[r];
    if (name != sequences[r].first)
      return ::testing::AssertionFailure() << "row " << r + 1 << " is named \"" << name << "\", the input's \""
                                           << sequences[r].first << "\"";
    if (row.size() != width)
      return ::testing::AssertionFailure() << "row " << r + 1 << " has " << row.size() << " columns, row 1 " << width;
    std::string residues;
    for (char c : row) {
      if (c != '-') residues += c;
    }
    std::string expected;
    // Only the input is upper-cased: for acgt the row AC-GT passes, but ac-gt does not.
    for (char c : sequences[r].second) expected += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (residues != expected)
      return ::testing::AssertionFailure() << "row " << r + 1 << " without gaps is " << residues << ", not "
                                           << expected;
  }
  // Indexing each row by c relies on the equal widths established above.
  for (std::size_t c = 0; c < width; ++c) {
    bool gapsOnly = true;
    for (const auto& row : rows) gapsOnly = gapsOnly && row.second[c] == '-';
    if (gapsOnly) return ::testing::AssertionFailure() << "column " << c + 1 << " holds gaps only";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pelorine::test
