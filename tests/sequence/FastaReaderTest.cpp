/*
 * Writes small FASTA files and reads them through readSequencesFile or readAlignmentFile,
 * comparing names, residues, aligned text, codes, weights and the alphabet reported. The alignment
 * reader keeps the row as aligned text and takes the gaps out of the residues; the sequences
 * reader leaves the aligned text empty, keeps gap characters and weights by length. Both choose
 * the alphabet from the first record and append to the caller's list. A refused file raises
 * FatalError and leaves that list as it was.
 */
#include "sequence/FastaReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

// Lets one table drive both readers; readWith maps the value to the function.
enum class Reader { Sequences, Alignment };

void readWith(Reader reader, const std::string& path, std::vector<FSequence>& records, std::string& alphabet) {
  if (reader == Reader::Sequences) {
    readSequencesFile(path, records, alphabet);
  } else {
    readAlignmentFile(path, records, alphabet);
  }
}

// The alphabet goes out through the reference because a reader yields two results, and callers
// check both.
std::vector<FSequence> readText(Reader reader, const std::string& content, std::string& alphabet) {
  TempDir dir;
  writeFile(dir.file("in.fa"), content);
  std::vector<FSequence> records;
  readWith(reader, dir.file("in.fa"), records, alphabet);
  return records;
}

// For the sequences reader alignedText is expected to be empty, also when the residues contain gap
// characters.
struct Expected {
  std::string name;
  std::string residues;
  std::string alignedText;
};

// The alphabet is a pointer to one of the globals, but the test compares the strings, since the
// readers fill a string of the caller.
struct ReadCase {
  const char* label;
  Reader reader;
  std::string content;
  const std::string* alphabet;
  std::vector<Expected> records;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class FastaReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FastaReaderTest, GivesRecords) {
  const ReadCase& c = GetParam();
  // Starts from a value that is no alphabet, so a reader that left the string alone would fail the
  // comparison.
  std::string alphabet = "preset";
  const std::vector<FSequence> records = readText(c.reader, c.content, alphabet);
  EXPECT_EQ(alphabet, *c.alphabet);
  ASSERT_EQ(records.size(), c.records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Adds the record's number, counted from 1, to the failure messages of this round of the loop.
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(records[i].name, c.records[i].name);
    EXPECT_EQ(records[i].residues, c.records[i].residues);
    EXPECT_EQ(records[i].alignedText, c.records[i].alignedText);
    // The expected codes are worked out with the file's one alphabet. In
    // AlphabetFromFirstRecordOnly the second record MKVU is coded as DNA: M, K and V are ambiguity
    // letters and give 4, U counts as T and gives 3.
    std::vector<std::int32_t> codes;
    for (char residue : c.records[i].residues) codes.push_back(residueCode(*c.alphabet, residue));
    EXPECT_EQ(records[i].residueCodes, codes);
  }
}

// Just the first marker character is taken off a header, so ">>x" names the record ">x". Carriage
// returns go before a line is judged, which makes " \r" a line of one space and thus skipped,
// while two spaces or a tab stay as text. Text ahead of the first header joins that header's
// record: "ac" and "gt" give ACGT under s. Gaps and letter case play no part in choosing the
// alphabet, so "nN-ry" counts as NNRY and is DNA.
INSTANTIATE_TEST_SUITE_P(
    Files, FastaReaderTest,
    ::testing::Values(
        ReadCase{"NameKeptVerbatim", Reader::Sequences, ">seq1 first sample\nACGT\n>\nGG\n>>x\tY\nT\n", &dnaAlphabet,
                 {{"seq1 first sample", "ACGT", ""}, {"", "GG", ""}, {">x\tY", "T", ""}}},
        ReadCase{"SemicolonStartsRecord", Reader::Sequences, ">a\n;b\nACGT\n", &dnaAlphabet,
                 {{"a", "", ""}, {"b", "ACGT", ""}}},
        ReadCase{"SequenceUpperCasedNameNot", Reader::Sequences, ">MixedCase name\nacgt\ntt\n", &dnaAlphabet,
                 {{"MixedCase name", "ACGTTT", ""}}},
        ReadCase{"CarriageReturnsAnywhere", Reader::Sequences, ">s\r1\r\nAC\rGT\r\n\r\n", &dnaAlphabet,
                 {{"s1", "ACGT", ""}}},
        ReadCase{"OneSpaceLineSkippedTwoKept", Reader::Sequences, ">s\nAC\n \n  \nGT\n", &dnaAlphabet,
                 {{"s", "AC  GT", ""}}},
        ReadCase{"OneSpaceWithCarriageReturnSkipped", Reader::Sequences, ">s\r\nAC\r\n \r\nGT\r\n", &dnaAlphabet,
                 {{"s", "ACGT", ""}}},
        ReadCase{"TabLineKept", Reader::Sequences, ">s\nAC\n\t\nGT", &dnaAlphabet, {{"s", "AC\tGT", ""}}},
        ReadCase{"TwoSpacesAreAlignmentColumns", Reader::Alignment, ">s\nA-\n  \nC\n", &dnaAlphabet,
                 {{"s", "A  C", "A-  C"}}},
        ReadCase{"TextBeforeFirstHeaderOpensFirstRecord", Reader::Sequences, "ac\n\n>s\ngt\n>t\nA\n", &dnaAlphabet,
                 {{"s", "ACGT", ""}, {"t", "A", ""}}},
        ReadCase{"GapStaysInSequencesFile", Reader::Sequences, ">s\nA-C.G\n", &dnaAlphabet,
                 {{"s", "A-C.G", ""}}},
        // '.' is a gap in an alignment only.
        ReadCase{"GapLeavesAlignmentResidues", Reader::Alignment, ">s\na-c-g\n>t\nA.C-\n>u\n---\n", &dnaAlphabet,
                 {{"s", "ACG", "A-C-G"}, {"t", "AC", "A-C-"}, {"u", "", "---"}}},
        ReadCase{"AlphabetFromFirstRecordOnly", Reader::Sequences, ">a\nACGT\n>b\nMKVU\n", &dnaAlphabet,
                 {{"a", "ACGT", ""}, {"b", "MKVU", ""}}},
        ReadCase{"FirstRecordWithEIsProtein", Reader::Alignment, ">a\nAC-GE\n>b\nACGT\n", &proteinAlphabet,
                 {{"a", "ACGE", "AC-GE"}, {"b", "ACGT", "ACGT"}}},
        ReadCase{"FirstRecordWithAmbiguityLettersIsDna", Reader::Alignment, ">a\nnN-ry\n>b\nACGT\n", &dnaAlphabet,
                 {{"a", "NNRY", "NN-RY"}, {"b", "ACGT", "ACGT"}}},
        ReadCase{"FirstRecordRna", Reader::Sequences, ">a\nacgu\n", &rnaAlphabet, {{"a", "ACGU", ""}}},
        ReadCase{"EmptyFirstRecordIsDna", Reader::Sequences, ">a\n>b\nMKV", &dnaAlphabet,
                 {{"a", "", ""}, {"b", "MKV", ""}}},
        ReadCase{"HeaderAtEndGivesEmptyRecord", Reader::Alignment, ">a\nAC\n>b", &dnaAlphabet,
                 {{"a", "AC", "AC"}, {"b", "", ""}}}));

TEST(FastaReaderFileTest, CrLfReadsLikeLf) {
  const std::string lf = ">s1 one\nacgt\nGG\n \n>s2\n\nTT-A\n";
  std::string crlf;
  // Doubles every line end and leaves the rest alone. The one-space line turns into a space and a
  // carriage return, and must still be skipped.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (Reader reader : {Reader::Sequences, Reader::Alignment}) {
    std::string lfAlphabet;
    std::string crlfAlphabet;
    const std::vector<FSequence> fromLf = readText(reader, lf, lfAlphabet);
    const std::vector<FSequence> fromCrLf = readText(reader, crlf, crlfAlphabet);
    EXPECT_EQ(crlfAlphabet, lfAlphabet);
    // Both sizes are asserted before the loop, because it indexes the two lists together.
    ASSERT_EQ(fromCrLf.size(), 2u);
    ASSERT_EQ(fromLf.size(), 2u);
    for (std::size_t i = 0; i < fromLf.size(); ++i) {
      EXPECT_EQ(fromCrLf[i].name, fromLf[i].name);
      EXPECT_EQ(fromCrLf[i].residues, fromLf[i].residues);
      EXPECT_EQ(fromCrLf[i].alignedText, fromLf[i].alignedText);
      EXPECT_EQ(fromCrLf[i].residueCodes, fromLf[i].residueCodes);
      EXPECT_EQ(fromCrLf[i].weight, fromLf[i].weight);
    }
  }
}

TEST(FastaReaderFileTest, SequencesGetLengthWeightsOverWholeList) {
  TempDir dir;
  writeFile(dir.file("in.fa"), ">a\nAAAAAAAA\n>b\nAAAA\n>c\nAA\n");
  std::vector<FSequence> records;
  // A record from before the call takes part in the weighting. Its 16 letters are the longest, so
  // the file's 8, 4 and 2 letters weigh 0.5, 0.25 and 0.125; over the file alone they would weigh
  // 1, 0.5 and 0.25.
  records.emplace_back("earlier", "AAAAAAAAAAAAAAAA", dnaAlphabet);
  std::string alphabet;
  readSequencesFile(dir.file("in.fa"), records, alphabet);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].name, "earlier");
  EXPECT_DOUBLE_EQ(records[0].weight, 1.0);
  EXPECT_DOUBLE_EQ(records[1].weight, 0.5);
  EXPECT_DOUBLE_EQ(records[2].weight, 0.25);
  EXPECT_DOUBLE_EQ(records[3].weight, 0.125);
}

// The residue counts here are 8, 2 and 0, so a weighting by length would show at once; the
// alignment reader leaves the constructor's weight of 1.
TEST(FastaReaderFileTest, AlignmentWeightsStayOne) {
  std::string alphabet;
  const std::vector<FSequence> records =
      readText(Reader::Alignment, ">a\nAAAAAAAA\n>b\nAA------\n>c\n--------\n", alphabet);
  ASSERT_EQ(records.size(), 3u);
  for (const FSequence& record : records) EXPECT_EQ(record.weight, 1.0) << record.name;
}

// Headers without sequence text are valid records. Their longest length is 0, and the weights have
// to come out as 0 where a division would give NaN.
TEST(FastaReaderFileTest, AllEmptyRecordsGetNoNaNWeight) {
  std::string alphabet;
  const std::vector<FSequence> records = readText(Reader::Sequences, ">a\n>b\n", alphabet);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].weight, 0.0);
  EXPECT_EQ(records[1].weight, 0.0);
}

// One file that a reader must refuse, with the state of its path and the complete message.
struct RefusalCase {
  const char* label;
  Reader reader;
  // Missing leaves the path absent, File writes the content, and Directory creates a folder there;
  // content matters for File alone.
  enum { Missing, File, Directory } kind;
  std::string content;
  // The message with PATH standing for the file's path.
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class FastaReaderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FastaReaderRefusalTest, ReportsOnStandardErrorAndAppendsNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("in.fa");
  if (c.kind == RefusalCase::File) writeFile(path, c.content);
  if (c.kind == RefusalCase::Directory) std::filesystem::create_directory(path);
  std::string expected = c.message;
  // The file's path is known only at run time, so it is put in here. Each message in the table
  // needs the word PATH: without it find returns npos and replace throws std::out_of_range.
  expected.replace(expected.find("PATH"), 4, path);

  std::vector<FSequence> records;
  // The list starts with one record, so the test can tell an untouched list from one that was
  // cleared or added to.
  records.emplace_back("kept", "ACGT", dnaAlphabet);
  std::string alphabet = "ACGT*";
  try {
    readWith(c.reader, path, records, alphabet);
    // FAIL returns from the test body, so the checks after the catch run only when the file was
    // refused.
    FAIL() << "the file was accepted";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()), expected);
    EXPECT_EQ(error.stream(), Stream::Err);
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "kept");
  EXPECT_EQ(records[0].weight, 1.0);
}

// A path that cannot be opened, a directory included, gives a message with a leading space and no
// line feed; the refusals based on content end in one. A marker counts only as the first character
// of a line, so " >a" opens no record. One line feed at the very end does not rescue a file whose
// other lines end in bare carriage returns.
INSTANTIATE_TEST_SUITE_P(
    Files, FastaReaderRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingSequencesFile", Reader::Sequences, RefusalCase::Missing, "",
                    " Unable to open Sequences file: PATH for reading."},
        RefusalCase{"MissingAlignmentFile", Reader::Alignment, RefusalCase::Missing, "",
                    " Unable to open Alignment file: PATH for reading."},
        RefusalCase{"DirectoryAsSequencesFile", Reader::Sequences, RefusalCase::Directory, "",
                    " Unable to open Sequences file: PATH for reading."},
        RefusalCase{"EmptySequencesFile", Reader::Sequences, RefusalCase::File, "",
                    "Error: sequences file PATH holds no FASTA record: no line starts with '>' or ';'.\n"},
        RefusalCase{"EmptyAlignmentFile", Reader::Alignment, RefusalCase::File, "",
                    "Error: alignment file PATH holds no FASTA record: no line starts with '>' or ';'.\n"},
        RefusalCase{"SequenceTextOnly", Reader::Sequences, RefusalCase::File, "ACGT\nTTGA\n",
                    "Error: sequences file PATH holds no FASTA record: no line starts with '>' or ';'.\n"},
        RefusalCase{"BlankLinesOnly", Reader::Alignment, RefusalCase::File, "\r\n \n\n",
                    "Error: alignment file PATH holds no FASTA record: no line starts with '>' or ';'.\n"},
        RefusalCase{"MarkerNotAtLineStart", Reader::Sequences, RefusalCase::File, " >a\nACGT\n",
                    "Error: sequences file PATH holds no FASTA record: no line starts with '>' or ';'.\n"},
        // Lines end only at a line feed: with carriage returns alone the file would be
        // one header line, a record without residues.
        RefusalCase{"CarriageReturnOnlyLineEnds", Reader::Sequences, RefusalCase::File, ">s\rAC\rGT\r",
                    "Error: sequences file PATH uses carriage returns alone as line ends (old Mac text), so it "
                    "reads as a single line; save it with LF or CR LF line ends.\n"},
        RefusalCase{"CarriageReturnOnlyLineEndsThenOneLineFeed", Reader::Alignment, RefusalCase::File,
                    ">s\rAC\r>t\rGT\r\n",
                    "Error: alignment file PATH uses carriage returns alone as line ends (old Mac text), so it "
                    "reads as a single line; save it with LF or CR LF line ends.\n"}));

}  // namespace
}  // namespace pelorine
