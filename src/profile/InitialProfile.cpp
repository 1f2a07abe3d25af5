/*
 * Turns the rows of a starting alignment into columns appended to the given profile. The path
 * overload reads the file and hands the input on; the other refuses unusable input and settles the
 * alphabet before addColumns writes, so a refusal leaves the profile untouched. addColumnsFromRows
 * feeds rows in memory to the same loop without those checks.
 */
#include "profile/InitialProfile.hpp"

#include <utility>

#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FastaRecords.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/StartingAlignment.hpp"

namespace pelorine {
namespace {

// The first row fixes the number of columns; what longer rows hold beyond it is
// not looked at, and a shorter row counts as gaps where it has no character.
template <typename RowOf>
void addColumns(Profile& profile, std::size_t rows, RowOf rowOf, const std::string& alphabet) {
  if (rows == 0) return;
  const std::size_t length = rowOf(0).size();
  for (std::size_t p = 0; p < length; ++p) {
    Column column;
    for (std::size_t i = 0; i < rows; ++i) {
      const std::string& row = rowOf(i);
      if (p >= row.size()) continue;
      const char ch = row[p];
      if (ch == kGap) continue;
      // Letters the alphabet lacks share the site of code -1. Rows "AC" and "A-" give column 0 one
      // site of weight 2 with supporters 0 and 1, and column 1 one of weight 1 with supporter 0.
      Site& site = column.siteFor(residueCode(alphabet, ch));
      site.weight += 1;
      site.supporters[static_cast<int>(i)] = 1;
    }
    // A column of gaps alone is pushed too, empty, so new columns stay in step with the first
    // row's positions.
    profile.columns.push_back(std::move(column));
  }
}

}  // namespace

void buildInitialProfile(Profile& profile, const std::string& alignmentFile, std::string alphabet) {
  buildInitialProfile(profile, *readStartingAlignment(alignmentFile, "alignment file"), std::move(alphabet));
}

void buildInitialProfile(Profile& profile, const StartingAlignment& alignment, std::string alphabet) {
  const std::string& alignmentFile = alignment.file;
  if (!alignment.opened()) throw FileNotOpened(alignmentOpenFailureMessage(alignmentFile), Stream::Err);
  const std::vector<FastaRecord>& records = alignment.records;
  // front() relies on an opened input holding at least one record.
  if (alphabet.empty()) alphabet = detectAlphabet(records.front().text);

  const std::size_t firstLength = records.front().text.size();
  if (firstLength == 0) {
    if (!alignment.hasHeader) throw FatalError(alignmentNoRecordMessage(alignmentFile), Stream::Err);
    throw FatalError(noColumnsMessage(alignmentFile, trimmedEnds(records.front().name)), Stream::Err);
  }
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].text.size() < firstLength) {
      throw FatalError(
          shortRowMessage(alignmentFile, i, trimmedEnds(records[i].name), records[i].text.size(), firstLength),
          Stream::Err);
    }
  }

  addColumns(
      profile, records.size(), [&records](std::size_t i) -> const std::string& { return records[i].text; }, alphabet);
}

// An empty alphabet is not detected here: every character would get code -1.
void addColumnsFromRows(Profile& profile, const std::vector<std::string>& rows, std::string alphabet) {
  addColumns(
      profile, rows.size(), [&rows](std::size_t i) -> const std::string& { return rows[i]; }, alphabet);
}

}  // namespace pelorine
