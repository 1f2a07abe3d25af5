/*
 * Checks how the gap penalties and the substitution matrices are read from text files, and how a
 * run built from such files uses them. The first tests call the two readers directly: tables of
 * file contents are paired with the values or the exact refusal they must give. A fixture then
 * writes a full set of input files and builds a PelorineInitializer from them, to show that the
 * values reach the scoring and the aligners and that files which cannot be opened are reported in
 * a fixed order.
 */
#include "config/ParametersFile.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/FatalCapture.hpp"
#include "config/PelorineInitializer.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using namespace std::string_literals;
using test::TempDir;
using test::writeFile;

// Six different values in the required order, so that a penalty stored in the wrong field shows up
// in the comparison.
constexpr const char* kSixItems =
    "HGapOpeningPenalty=-1 HGapExtensionPenalty=-2 VGapOpeningPenalty=-3 VGapExtensionPenalty=-4 "
    "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-6";

struct ParametersCase {
  const char* label;
  std::string content;
  GapPenalties expected;
};

void PrintTo(const ParametersCase& c, std::ostream* out) { *out << c.label; }

class ParametersFileTest : public ::testing::TestWithParam<ParametersCase> {};

// The fields are compared one by one, so a failure names the penalty that is wrong.
TEST_P(ParametersFileTest, SetsPenaltiesByPosition) {
  const ParametersCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("params.txt"), c.content);
  const GapPenalties p = readParametersFile(dir.file("params.txt"));
  EXPECT_EQ(p.HGOP, c.expected.HGOP);
  EXPECT_EQ(p.HGEP, c.expected.HGEP);
  EXPECT_EQ(p.VGOP, c.expected.VGOP);
  EXPECT_EQ(p.VGEP, c.expected.VGEP);
  EXPECT_EQ(p.TGOP, c.expected.TGOP);
  EXPECT_EQ(p.TGEP, c.expected.TGEP);
}

// Blanks, tabs, line ends and empty lines all separate items. An item needs its key somewhere in
// it, and the number is read from just after the '=' as far as it goes: "xyzHGapOpeningPenalty=-5"
// gives -5, "-2.5kg" gives -2.5 and "1e2" gives 100. With no number there the penalty is 0 and not
// an error. Whatever follows the sixth item is ignored, even a repeated key with another value.
INSTANTIATE_TEST_SUITE_P(
    Files, ParametersFileTest,
    ::testing::Values(
        ParametersCase{"OneLine", kSixItems, {-1, -2, -3, -4, -5, -6}},
        ParametersCase{"OneItemPerLineWithCrLf",
                       "HGapOpeningPenalty=-1\r\nHGapExtensionPenalty=-2\r\n\tVGapOpeningPenalty=-3\r\n"
                       "VGapExtensionPenalty=-4\r\n\r\nTerminalGapOpeningPenalty=-5\r\n"
                       "TerminalGapExtensionPenalty=-6\r\n",
                       {-1, -2, -3, -4, -5, -6}},
        ParametersCase{"PrefixBeforeKeyAndTextAfterNumber",
                       "xyzHGapOpeningPenalty=-5 HGapExtensionPenalty=-2.5kg VGapOpeningPenalty=1e2 "
                       "VGapExtensionPenalty=-4 TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-6",
                       {-5, -2.5, 100, -4, -5, -6}},
        ParametersCase{"KeyAloneOrNoNumberGivesZero",
                       "HGapOpeningPenalty= HGapExtensionPenalty=abc VGapOpeningPenalty=-3 "
                       "VGapExtensionPenalty=-4 TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=",
                       {0, 0, -3, -4, -5, 0}},
        ParametersCase{"ExtraItemsIgnored", std::string(kSixItems) + " HGapOpeningPenalty=-99 anything",
                       {-1, -2, -3, -4, -5, -6}}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

struct RefusalCase {
  const char* label;
  std::string content;
  std::string message;  // after "Error: parameters file <path>"
};

// GoogleTest finds this overload through the namespace of the type and shows the label in place of
// the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class ParametersFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The reader stops at the first item that is wrong, so each case has just one message to expect.
TEST_P(ParametersFileRefusalTest, NamesThePositionAndItsKey) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("params.txt");
  writeFile(path, c.content);
  EXPECT_FATAL(readParametersFile(path), "Error: parameters file " + path + c.message, Stream::Err);
}

// A wrong item is reported before a shortfall: LongItemCut has two items, yet the message is about
// the key of item 1. In BlankAfterEquals the key alone is a complete item 1 with the value 0, so
// the "-1" behind the blank becomes item 2 and is refused there. An item of 40 characters is cited
// whole, one of 41 is cut to 40 and "...". A backslash is doubled so that it cannot be taken for
// the start of a spelled byte.
INSTANTIATE_TEST_SUITE_P(
    Files, ParametersFileRefusalTest,
    ::testing::Values(
        RefusalCase{"Empty", "",
                    " holds 0 of the six items; item 1 must be HGapOpeningPenalty= followed by a number.\n"},
        RefusalCase{"FiveItems",
                    "HGapOpeningPenalty=-1 HGapExtensionPenalty=-2 VGapOpeningPenalty=-3 VGapExtensionPenalty=-4 "
                    "TerminalGapOpeningPenalty=-5\n",
                    " holds 5 of the six items; item 6 must be TerminalGapExtensionPenalty= followed by a number.\n"},
        RefusalCase{"ItemsSwapped",
                    "HGapExtensionPenalty=-2 HGapOpeningPenalty=-1 VGapOpeningPenalty=-3 VGapExtensionPenalty=-4 "
                    "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-6",
                    ", item 1 is \"HGapExtensionPenalty=-2\", which lacks its key: item 1 must be "
                    "HGapOpeningPenalty= followed by a number, with no blank around '='.\n"},
        RefusalCase{"BlankAfterEquals",
                    "HGapOpeningPenalty= -1 HGapExtensionPenalty=-2 VGapOpeningPenalty=-3 VGapExtensionPenalty=-4 "
                    "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-6",
                    ", item 2 is \"-1\", which lacks its key: item 2 must be HGapExtensionPenalty= followed by a "
                    "number, with no blank around '='.\n"},
        RefusalCase{"BlankBeforeEquals",
                    "HGapOpeningPenalty =-1 HGapExtensionPenalty=-2 VGapOpeningPenalty=-3 VGapExtensionPenalty=-4 "
                    "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-6",
                    ", item 1 is \"HGapOpeningPenalty\", which lacks its key: item 1 must be HGapOpeningPenalty= "
                    "followed by a number, with no blank around '='.\n"},
        // File text is cited byte by byte in printable form, so a NUL cannot end the
        // message early and a binary file cannot flood it.
        RefusalCase{"NulAndControlBytesSpelled", "HGap\0Opening\\\x7f\xe9=-1"s,
                    ", item 1 is \"HGap\\x00Opening\\\\\\x7F\\xE9=-1\", which lacks its key: item 1 must be "
                    "HGapOpeningPenalty= followed by a number, with no blank around '='.\n"},
        RefusalCase{"LongItemCut", std::string(41, 'x') + " HGapExtensionPenalty=-2",
                    ", item 1 is \"" + std::string(40, 'x') +
                        "...\", which lacks its key: item 1 must be HGapOpeningPenalty= followed by a number, with "
                        "no blank around '='.\n"},
        RefusalCase{"ItemOfFortyKept", std::string(40, 'x'),
                    ", item 1 is \"" + std::string(40, 'x') +
                        "\", which lacks its key: item 1 must be HGapOpeningPenalty= followed by a number, with no "
                        "blank around '='.\n"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

struct MatrixCase {
  const char* label;
  std::string content;
  // The full five by five result, with zeros wherever the file gives no number.
  WeightMatrix expected;
};

void PrintTo(const MatrixCase& c, std::ostream* out) { *out << c.label; }

class MatrixFileTest : public ::testing::TestWithParam<MatrixCase> {};

// The reader is called without a size here, which gives a matrix of five rows and five columns.
TEST_P(MatrixFileTest, ReadsTabSeparatedRows) {
  const MatrixCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("matrix.txt"), c.content);
  EXPECT_EQ(readMatrixFile(dir.file("matrix.txt")), c.expected);
}

// All 25 entries differ, so a swapped row and column or a shifted field cannot go unnoticed.
const WeightMatrix kNumbered = {
    {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}, {21, 22, 23, 24, 25}};
// The text ends with a line end, which lets a case append further lines to it.
constexpr const char* kNumberedText =
    "1\t2\t3\t4\t5\n6\t7\t8\t9\t10\n11\t12\t13\t14\t15\n16\t17\t18\t19\t20\n21\t22\t23\t24\t25\n";

INSTANTIATE_TEST_SUITE_P(
    Files, MatrixFileTest,
    ::testing::Values(
        MatrixCase{"FiveTabbedLines", kNumberedText, kNumbered},
        MatrixCase{"SevenLinesLastTwoIgnored", std::string(kNumberedText) + "99\t99\n1\t2\t3\t4\t5\t6\t7\n",
                   kNumbered},
        MatrixCase{"BlanksInsteadOfTabs", "1 2 3 4 5\n-2.5 7\t8\n",
                   {{1, 0, 0, 0, 0}, {-2.5, 8, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        MatrixCase{"ShortEmptyAndMissingLines", "1\t2\n\n\tx\t3\n",
                   {{1, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 3, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        MatrixCase{"TrailingTabAndCrLf", "1\t2\t3\t4\t5\t\r\n6\t7\t8\t9\t10\r\n",
                   {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(MatrixFileTest, RefusesASixthNumberNamingTheLine) {
  TempDir dir;
  const std::string path = dir.file("matrix.txt");
  // Begins with the quote that closes the cited field, so both expected messages can end with it.
  const std::string tail = "\"), but a row holds five tab-separated numbers, one per residue code.\n";
  // The carriage return after the 6 must not appear in the message, which cites the field as "6".
  writeFile(path, "1\t2\t3\t4\t5\n1\t2\t3\t4\t5\t6\r\n");
  EXPECT_FATAL(readMatrixFile(path), "Error: substitution matrix file " + path + ", line 2 has a field 6 (\"6" + tail,
               Stream::Err);
  // A binary sixth field: its bytes spelled, a NUL included, and cut after 40.
  writeFile(path, "1\t2\t3\t4\t5\t\x01\0"s + std::string(60, 'z') + "\n");
  // The limit of 40 counts bytes of the file, not characters of their spelling: the two control
  // bytes and 38 letters make up the 40, though they print as 46 characters.
  EXPECT_FATAL(readMatrixFile(path),
               "Error: substitution matrix file " + path + ", line 1 has a field 6 (\"\\x01\\x00" +
                   std::string(38, 'z') + "..." + tail,
               Stream::Err);
}

TEST(MatrixFileTest, ReadsAProteinMatrixOfTwentyFourRows) {
  TempDir dir;
  const std::string path = dir.file("matrix.txt");
  std::string text;
  for (int r = 0; r < 25; ++r) {
    for (int k = 0; k < 24; ++k) text += std::to_string(r * 100 + k) + (k < 23 ? "\t" : "\n");
  }
  writeFile(path, text);
  const WeightMatrix matrix = readMatrixFile(path, 24);
  ASSERT_EQ(matrix.size(), 24u);
  EXPECT_EQ(matrix[0][0], 0);
  EXPECT_EQ(matrix[23][23], 2323);
  EXPECT_EQ(matrix[5][17], 517);

  writeFile(path, std::string(23, '\n') + "1" + std::string(24, '\t') + "9\n");
  EXPECT_FATAL(readMatrixFile(path, 24),
               "Error: substitution matrix file " + path +
                   ", line 24 has a field 25 (\"9\"), but a row holds 24 tab-separated numbers, one per residue "
                   "code.\n",
               Stream::Err);
}

// The two readers name the kind of file in their messages, so a user can tell which option to look
// at.
TEST(ParametersFileOpenTest, MissingFilesGiveTheirMessages) {
  EXPECT_FATAL(readParametersFile("/nonexistent/params.txt"),
               "Error: Cannot open Parameters file: /nonexistent/params.txt\n", Stream::Err);
  EXPECT_FATAL(readMatrixFile("/nonexistent/m.txt"),
               "Error: Cannot open Substitution Matrix file: /nonexistent/m.txt\n", Stream::Err);
  // A directory opens on Linux and would read as an empty file.
  TempDir dir;
  EXPECT_FATAL(readParametersFile(dir.path()), "Error: Cannot open Parameters file: " + dir.path() + "\n", Stream::Err);
  EXPECT_FATAL(readMatrixFile(dir.path()), "Error: Cannot open Substitution Matrix file: " + dir.path() + "\n",
               Stream::Err);
}

// The parameters-file constructor over a directory of fixture files.
class ParametersConfigurationTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The motif and aligning matrices differ, so mixing them
  // up would be seen, and the aligning file has just one short line, which leaves its other
  // entries 0.
  void SetUp() override {
    writeFile(dir.file("in.fa"), ">s1\nACGT\n>s2\nAC\n");
    writeFile(dir.file("aln.fa"), ">s1\nACGT\n>s2\nAC--\n");
    writeFile(dir.file("params.txt"), kSixItems);
    writeFile(dir.file("motif.txt"), kNumberedText);
    writeFile(dir.file("aligning.txt"), "9\t8\n");
  }

  // Takes bare file names and places them in the fixture's directory, so a test can name a file
  // that SetUp did not write to provoke a failure to open it. The starting alignment is the same
  // in all runs.
  PelorineInitializer build(const std::string& params, const std::string& motif, const std::string& aligning,
                            const std::string& input = "in.fa") {
    return PelorineInitializer(dir.file(input), dir.file("out.fa"), dir.file(params), dir.file(motif),
                               dir.file(aligning), dir.file("aln.fa"), false);
  }

  TempDir dir;
};

TEST_F(ParametersConfigurationTest, PenaltiesAndMatricesComeFromTheFiles) {
  const PelorineInitializer config = build("params.txt", "motif.txt", "aligning.txt");
  EXPECT_EQ(config.parametersFile, dir.file("params.txt"));
  EXPECT_EQ(config.motifMatrixFile, dir.file("motif.txt"));
  EXPECT_EQ(config.aligningMatrixFile, dir.file("aligning.txt"));
  EXPECT_EQ(config.scoring.penalties.HGOP, -1);
  EXPECT_EQ(config.scoring.penalties.HGEP, -2);
  EXPECT_EQ(config.scoring.penalties.VGOP, -3);
  EXPECT_EQ(config.scoring.penalties.VGEP, -4);
  EXPECT_EQ(config.scoring.penalties.TGOP, -5);
  EXPECT_EQ(config.scoring.penalties.TGEP, -6);
  // No file gives these two numbers; the constructor supplies them. They are not applied to the
  // matrices, which must equal the numbers in the files exactly.
  EXPECT_EQ(config.bonusFactor, 268.738034793977);
  EXPECT_EQ(config.coefficient, 0.2182);
  EXPECT_EQ(config.scoring.motifMatrix(), kNumbered);
  const WeightMatrix aligning = {{9, 8, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
  EXPECT_EQ(config.scoring.aligningMatrix(), aligning);
  ASSERT_EQ(config.aligners.size(), 2u);
  // s2 has weight 0.5; the terminal penalties from the file are not scaled.
  EXPECT_EQ(config.aligners[1].penalties.HGOP, -2);
  // Sequence-specific gap penalties are divided by the weight, which makes them stronger for a
  // weight below 1: -4 / 0.5 = -8, and likewise -1 / 0.5 = -2 above.
  EXPECT_EQ(config.aligners[1].penalties.VGEP, -8);
  EXPECT_EQ(config.aligners[1].penalties.TGOP, -5);
  EXPECT_EQ(config.aligners[1].penalties.TGEP, -6);
  EXPECT_EQ(config.aligners[1].aligningMatrix(), aligning);
}

// Naming one file twice is allowed and fills both matrices from it.
TEST_F(ParametersConfigurationTest, OneNameForBothMatricesGivesEqualMatrices) {
  const PelorineInitializer config = build("params.txt", "motif.txt", "motif.txt");
  EXPECT_EQ(config.scoring.motifMatrix(), kNumbered);
  EXPECT_EQ(config.scoring.aligningMatrix(), kNumbered);
}

// The first file that cannot be opened ends the run, in the order parameters,
// motif matrix, aligning matrix, and before the sequences are read.
TEST_F(ParametersConfigurationTest, OpenFailuresInTheirOrder) {
  struct Case {
    const char* params;
    const char* motif;
    const char* aligning;
    std::string message;
  };
  // Each case lets one more file exist than the case before it, so the failure moves on to the
  // next file in the order. The sequences file is missing in all three, and since no message
  // mentions it, it cannot have been opened first.
  const Case cases[] = {
      {"none.txt", "none-m.txt", "none-l.txt",
       "Error: Cannot open Parameters file: " + dir.file("none.txt") + "\n"},
      {"params.txt", "none-m.txt", "none-l.txt",
       "Error: Cannot open Substitution Matrix file: " + dir.file("none-m.txt") + "\n"},
      {"params.txt", "motif.txt", "none-l.txt",
       "Error: Cannot open Substitution Matrix file: " + dir.file("none-l.txt") + "\n"},
  };
  for (const Case& c : cases) {
    // Adds the expected message to any failure in this round, which tells the rounds of the loop
    // apart. If no FatalError comes at all, the macro's ASSERT leaves the test and the later cases
    // do not run.
    SCOPED_TRACE(c.message);
    EXPECT_FATAL(build(c.params, c.motif, c.aligning, "missing.fa"), c.message, Stream::Err);
  }
}

}  // namespace
}  // namespace pelorine
