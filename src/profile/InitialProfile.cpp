#include "profile/InitialProfile.hpp"

#include <utility>

#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FastaRecords.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"

namespace pelorine {

void buildInitialProfile(Profile& profile, const std::string& alignmentFile, std::string alphabet) {
  // The bytes the FASTA readers get from the same file, carriage returns included
  // for the scanner to remove, so the rows match theirs.
  InputText input(alignmentFile, "alignment file", InputText::Layout::Lines, InputText::Content::Fasta);
  if (!input.opened()) throw FileNotOpened(alignmentOpenFailureMessage(alignmentFile), Stream::Err);
  FastaRecordScanner scanner(input.stream(), Trim::Names, Gaps::DotsAsDashes);

  std::vector<std::string> rows;
  // Names only serve the messages; rows are known by position.
  std::vector<std::string> names;
  FastaRecord record;
  while (scanner.next(record)) {
    if (alphabet.empty()) alphabet = detectAlphabet(record.text);
    rows.push_back(std::move(record.text));
    names.push_back(std::move(record.name));
  }

  // The configuration checks the file when it is built, but the file is read again
  // here and may have changed, or be a stream that is empty the second time.
  const std::size_t firstLength = rows.front().size();
  if (firstLength == 0) {
    if (!scanner.sawHeader()) {
      throw FatalError(alignmentNoRecordMessage(alignmentFile), Stream::Err);
    }
    throw FatalError(noColumnsMessage(alignmentFile, names.front()), Stream::Err);
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() < firstLength) {
      throw FatalError(shortRowMessage(alignmentFile, i, names[i], rows[i].size(), firstLength), Stream::Err);
    }
  }

  addColumnsFromRows(profile, rows, alphabet);
}

void addColumnsFromRows(Profile& profile, const std::vector<std::string>& rows, std::string alphabet) {
  if (rows.empty()) return;
  // The first row fixes the number of columns; what longer rows hold beyond it is
  // not looked at, and a shorter row counts as gaps where it has no character.
  const std::size_t length = rows.front().size();
  for (std::size_t p = 0; p < length; ++p) {
    Column column;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (p >= rows[i].size()) continue;
      const char ch = rows[i][p];
      if (ch == kGap) continue;
      Site& site = column.siteFor(residueCode(alphabet, ch));
      site.weight += 1;
      site.supporters[static_cast<int>(i)] = 1;
    }
    profile.columns.push_back(std::move(column));
  }
}

}  // namespace pelorine
