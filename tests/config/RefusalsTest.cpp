// Whole-program runs on input the run cannot use: one line on the right stream,
// exit status 1, and no output file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/UsableRun.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using namespace std::string_literals;
using test::runPelorin;
using test::TempDir;
using test::writeFile;
using usable_run::kExplicit;
using usable_run::kParametersMode;
using usable_run::runArguments;
using usable_run::writeUsableFiles;

// Closes the refusals of '-' and '.', which no option would make valid, so it lacks the hint about
// --protein. The table wraps it in std::string because a string literal and a const char* cannot
// be added. It brings the newline that ends the message.
constexpr const char* kNucleotidesOnly =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only.\n";
// A letter proteins have is refused with the option that reads proteins.
constexpr const char* kNucleotidesOnlyOrProtein =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only; for protein sequences, give --protein.\n";
// Two records of 4 and 3 residues. A case that spoils only aln.fa is still run against these
// sequences.
constexpr const char* kSequences = ">s1\nACGT\n>s2\nAGT\n";
// Row two is AGT with one gap, so both rows have 4 columns and, without gaps, match kSequences
// record for record.
constexpr const char* kAlignment = ">s1\nACGT\n>s2\nA-GT\n";
// No scoring words at all: runArguments then gives just the three file options, and the program
// has to estimate the penalties from aln.fa.
const std::vector<std::string> kEstimation = {};

// One spoiled run and what it must print. The table fills the members by position, so a change in
// their order has to be repeated in every case.
struct RefusalCase {
  const char* label;
  // These words follow the default file options, so a case can also replace one of those: {"-a",
  // "missing.fa"} yields a second -a after "-a aln.fa", and the expected message names missing.fa,
  // the later one.
  std::vector<std::string> mode;
  // Written over the usable files; an empty list leaves them as they are. The content is a
  // std::string so that it can hold a NUL byte: with the s suffix "HGapOpening\0Penalty" keeps its
  // full length, while a plain literal would stop after HGapOpening.
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  // Empty in all cases but StartingAlignmentNone, whose message goes to standard output and leaves
  // standard error empty.
  std::string standardOutput;
  // Compared whole, blanks and line end included: the refusal of missing.fa starts with a blank
  // and has no newline at its end.
  std::string standardError;
};

// GoogleTest finds this overload through the namespace of RefusalCase, so it must stay beside the
// struct. Without it, a failing case would be printed as the raw bytes of the struct instead of
// its label.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

// Holds no state: the test body makes its own directory, so no case sees the files of another.
class RefusalsTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalsTest, EndsWithOneLineAndNoOutputFile) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  // Every case starts from usable files and spoils one of them.
  writeUsableFiles(dir, kSequences, kAlignment);
  // Has to come after writeUsableFiles, which would otherwise put the usable content back. A name
  // outside the usable four, such as "None", simply adds a file.
  for (const auto& [name, content] : c.files) writeFile(dir.file(name), content);

  // The run gets the temporary directory along with relative file names, which is why the expected
  // messages can say in.fa or aln.fa without a path that changes from run to run.
  const test::ProgramResult result = runPelorin(runArguments(c.mode), dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, c.standardOutput);
  EXPECT_EQ(result.standardError, c.standardError);
  // writeUsableFiles does not create out.fa, so the file could only come from the run itself.
  EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
}

// The last argument turns each label into the end of the test name, as in
// Runs/RefusalsTest.EndsWithOneLineAndNoOutputFile/EmptySequence, so labels must be unique and
// made of letters, digits or underscores. Records and positions in the messages count from 1, and
// gaps count as positions: in "A-GX" the X is at 4. In "NCGE" the N passes as an ambiguity letter,
// so the first residue refused is the E, also at 4.
INSTANTIATE_TEST_SUITE_P(
    Runs, RefusalsTest,
    ::testing::Values(
        RefusalCase{"EmptySequence", kExplicit, {{"in.fa", ">s1\nACGT\n>s2\n"}}, "",
                    "Error: sequences file in.fa, record 2 (s2) has no residues; every sequence needs at least one "
                    "to be aligned.\n"},
        RefusalCase{"GapInSequences", kExplicit, {{"in.fa", ">s1\nAC-GT\n>s2\nAGT\n"}}, "",
                    "Error: sequences file in.fa, record 1 (s1), position 3: '-' is a gap, but the input sequences "
                    "must be given without gaps; " + std::string(kNucleotidesOnly)},
        RefusalCase{"DotInSequences", kParametersMode, {{"in.fa", ">s1\nACGT\n>s2\nA.GT\n"}}, "",
                    "Error: sequences file in.fa, record 2 (s2), position 2: '.' is a gap, but the input sequences "
                    "must be given without gaps; " + std::string(kNucleotidesOnly)},
        RefusalCase{"ProteinFirstRecord", kEstimation, {{"in.fa", ">s1\nNCGE\n>s2\nAGT\n"}}, "",
                    "Error: sequences file in.fa, record 1 (s1), position 4: 'E' is not a nucleotide; " +
                        std::string(kNucleotidesOnlyOrProtein)},
        RefusalCase{"NonNucleotideInAlignment", kParametersMode, {{"aln.fa", ">s1\nACGT\n>s2\nA-GX\n"}}, "",
                    "Error: starting alignment file aln.fa, record 2 (s2), position 4: 'X' is not a nucleotide; " +
                        std::string(kNucleotidesOnlyOrProtein)},
        RefusalCase{"AlignmentWithoutColumns", kExplicit, {{"aln.fa", ">s1\n>s2\n"}}, "",
                    "Error: starting alignment file aln.fa gives no alignment columns: its first record (s1) has an "
                    "empty row.\n"},
        RefusalCase{"EstimationFromOneRecord", kEstimation, {{"aln.fa", ">s1\nACGT\n"}}, "",
                    "Error: the parameters cannot be estimated from starting alignment file aln.fa: record 1 (s1) is "
                    "its only record; estimation needs at least two aligned sequences, each with residues.\n"},
        RefusalCase{"EstimationFromRowOfGaps", kEstimation, {{"aln.fa", ">s1\nACGT\n>s2\n----\n"}}, "",
                    "Error: the parameters cannot be estimated from starting alignment file aln.fa: record 2 (s2) has "
                    "only gaps, so its identity with the other records cannot be measured, and the penalties are "
                    "estimated from the mean identity over all pairs of records; give that record its residues or "
                    "remove it from both files (or set the penalties with -q -w -e -r -f -c).\n"},
        // The same words as the initial profile's refusal in the other modes.
        RefusalCase{"MeasuredRowShorterThanFirst", kEstimation, {{"aln.fa", ">s1\nACGT\n>s2\nAGT\n"}}, "",
                    "Error: alignment file aln.fa: record 2 (s2) is 3 characters long, shorter than the first record "
                    "(4 characters).\n"},
        // In the estimation mode the alignment reader meets these two files first.
        RefusalCase{"EstimationAlignmentMissing", {"-a", "missing.fa"}, {}, "",
                    " Unable to open Alignment file: missing.fa for reading."},
        RefusalCase{"EstimationAlignmentWithoutHeader", kEstimation, {{"aln.fa", "ACGT\nA-GT\n"}}, "",
                    "Error: alignment file aln.fa holds no FASTA record: no line starts with '>' or ';'.\n"},
        RefusalCase{"ParametersFileTooShort", kParametersMode, {{"params.txt", "HGapOpeningPenalty=-200\n"}}, "",
                    "Error: parameters file params.txt holds 1 of the six items; item 2 must be "
                    "HGapExtensionPenalty= followed by a number.\n"},
        RefusalCase{"ParametersItemWithoutKey", kParametersMode,
                    {{"params.txt",
                      "HGapOpeningPenalty=-200 HGapExtensionPenalty=-20 VGapOpeningPenalty=-150 VGapExtensionPenalty"
                      "=-10 TerminalGapOpeningPenalty= 0 TerminalGapExtensionPenalty=0\n"}},
                    "",
                    "Error: parameters file params.txt, item 6 is \"0\", which lacks its key: item 6 must be "
                    "TerminalGapExtensionPenalty= followed by a number, with no blank around '='.\n"},
        // A NUL byte in the file reaches the message spelled out, so the line is whole.
        RefusalCase{"ParametersItemWithNulByte", kParametersMode,
                    {{"params.txt", "HGapOpening\0Penalty=-200\n"s}}, "",
                    "Error: parameters file params.txt, item 1 is \"HGapOpening\\x00Penalty=-200\", which lacks its "
                    "key: item 1 must be HGapOpeningPenalty= followed by a number, with no blank around '='.\n"},
        RefusalCase{"MatrixLineWithSixNumbers", kParametersMode, {{"matrix.txt", "1\t2\t3\t4\t5\t6\n"}}, "",
                    "Error: substitution matrix file matrix.txt, line 1 has a field 6 (\"6\"), but a row holds five "
                    "tab-separated numbers, one per residue code.\n"},
        RefusalCase{"StartingAlignmentNone", {"-a", "None"}, {{"None", kAlignment}},
                    "No starting alignment is defined and thus Pelorine will now terminate!\n", ""}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace pelorine
