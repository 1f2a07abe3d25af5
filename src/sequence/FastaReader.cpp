/*
 * Turns scanned FASTA input into FSequence records, for the sequences file and for the starting
 * alignment, and words the messages for input that is refused. Both routes check the input with
 * refuseUnusable before appendRecord adds to the caller's list, and both share one alphabet string
 * across the records: while it is empty, the next record decides it, and all later ones are coded
 * with that choice.
 */
#include "sequence/FastaReader.hpp"

#include <algorithm>
#include <sstream>
#include <utility>

#include "sequence/Alphabet.hpp"
#include "sequence/FastaRecords.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"
#include "sequence/StartingAlignment.hpp"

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

// The alphabet is both read and written: the call that finds it empty fills it from its own
// record, so records must arrive in file order.
void appendRecord(FileRole role, const FastaRecord& record, std::vector<FSequence>& sequences, std::string& alphabet) {
  if (alphabet.empty()) alphabet = detectAlphabet(record.text);
  if (role == FileRole::Sequences) {
    sequences.emplace_back(record.name, record.text, alphabet);
    return;
  }
  // Codes must exist for residues only, so gaps are removed before the FSequence is built, while
  // alignedText keeps the row as read. With the DNA alphabet "A-CG" gives residues "ACG", codes 0,
  // 1, 2 and alignedText "A-CG".
  std::string residues = record.text;
  residues.erase(std::remove(residues.begin(), residues.end(), kGap), residues.end());
  FSequence aligned(record.name, residues, alphabet);
  aligned.alignedText = record.text;
  sequences.push_back(std::move(aligned));
}

// A header-less text has no name to give its records; nothing is appended then.
void refuseUnusable(FileRole role, const FastaInput& input) {
  if (!input.opened()) throw FileNotOpened(openFailureMessage(role, input.file), Stream::Err);
  if (!input.hasHeader) throw FatalError(noRecordMessage(role, input.file), Stream::Err);
}

}  // namespace

std::shared_ptr<const FastaInput> readSequencesInput(const InputSource& source) {
  return readFastaInput(source, "sequences file", Gaps::AsWritten);
}

void sequencesFrom(const FastaInput& input, std::vector<FSequence>& sequences, std::string& alphabet,
                   ResidueKind residues) {
  // An empty alphabet is decided by the first record.
  alphabet = residues == ResidueKind::Protein ? proteinAlphabet : std::string();
  refuseUnusable(FileRole::Sequences, input);
  for (const FastaRecord& record : input.records) appendRecord(FileRole::Sequences, record, sequences, alphabet);
  // Needs the complete list, since each weight is relative to the longest sequence: lengths 50 and
  // 100 give 0.5 and 1.0. Entries already in the caller's list take part as well.
  assignLengthWeights(sequences);
}

void readSequencesFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet,
                       ResidueKind residues) {
  sequencesFrom(*readSequencesInput(path), sequences, alphabet, residues);
}

void readAlignmentFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet) {
  alignmentSequences(*readStartingAlignment(path, "alignment file"), sequences, alphabet);
}

// Any alphabet the caller passes in is dropped and detected anew, even when the input is then
// refused. Weights keep their default of 1.0, as no length weighting follows here.
void alignmentSequences(const StartingAlignment& alignment, std::vector<FSequence>& sequences, std::string& alphabet) {
  alphabet.clear();
  refuseUnusable(FileRole::Alignment, alignment);
  for (const FastaRecord& record : alignment.records) appendRecord(FileRole::Alignment, record, sequences, alphabet);
}

// One call to next is enough, because lines ahead of the first header belong to the first record.
// A file that cannot be peeked at counts as 0 instead of raising an error.
std::size_t textBeforeFirstHeader(const std::string& path) {
  std::string text;
  if (!peekInputText(path, text)) return 0;
  std::istringstream in(text);
  FastaRecordScanner scanner(in);
  FastaRecord first;
  scanner.next(first);
  return scanner.textBeforeFirstHeader();
}

std::string alignmentOpenFailureMessage(const std::string& path) { return openFailureMessage(FileRole::Alignment, path); }

std::string alignmentNoRecordMessage(const std::string& path) { return noRecordMessage(FileRole::Alignment, path); }

// recordIndex counts from 0 and the message from 1, so index 1 is cited as record 2.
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

}  // namespace pelorine
