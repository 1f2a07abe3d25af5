#include "config/InputChecks.hpp"

#include <cstdint>

#include "align/Scoring.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FastaRecords.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"
#include "sequence/StartingAlignment.hpp"

namespace pelorine {
namespace {

constexpr const char* kNucleotidesOnly =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only";
constexpr const char* kProteinHint = "; for protein sequences, give --protein";
constexpr const char* kProteinLetters =
    "with --protein Pelorine scores the letters A to Z (B, Z, J and X as ambiguity codes, U as C, O as K) and '*'";

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string place(const std::string& role, const std::string& file, std::size_t record, const std::string& name) {
  return "Error: " + role + " " + file + ", record " + std::to_string(record + 1) + " (" + citedText(name) + ")";
}

// A position in text that came before the file's first header line belongs to the
// first record, but the record's name comes from a header after it, so neither its
// number nor its name would lead the user there. leading: how much of the first
// record's text came before that line.
std::string place(const std::string& role, const std::string& file, std::size_t leading, std::size_t record,
                  const std::string& name, std::size_t position) {
  if (record == 0 && position < leading) {
    return "Error: " + role + " " + file + ", text before the first header line, position " +
           std::to_string(position + 1) + ": ";
  }
  return place(role, file, record, name) + ", position " + std::to_string(position + 1) + ": ";
}

// Why a character cannot be scored, in words a user can act on. A nucleotide
// alphabet's five codes and the protein alphabet's 24 each have a matrix row, so
// the character is one the alphabet does not hold; T and U are both held by either
// nucleotide alphabet. Only the sequences file can hold a gap here: the starting
// alignment reads both.
std::string whyUnusable(char c, bool protein) {
  if (c == kGap || c == kDotGap) {
    return citedCharacter(c) + " is a gap, but the input sequences must be given without gaps; " +
           (protein ? std::string(kProteinLetters) : std::string(kNucleotidesOnly)) + ".\n";
  }
  if (protein) return citedCharacter(c) + " is not an amino-acid letter; " + kProteinLetters + ".\n";
  // A letter here is one proteins have (the nucleotides' own are all scored).
  return citedCharacter(c) + " is not a nucleotide; " + kNucleotidesOnly + (isLetter(c) ? kProteinHint : "") + ".\n";
}

// The checks of the sequences, citing file, whose first record's text began with
// leading characters before its header line.
void checkNucleotides(const std::string& file, std::size_t leading, const std::vector<FSequence>& sequences,
                      const std::string& alphabet) {
  if (alphabet == dnaAlphabet || alphabet == rnaAlphabet || sequences.empty()) return;
  // The first record alone decides the alphabet, so the letter that made it
  // protein is there.
  const FSequence& first = sequences.front();
  const std::size_t at = first.residues.find_first_of(proteinOnlyLetters);
  if (at == std::string::npos) {
    throw FatalError(place("sequences file", file, 0, first.name) + ": the sequences are not nucleotides; " +
                         kNucleotidesOnly + kProteinHint + ".\n",
                     Stream::Err);
  }
  throw FatalError(place("sequences file", file, leading, 0, first.name, at) + whyUnusable(first.residues[at], false),
                   Stream::Err);
}

void checkUsable(const std::string& file, std::size_t leading, const std::vector<FSequence>& sequences,
                 std::size_t scorableCodes, const std::string& alphabet) {
  const bool protein = alphabet == proteinAlphabet;
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    const FSequence& sequence = sequences[k];
    // Its weight would be 0 and its gap penalties infinite.
    if (sequence.residues.empty()) {
      throw FatalError(place("sequences file", file, k, sequence.name) +
                           " has no residues; every sequence needs at least one to be aligned.\n",
                       Stream::Err);
    }
    for (std::size_t p = 0; p < sequence.residueCodes.size(); ++p) {
      const std::int32_t code = sequence.residueCodes[p];
      if (isScorable(code, scorableCodes)) continue;
      throw FatalError(
          place("sequences file", file, leading, k, sequence.name, p) + whyUnusable(sequence.residues[p], protein),
                       Stream::Err);
    }
  }
}

}  // namespace

void checkNucleotideAlphabet(const std::string& file, const std::vector<FSequence>& sequences,
                             const std::string& alphabet) {
  checkNucleotides(file, textBeforeFirstHeader(file), sequences, alphabet);
}

void checkNucleotideAlphabet(const FastaInput& input, const std::vector<FSequence>& sequences,
                             const std::string& alphabet) {
  checkNucleotides(input.file, input.textBeforeFirstHeader, sequences, alphabet);
}

void checkSequencesUsable(const std::string& file, const std::vector<FSequence>& sequences,
                          std::size_t scorableCodes, const std::string& alphabet) {
  checkUsable(file, textBeforeFirstHeader(file), sequences, scorableCodes, alphabet);
}

void checkSequencesUsable(const FastaInput& input, const std::vector<FSequence>& sequences,
                          std::size_t scorableCodes, const std::string& alphabet) {
  checkUsable(input.file, input.textBeforeFirstHeader, sequences, scorableCodes, alphabet);
}

void checkStartingAlignmentUsable(const std::string& file, const std::string& alphabet,
                                  std::size_t scorableCodes) {
  checkStartingAlignmentUsable(*readStartingAlignment(file, "alignment file"), alphabet, scorableCodes);
}

void checkStartingAlignmentUsable(const StartingAlignment& alignment, const std::string& alphabet,
                                  std::size_t scorableCodes) {
  const std::string& file = alignment.file;
  const bool protein = alphabet == proteinAlphabet;
  if (!alignment.opened()) throw FileNotOpened(alignmentOpenFailureMessage(file), Stream::Err);
  if (!alignment.hasHeader) throw FatalError(alignmentNoRecordMessage(file), Stream::Err);
  // The profile takes one column per character of the first row.
  const std::size_t columns = alignment.records.front().text.size();
  if (columns == 0) throw FatalError(noColumnsMessage(file, alignment.records.front().name), Stream::Err);
  for (std::size_t k = 0; k < alignment.records.size(); ++k) {
    const FastaRecord& record = alignment.records[k];
    const std::string& row = record.text;
    // Only the positions the profile looks at: those of the first row.
    for (std::size_t p = 0; p < row.size() && p < columns; ++p) {
      if (row[p] == kGap) continue;
      const std::int32_t code = residueCode(alphabet, row[p]);
      if (isScorable(code, scorableCodes)) continue;
      throw FatalError(place("starting alignment file", file, alignment.textBeforeFirstHeader, k, record.name, p) +
                           whyUnusable(row[p], protein),
                       Stream::Err);
    }
  }
}

}  // namespace pelorine
