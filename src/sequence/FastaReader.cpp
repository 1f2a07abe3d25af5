#include "sequence/FastaReader.hpp"

#include <algorithm>
#include <istream>
#include <sstream>

#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"

namespace pelorine {
namespace {

enum class FileRole { Sequences, Alignment };

std::string openFailureMessage(FileRole role, const std::string& path) {
  const char* lead = role == FileRole::Sequences ? " Unable to open Sequences file: " : " Unable to open Alignment file: ";
  return lead + path + " for reading.";
}

std::string noRecordMessage(FileRole role, const std::string& path) {
  const char* noun = role == FileRole::Sequences ? "sequences file " : "alignment file ";
  return "Error: " + std::string(noun) + path + " holds no FASTA record: no line starts with '>' or ';'.\n";
}

void appendRecord(FileRole role, const std::string& nameLine, const std::string& text,
                  std::vector<FSequence>& sequences, std::string& alphabet) {
  const std::string upper = toUpperAscii(text);
  if (alphabet.empty()) alphabet = detectAlphabet(upper);
  const std::string name = nameLine.substr(1);
  if (role == FileRole::Sequences) {
    sequences.emplace_back(name, upper, alphabet);
    return;
  }
  const std::string row = withDotsAsGaps(upper);
  std::string residues = row;
  residues.erase(std::remove(residues.begin(), residues.end(), kGap), residues.end());
  FSequence record(name, residues, alphabet);
  record.alignedText = row;
  sequences.push_back(std::move(record));
}

void readFastaFile(FileRole role, const std::string& path, std::vector<FSequence>& sequences,
                   std::string& alphabet) {
  alphabet.clear();
  // Every byte as it is in the file (a directory does not open), carriage returns
  // included for the line rule below to remove.
  InputText input(path, role == FileRole::Sequences ? "sequences file" : "alignment file");
  if (!input.opened()) throw FatalError(openFailureMessage(role, path), Stream::Err);
  std::istream& in = input.stream();

  std::string nameLine;
  std::string text;
  bool beforeFirstHeader = true;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line == " ") continue;
    if (line[0] == '>' || line[0] == ';') {
      if (!beforeFirstHeader) {
        appendRecord(role, nameLine, text, sequences, alphabet);
        nameLine.clear();
        text.clear();
      }
      nameLine += line;
      beforeFirstHeader = false;
    } else {
      // Text before the first header is kept: it opens the first record.
      text += line;
    }
  }
  // Without a header there is no name to give the text; nothing has been
  // appended yet, so refusing here leaves the caller's list as it was.
  if (beforeFirstHeader) throw FatalError(noRecordMessage(role, path), Stream::Err);
  appendRecord(role, nameLine, text, sequences, alphabet);
}

}  // namespace

void readSequencesFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet) {
  readFastaFile(FileRole::Sequences, path, sequences, alphabet);
  assignLengthWeights(sequences);
}

void readAlignmentFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet) {
  readFastaFile(FileRole::Alignment, path, sequences, alphabet);
}

std::size_t textBeforeFirstHeader(const std::string& path) {
  std::string text;
  if (!peekInputText(path, text)) return 0;
  std::istringstream in(text);
  std::size_t before = 0;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line == " ") continue;
    if (line[0] == '>' || line[0] == ';') break;
    before += line.size();
  }
  return before;
}

std::string alignmentOpenFailureMessage(const std::string& path) { return openFailureMessage(FileRole::Alignment, path); }

std::string alignmentNoRecordMessage(const std::string& path) { return noRecordMessage(FileRole::Alignment, path); }

}  // namespace pelorine
