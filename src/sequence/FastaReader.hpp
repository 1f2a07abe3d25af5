// Reading FASTA files: the input sequences and the starting alignment. Both readers
// share the line and record rules; the file's alphabet is decided by its first record.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "sequence/FSequence.hpp"
#include "sequence/FastaInput.hpp"

namespace pelorine {

using StartingAlignment = FastaInput;

// Appends the file's records (residues as read, upper case) and sets alphabet, the
// one detected from the first record or, for proteins, the protein alphabet; then
// gives the whole list its length weights.
void readSequencesFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet,
                       ResidueKind residues = ResidueKind::Nucleotide);

// The sequences file's records as read, nothing refused but what the reading itself
// refuses (a file that opens and cannot be read, or shows it is no FASTA text);
// records in hand are given as they are.
std::shared_ptr<const FastaInput> readSequencesInput(const InputSource& source);

// What readSequencesFile appends, from the records as read; refused with its
// messages when the file did not open or holds no header line.
void sequencesFrom(const FastaInput& input, std::vector<FSequence>& sequences, std::string& alphabet,
                   ResidueKind residues = ResidueKind::Nucleotide);

// Appends the file's records with their rows as alignedText and the rows without
// '-' as residues; weights stay 1.0.
void readAlignmentFile(const std::string& path, std::vector<FSequence>& sequences, std::string& alphabet);

// The same records from the starting alignment as read for the run; refused with
// readAlignmentFile's messages when it did not open or holds no header line.
void alignmentSequences(const StartingAlignment& alignment, std::vector<FSequence>& sequences, std::string& alphabet);

// How many characters of the first record come from lines before its header line
// (such lines open the first record); 0 when the file holds none or cannot be read.
std::size_t textBeforeFirstHeader(const std::string& path);

// The alignment reader's refusals of a file that does not open and of one without
// a header line, shared by every reader of the starting alignment.
std::string alignmentOpenFailureMessage(const std::string& path);
std::string alignmentNoRecordMessage(const std::string& path);

// The refusal of a row shorter than the first one, shared by every reader that
// refuses it so that one file gets one message. The lengths are the ones the reader
// compared.
std::string shortRowMessage(const std::string& alignmentFile, std::size_t recordIndex, const std::string& name,
                            std::size_t rowLength, std::size_t firstLength);

// The refusal of a starting alignment whose first row is empty; name is that
// record's name.
std::string noColumnsMessage(const std::string& alignmentFile, const std::string& name);

}  // namespace pelorine
