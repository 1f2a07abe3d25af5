#include "profile/InitialProfile.hpp"

#include <algorithm>
#include <istream>

#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"

namespace pelorine {
namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// A header line without its '>' or ';' and the white space around it.
std::string recordName(const std::string& header) {
  if (header.empty()) return std::string();
  const std::size_t first = header.find_first_not_of(kWhiteSpace, 1);
  if (first == std::string::npos) return std::string();
  return header.substr(first, header.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

std::string shortRowMessage(const std::string& alignmentFile, std::size_t recordIndex, const std::string& name,
                            std::size_t rowLength, std::size_t firstLength) {
  return "Error: alignment file " + alignmentFile + ": record " + std::to_string(recordIndex + 1) + " (" +
         citedText(name) + ") is " + std::to_string(rowLength) + " characters long, shorter than the first record (" +
         std::to_string(firstLength) + " characters).\n";
}

std::string noColumnsMessage(const std::string& alignmentFile, const std::string& name) {
  return "Error: starting alignment file " + alignmentFile + " gives no alignment columns: its first record (" +
         citedText(name) + ") has an empty row.\n";
}

void buildInitialProfile(Profile& profile, const std::string& alignmentFile, std::string alphabet) {
  // The bytes the FASTA readers get from the same file, carriage returns included
  // for removal below, so the rows match theirs.
  InputText input(alignmentFile, "alignment file");
  if (!input.opened()) throw FatalError(alignmentOpenFailureMessage(alignmentFile), Stream::Err);
  std::istream& in = input.stream();

  std::vector<std::string> rows;
  // Names only serve the message about a short row; rows are known by position.
  std::vector<std::string> names;
  std::string record;
  std::string header;
  bool beforeFirstHeader = true;

  auto finishRecord = [&]() {
    std::string upper = toUpperAscii(record);
    if (alphabet.empty()) alphabet = detectAlphabet(upper);
    rows.push_back(withDotsAsGaps(std::move(upper)));
    names.push_back(recordName(header));
    record.clear();
    header.clear();
  };

  std::string line;
  // The text is in memory, so the only failure is the end of the text.
  while (in.good()) {
    std::getline(in, line);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line == " ") continue;
    if (line[0] == '>' || line[0] == ';') {
      if (!beforeFirstHeader) finishRecord();
      header = line;
      beforeFirstHeader = false;
    } else {
      // Text before the first header opens the first row.
      record += line;
    }
  }
  finishRecord();

  // The configuration checks the file when it is built, but the file is read again
  // here and may have changed, or be a stream that is empty the second time.
  const std::size_t firstLength = rows.front().size();
  if (firstLength == 0) {
    if (beforeFirstHeader) {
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
