/*
 * Pins the text of the settings dumps and of the plain sequence lists. The fixture writes real
 * input files, because a configuration is built by reading them; each test then dumps that
 * configuration whole or by section. The sequence lists need no configuration and are fed
 * hand-made FSequence objects instead. The full settings text is assembled from the same expected
 * blocks as its sections, so a change of layout is made in one place.
 */
#include "diagnostics/SettingsDumps.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

// The built-in matrix of the explicit-mode defaults (bonus factor 375,
// coefficient 0.05) as a matrix block shows it.
const std::string kDefaultMatrixBlock =
    "               A       C       G       T       *\n"
    "       A   489.3  274.05   361.2   264.6       0\n"
    "       C  274.05  498.75   262.5   361.2       0\n"
    "       G   361.2   262.5  498.75  274.05       0\n"
    "       T   264.6   361.2  274.05   489.3       0\n"
    "       *       0       0       0       0       0\n";

// Built from kDefaultMatrixBlock, which must stay above it: objects at namespace scope are
// initialized in the order of their definitions. The block appears twice because explicit mode
// uses the built-in matrix in both roles.
const std::string kDefaultParameterSection =
    "\n\t\tPARAMETERS\n\t\t==========\n\n"
    "Residue Weight Matrix (Motifs):\n" +
    kDefaultMatrixBlock + "\nResidue Weight Matrix (Aligning):\n" + kDefaultMatrixBlock +
    "\n"
    "  H. Gap Opening Penalty : -200\n"
    " H.Gap Extension Penalty : -20\n"
    " V.Gap Opening   Penalty : -150\n"
    " V.Gap Extension Penalty : -10\n"
    "Terminal Gap Op. Penalty : 0\n"
    "Terminal Gap Ex. Penalty : 0\n"
    "             Coefficient : 0.05\n"
    "             BonusFactor : 375\n";

class SettingsDumps : public ::testing::Test {
 protected:
  // Writes the two files that the configuration reads; out.fa is only named, since the dumps show
  // its path and nothing here runs an alignment.
  SettingsDumps()
      : input(files.file("seqs.fa")), output(files.file("out.fa")), alignment(files.file("start.fa")) {
    // The second record is in lower case and has a blank in its name: the dump must show AC and
    // the full "s2 second".
    writeFile(input, ">s1\nACGT\n>s2 second\nac\n");
    writeFile(alignment, ">s1\nACGT\n>s2 second\nAC--\n");
  }

  // Declared before the paths because members are initialized in declaration order, and the three
  // strings below call files.file().
  TempDir files;
  std::string input;
  std::string output;
  std::string alignment;
};

TEST_F(SettingsDumps, SettingsDumpShowsEverySection) {
  const PelorineInitializer configuration(input, output, alignment, false, GapPenalties{-200, -20, -150, -10, 0, 0},
                                          375, 0.05);
  // Explicit mode is given no parameters or matrix file, so those three entries end after the
  // colon and its blank. The aligner count is 2, one for each sequence.
  EXPECT_EQ(dumpSettings(configuration),
            "\n"
            "\n\t\tSEQUENCES\n\t\t=========\n\n"
            ">s1\nACGT\n\n>s2 second\nAC\n\n" +
                kDefaultParameterSection +
                "             Input File: " + input + "\n" +
                "            Output File: " + output + "\n" +
                "        Parameters File: \n"
                "  Sub. File for Profile: \n"
                "Sub. File for Alignment: \n"
                "           Base Aligner: " + alignment + "\n" +
                "               Alphabet: ACGT*\n"
                "                   HGOP: -200\n"
                "                   HGEP: -20\n"
                "                   VGOP: -150\n"
                "                   VGEP: -10\n"
                "                   TGOP: 0\n"
                "                   TGEP: 0\n"
                "           Bonus Factor: 375\n"
                "            Coefficient: 0.05\n"
                "     Number of Aligners: 2\n");
}

TEST_F(SettingsDumps, WithoutSequencesOnlyTheCaptionRemains) {
  PelorineInitializer configuration(input, output, alignment, false, GapPenalties{-200, -20, -150, -10, 0, 0}, 375,
                                    0.05);
  // Both lists are emptied, as the aligner count is shown separately from the sequences. The
  // configuration is not const for this reason.
  configuration.sequences.clear();
  configuration.aligners.clear();
  EXPECT_EQ(dumpSequenceSection(configuration), "\n\t\tSEQUENCES\n\t\t=========\n\n");
  const std::string settings = dumpSettings(configuration);
  // rfind with start 0 can match only at the very beginning, so this checks a prefix: the
  // parameter caption must follow the sequence caption with no record between them.
  EXPECT_EQ(settings.rfind("\n\n\t\tSEQUENCES\n\t\t=========\n\n\n\t\tPARAMETERS\n", 0), 0u) << settings;
  EXPECT_NE(settings.find("\n     Number of Aligners: 0\n"), std::string::npos) << settings;
}

// Numbers show six significant digits, so -123456789 becomes -1.23457e+08; its 12 characters
// exceed the width of 8 and follow 1.5 without a blank.
TEST_F(SettingsDumps, MatrixBlockPadsEveryItemToEight) {
  const PelorineInitializer configuration(input, output, alignment, false, GapPenalties{-200, -20, -150, -10, 0, 0},
                                          375, 0.05);
  EXPECT_EQ(dumpMatrix(configuration, configuration.scoring.motifMatrix()), kDefaultMatrixBlock);
  EXPECT_EQ(dumpParameterSection(configuration), kDefaultParameterSection);
  // An empty row keeps its line end but shows no letter.
  EXPECT_EQ(dumpMatrix(configuration, {{1.5, -123456789}, {}}),
            "               A       C\n"
            "       A     1.5-1.23457e+08\n"
            "\n");
}

// The alphabet ACGT* has five letters, so a sixth row or column has none to show.
TEST_F(SettingsDumps, MatrixLargerThanTheAlphabetIsARangeError) {
  const PelorineInitializer configuration(input, output, alignment, false, GapPenalties{-200, -20, -150, -10, 0, 0},
                                          375, 0.05);
  const WeightMatrix six(6, std::vector<double>(6, 0.0));
  EXPECT_THROW(dumpMatrix(configuration, six), std::out_of_range);
}

// One short and one 57-character name, to test padding and overflow. "AN-" brings in an ambiguity
// letter and a gap.
std::vector<FSequence> sampleSequences() {
  std::vector<FSequence> sequences;
  sequences.emplace_back("first", "ACGT", "ACGT*");
  sequences.emplace_back("a record name that goes on for well over fifty characters", "AN-", "ACGT*");
  // The first sequence keeps the weight it was constructed with, which the weight list shows as 1.
  sequences[1].weight = 0.75;
  return sequences;
}

// A gap is written as it stands, and the blank line follows the last record too. Without records
// there is no text, not even a newline.
TEST(SequenceDumps, SequenceListGivesNameResiduesAndABlankLine) {
  EXPECT_EQ(dumpSequenceList(sampleSequences()),
            ">first\nACGT\n\n>a record name that goes on for well over fifty characters\nAN-\n\n");
  EXPECT_EQ(dumpSequenceList({}), "");
}

// Names are aligned on the right, so "first" gets leading blanks while the long name is written
// whole and pushes its ratio further along.
TEST(SequenceDumps, WeightListPadsButNeverCuts) {
  EXPECT_EQ(dumpWeightList(sampleSequences()),
            ">                                             first\tRatio:            1\n"
            ">a record name that goes on for well over fifty characters\tRatio:         0.75\n");
  EXPECT_EQ(dumpWeightList({}), "");
}

// A code is the letter's index in ACGT*, so ACGT gives 0 to 3. N takes 4, the index of '*', and a
// gap takes -1. One newline closes the list, even an empty one.
TEST(SequenceDumps, CodeListWritesEveryCodeInThreePlaces) {
  EXPECT_EQ(dumpCodeList(sampleSequences()),
            ">first\n  0  1  2  3\n>a record name that goes on for well over fifty characters\n  0  4 -1\n\n");
  EXPECT_EQ(dumpCodeList({}), "\n");
}

}  // namespace
}  // namespace pelorine
