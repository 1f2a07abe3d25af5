/*
 * Checks which sequences files and starting alignments a run accepts, and the exact message when
 * it refuses one. Most tests write both files into a temporary directory and build a
 * PelorineInitializer from them, so reading, choice of alphabet and checking run together as they
 * do at start-up. Refusals are compared as whole messages on the error stream; accepted input is
 * judged by the alphabet, residue codes and aligners of the finished object. The last test calls
 * the reader and then the check directly.
 */
#include "config/InputChecks.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/FatalCapture.hpp"
#include "config/PelorineInitializer.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using namespace std::string_literals;
using test::TempDir;
using test::writeFile;

// Endings of the refusal messages. This one follows gaps, digits, spaces and control bytes, which
// a protein run is not suggested for; the next one follows letters, even J, which belongs to
// neither alphabet.
constexpr const char* kNucleotidesOnly =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only.\n";
// A letter proteins have is refused with the option that reads proteins.
constexpr const char* kNucleotidesOnlyOrProtein =
    "Pelorine scores nucleotide sequences (A, C, G, T or U, and the ambiguity letters R, Y, S, W, K, M, B, D, H, V "
    "and N) only; for protein sequences, give --protein.\n";

// One refused pair of files. Both contents are given because the constructor needs both, though
// only one of them is at fault.
struct CheckCase {
  const char* label;
  std::string sequences;
  std::string alignment;
  // After "Error: sequences file <in.fa>" or "Error: starting alignment file <aln.fa>".
  bool inAlignment;
  // The rest of the message after the path. Records and positions in it count from 1, and a
  // position in an alignment row counts gaps too: the q of "ac-gq" is at position 5 and is cited
  // as 'Q'.
  std::string message;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.label; }

class InputChecksTest : public ::testing::TestWithParam<CheckCase> {};

// Every constructor refuses such input before it creates any aligner; the explicit
// one stands for all three here.
TEST_P(InputChecksTest, RefusesInputNoRunCanScore) {
  const CheckCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("in.fa"), c.sequences);
  writeFile(dir.file("aln.fa"), c.alignment);
  // The directory is made at run time, so the start of the message with its path is put together
  // here and not in the case table.
  const std::string lead = c.inAlignment ? "Error: starting alignment file " + dir.file("aln.fa")
                                         : "Error: sequences file " + dir.file("in.fa");
  // The commas inside the braces do not split the macro's arguments, because the constructor's
  // parentheses enclose them.
  EXPECT_FATAL(PelorineInitializer(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
                                   GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05),
               lead + c.message, Stream::Err);
}

// Usable content for whichever file a case does not put at fault, so that the refusal can only
// come from the other one.
const std::string kGood = ">s1\nACGT\n>s2\nACGT\n";

// Headers count as names in full, blanks included, as "s2 empty" shows. The case with a NUL in its
// name needs the s suffix, since a plain literal turned into a string would end at that byte. A
// name of 50 letters is cut to 40 and "...". In AlignmentNameWithTab the second row has bases, yet
// the file is refused: the first row alone decides whether there are columns.
INSTANTIATE_TEST_SUITE_P(
    Inputs, InputChecksTest,
    ::testing::Values(
        CheckCase{"EmptySequence", ">s1\nACGT\n>s2 empty\n>s3\nAC\n", kGood, false,
                  ", record 2 (s2 empty) has no residues; every sequence needs at least one to be aligned.\n"},
        CheckCase{"Dot", ">s1\nACGT\n>s2\nAC.T\n", kGood, false,
                  ", record 2 (s2), position 3: '.' is a gap, but the input sequences must be given without gaps; " +
                      std::string(kNucleotidesOnly)},
        CheckCase{"GapInSequences", ">s1\nAC-GT\n", kGood, false,
                  ", record 1 (s1), position 3: '-' is a gap, but the input sequences must be given without gaps; " +
                      std::string(kNucleotidesOnly)},
        CheckCase{"Digit", ">s1\nACGT\n>s2\nAC1T\n", kGood, false,
                  ", record 2 (s2), position 3: '1' is not a nucleotide; " + std::string(kNucleotidesOnly)},
        CheckCase{"Space", ">s1\nAC GT\n", kGood, false,
                  ", record 1 (s1), position 3: a space is not a nucleotide; " + std::string(kNucleotidesOnly)},
        CheckCase{"LaterRecordNonNucleotide", ">s1\nACGT\n>s2\nACXT\n", kGood, false,
                  ", record 2 (s2), position 3: 'X' is not a nucleotide; " + std::string(kNucleotidesOnlyOrProtein)},
        CheckCase{"LetterOfNoAlphabet", ">s1\nACGT\n>s2\nACJT\n", kGood, false,
                  ", record 2 (s2), position 3: 'J' is not a nucleotide; " + std::string(kNucleotidesOnlyOrProtein)},
        // An E in the first record makes the reader choose the protein alphabet; the
        // letter cited is that E, not the ambiguity letters before it.
        CheckCase{"FirstRecordMadeProtein", ">s1\nGGNRYEA\n>s2\nACGT\n", kGood, false,
                  ", record 1 (s1), position 6: 'E' is not a nucleotide; " + std::string(kNucleotidesOnlyOrProtein)},
        CheckCase{"ProteinLettersInsideMatrixRange", ">s1\nNDRL\n", kGood, false,
                  ", record 1 (s1), position 4: 'L' is not a nucleotide; " + std::string(kNucleotidesOnlyOrProtein)},
        CheckCase{"AlignmentNonNucleotide", kGood, ">s1\nAC-GT\n>s2\nac-gq\n", true,
                  ", record 2 (s2), position 5: 'Q' is not a nucleotide; " + std::string(kNucleotidesOnlyOrProtein)},
        CheckCase{"AlignmentHeadersOnly", kGood, ">s1\n>s2\n", true,
                  " gives no alignment columns: its first record (s1) has an empty row.\n"},
        // Record names are file text: bytes outside printable ASCII are spelled and a
        // long name is cut, so the message stays one readable line.
        CheckCase{"NameWithNulAndEscape", ">s1\nACGT\n>s\0\x1b[31m\n"s, kGood, false,
                  ", record 2 (s\\x00\\x1B[31m) has no residues; every sequence needs at least one to be aligned.\n"},
        CheckCase{"LongNameCut", ">s1\nACGT\n>" + std::string(50, 'n') + "\nACJT\n", kGood, false,
                  ", record 2 (" + std::string(40, 'n') + "...), position 3: 'J' is not a nucleotide; " +
                      std::string(kNucleotidesOnlyOrProtein)},
        CheckCase{"AlignmentNameWithTab", kGood, ">s1\tx\n\n>s2\nACGT\n", true,
                  " gives no alignment columns: its first record (s1\\x09x) has an empty row.\n"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The first alignment row has five characters, so the 'x' and '.' at positions 6 and 7 of the
// second row lie beyond it and must not cause a refusal, although an 'x' within the first five
// would.
TEST(InputChecksTest, AcceptsNucleotidesGapsAndStar) {
  TempDir dir;
  writeFile(dir.file("in.fa"), ">s1\nacgt*\n>s2\nAC\n");
  // Characters past the first row's length are never scored.
  writeFile(dir.file("aln.fa"), ">s1\nACGT*\n>s2\n-AC--x.\n");
  const PelorineInitializer config(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
                                   GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
  EXPECT_EQ(config.aligners.size(), 2u);
}

// A sequences file and its starting alignment, and the alphabet the run should pick.
struct AcceptedFiles {
  const char* sequences;
  const char* alignment;
  // Points at the library's own alphabet string; the test compares the contents, not the
  // addresses.
  const std::string* alphabet;
};

// Writes both files into the caller's directory and builds the run from them. The directory is
// passed in so that it outlives the call and the caller can go on using it with the returned
// object.
PelorineInitializer explicitRunOn(const TempDir& dir, const AcceptedFiles& files) {
  writeFile(dir.file("in.fa"), files.sequences);
  writeFile(dir.file("aln.fa"), files.alignment);
  return PelorineInitializer(dir.file("in.fa"), dir.file("out.fa"), dir.file("aln.fa"), false,
                             GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
}

TEST(InputChecksTest, AcceptsAmbiguityLettersInEitherCaseAndFile) {
  // The first sequence record settles the alphabet: a U in it gives RNA, while a record of N alone
  // gives DNA.
  for (const AcceptedFiles& files :
       {AcceptedFiles{">s1\nacgtrysw\n>s2\nKMBDHVNn\n", ">s1\nACGT-rysw\n>s2\nKMB-DHVNn\n", &dnaAlphabet},
        AcceptedFiles{">s1\nNNNN\n", ">s1\nN-NNN\n>s2\nACGT*\n", &dnaAlphabet},
        AcceptedFiles{">s1\nACGU\n>s2\nnryu\n", ">s1\nACGU\n>s2\nNRYU\n", &rnaAlphabet}}) {
    // A new directory for each pair keeps the files of one case away from the next.
    TempDir dir;
    const PelorineInitializer config = explicitRunOn(dir, files);
    EXPECT_EQ(config.alphabet, *files.alphabet) << files.sequences;
    EXPECT_FALSE(config.aligners.empty()) << files.sequences;
  }
}

// T and U are one base whichever the first record chose, in both files, and '.' is a
// gap in the starting alignment.
TEST(InputChecksTest, AcceptsTAndUTogetherAndDotGapsInTheAlignment) {
  for (const AcceptedFiles& files :
       {AcceptedFiles{">s1\nACGT\n>s2\nACGU\n", ">s1\nACGU\n>s2\nACGT\n", &dnaAlphabet},
        AcceptedFiles{">s1\nACGU\n>s2\nACGT\n", ">s1\nACG.U\n>s2\nAC.GT\n", &rnaAlphabet},
        AcceptedFiles{">s1\nACGT\n>s2\nACGT\n", ">s1\nACGT\n>s2\nA.GT\n", &dnaAlphabet}}) {
    TempDir dir;
    const PelorineInitializer config = explicitRunOn(dir, files);
    EXPECT_EQ(config.alphabet, *files.alphabet) << files.sequences;
    // The two sequences differ at most in T against U, so equal codes show that both letters map
    // to one residue code under either alphabet.
    EXPECT_EQ(config.sequences[0].residueCodes, config.sequences[1].residueCodes) << files.sequences;
  }
}

TEST(InputChecksTest, ReportsAnUnprintableByteByValue) {
  TempDir dir;
  // The escape ends at T because T is not a hexadecimal digit; a letter from A to F there would
  // become part of the byte's value.
  writeFile(dir.file("in.fa"), std::string(">s1\nAC\x01T\n"));
  std::vector<FSequence> sequences;
  std::string alphabet;
  // The reader takes the control byte without complaint and fills both outputs; the refusal comes
  // from the check that follows.
  readSequencesFile(dir.file("in.fa"), sequences, alphabet);
  EXPECT_FATAL(checkSequencesUsable(dir.file("in.fa"), sequences, 5),
               "Error: sequences file " + dir.file("in.fa") + ", record 1 (s1), position 3: byte 0x01 is not a "
               "nucleotide; " + kNucleotidesOnly,
               Stream::Err);
}

}  // namespace
}  // namespace pelorine
