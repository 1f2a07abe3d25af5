#include "config/ParametersFile.hpp"

#include <cstddef>
#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

#include "config/BuiltInMatrix.hpp"
#include "config/NumberLimits.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"
#include "sequence/Warnings.hpp"

namespace pelorine {
namespace {

// The position of an item, not its key, decides which penalty it sets; the key
// only has to be present, so that a shuffled or split file is caught.
constexpr const char* kParameterKeys[6] = {
    "HGapOpeningPenalty=",        "HGapExtensionPenalty=",       "VGapOpeningPenalty=",
    "VGapExtensionPenalty=",      "TerminalGapOpeningPenalty=",  "TerminalGapExtensionPenalty=",
};

std::string tooFewItemsMessage(const std::string& path, std::size_t found) {
  const std::size_t missing = found + 1;
  return "Error: parameters file " + path + " holds " + std::to_string(found) + " of the six items; item " +
         std::to_string(missing) + " must be " + kParameterKeys[found] + " followed by a number.\n";
}

std::string missingKeyMessage(const std::string& path, std::size_t index, const std::string& item) {
  return "Error: parameters file " + path + ", item " + std::to_string(index + 1) + " is \"" + citedText(item) +
         "\", which lacks its key: item " + std::to_string(index + 1) + " must be " + kParameterKeys[index] +
         " followed by a number, with no blank around '='.\n";
}

// The nucleotide matrix's messages say "five"; the protein one's give the number.
std::string rowLengthText(int size) { return size == kMatrixSize ? "five" : std::to_string(size); }

std::string extraFieldMessage(const std::string& path, int line, std::size_t field, const std::string& text,
                              int size) {
  return "Error: substitution matrix file " + path + ", line " + std::to_string(line) + " has a field " +
         std::to_string(field) + " (\"" + citedText(text.substr(0, text.find_last_not_of(" \r\n\v\f") + 1)) +
         "\"), but a row holds " + rowLengthText(size) + " tab-separated numbers, one per residue code.\n";
}

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

bool isBlank(const std::string& field) { return field.find_first_not_of(kWhiteSpace) == std::string::npos; }

std::string trimmed(const std::string& field) {
  const std::size_t first = field.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return "";
  return field.substr(first, field.find_last_not_of(kWhiteSpace) - first + 1);
}

std::vector<std::string> splitAtTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

bool beginsWithNumber(const std::string& field) {
  char* end = nullptr;
  std::strtod(field.c_str(), &end);
  return end != field.c_str();
}

// A field of two numbers with blanks between them ("90 -110"), of which strtod
// reads only the first: a row written with blanks where the format has tabs.
bool holdsBlankSeparatedNumbers(const std::string& field) {
  char* end = nullptr;
  std::strtod(field.c_str(), &end);
  if (end == field.c_str()) return false;
  const std::size_t rest = static_cast<std::size_t>(end - field.c_str());
  const std::size_t next = field.find_first_not_of(kWhiteSpace, rest);
  return next != rest && next != std::string::npos && beginsWithNumber(field.substr(next));
}

// The format reads such files without complaint (zeros where no number stands), but
// the matrix is then almost surely not the one the user meant: a run with it can
// fail far from the cause ("does not converge") or give a meaningless alignment.
void warnAboutMatrixLayout(const std::string& path, int lines, int blankSeparatedLine, bool anyNumber) {
  const std::string file = "Warning: substitution matrix file " + path;
  if (blankSeparatedLine > 0) {
    warn(file + ", line " + std::to_string(blankSeparatedLine) +
         ": numbers separated by blanks are read as one field, of which only the first number counts; the "
         "format separates them by tabs.\n");
  } else if (lines == 0) {
    warn(file + " is empty; every entry of its matrix is 0.\n");
  } else if (!anyNumber) {
    warn(file + " holds no number in " + (lines == 1 ? "line 1" : "lines 1 to " + std::to_string(lines)) +
         "; every entry of its matrix is 0.\n");
  }
}

}  // namespace

GapPenalties readParametersFile(const std::string& path) {
  // Items are split at white space, so any line ends will do.
  InputText input(path, "parameters file", InputText::Layout::Items);
  if (!input.opened()) throw FileNotOpened("Error: Cannot open Parameters file: " + path + "\n", Stream::Err);
  std::istream& in = input.stream();

  double values[6] = {0, 0, 0, 0, 0, 0};
  std::size_t count = 0;
  std::string item;
  // Anything after the sixth item is never looked at.
  while (count < 6 && in >> item) {
    const std::string key = kParameterKeys[count];
    const std::size_t at = item.find(key);
    if (at == std::string::npos) throw FatalError(missingKeyMessage(path, count, item), Stream::Err);
    // Text in front of the key is ignored; strtod stops at the end of the item's text.
    const std::string number = item.substr(at + key.size());
    values[count] = std::strtod(number.c_str(), nullptr);
    checkScoreNumber(values[count],
                     "parameters file " + path + ", item " + std::to_string(count + 1) + " (" +
                         key.substr(0, key.size() - 1) + ")",
                     number);
    ++count;
  }
  if (count < 6) throw FatalError(tooFewItemsMessage(path, count), Stream::Err);
  return GapPenalties{values[0], values[1], values[2], values[3], values[4], values[5]};
}

WeightMatrix readMatrixFile(const std::string& path, int size) {
  WeightMatrix matrix(static_cast<std::size_t>(size), std::vector<double>(static_cast<std::size_t>(size), 0.0));
  InputText input(path, "substitution matrix file");
  if (!input.opened()) {
    throw FileNotOpened("Error: Cannot open Substitution Matrix file: " + path + "\n", Stream::Err);
  }
  std::istream& in = input.stream();
  std::string line;
  int lines = 0;
  int blankSeparatedLine = 0;
  bool anyNumber = false;
  // An empty line still counts as one of the rows; later lines are ignored.
  for (int r = 0; r < size && std::getline(in, line); ++r) {
    ++lines;
    const std::vector<std::string> fields = splitAtTabs(line);
    // A trailing tab or line-end debris after the last number is harmless; one more
    // number means the file is not the matrix the run scores with.
    for (std::size_t k = static_cast<std::size_t>(size); k < fields.size(); ++k) {
      if (!isBlank(fields[k])) throw FatalError(extraFieldMessage(path, r + 1, k + 1, fields[k], size), Stream::Err);
    }
    for (std::size_t k = 0; k < fields.size() && k < static_cast<std::size_t>(size); ++k) {
      matrix[r][k] = std::strtod(fields[k].c_str(), nullptr);
      checkScoreNumber(matrix[r][k],
                       "substitution matrix file " + path + ", line " + std::to_string(r + 1) + ", field " +
                           std::to_string(k + 1),
                       trimmed(fields[k]));
      anyNumber = anyNumber || beginsWithNumber(fields[k]);
      if (blankSeparatedLine == 0 && holdsBlankSeparatedNumbers(fields[k])) blankSeparatedLine = r + 1;
    }
  }
  warnAboutMatrixLayout(path, lines, blankSeparatedLine, anyNumber);
  return matrix;
}

}  // namespace pelorine
