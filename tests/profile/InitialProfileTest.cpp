#include "profile/InitialProfile.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileText.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::profileText;
using Columns = std::vector<std::string>;

class InitialProfileTest : public ::testing::Test {
 protected:
  Columns profileOf(const std::string& content, const std::string& alphabet = dnaAlphabet) {
    const std::string path = dir.file("alignment.fa");
    test::writeFile(path, content);
    Profile profile;
    buildInitialProfile(profile, path, alphabet);
    return profileText(profile);
  }

  test::TempDir dir;
};

// Rows AC-T, A--T and GC-T: A and G share column 0, column 2 is all gaps.
const Columns kExampleColumns = {"0:2{0,1} 2:1{2}", "1:2{0,2}", "", "3:3{0,1,2}"};

TEST_F(InitialProfileTest, OneColumnPerPositionOneSitePerResidue) {
  EXPECT_EQ(profileOf(">a\nAC-T\n>b\nA--T\n>c\nGC-T\n"), kExampleColumns);
}

struct SpellingCase {
  const char* label;
  const char* content;
};

void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.label; }

class InitialProfileSpellingTest : public InitialProfileTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(InitialProfileSpellingTest, GivesTheExampleProfile) {
  EXPECT_EQ(profileOf(GetParam().content), kExampleColumns);
}

INSTANTIATE_TEST_SUITE_P(
    Files, InitialProfileSpellingTest,
    ::testing::Values(SpellingCase{"LowerCase", ">a\nac-t\n>b\na--t\n>c\ngC-t\n"},
                      SpellingCase{"CrLf", ">a\r\nAC-T\r\n>b\r\nA--T\r\n>c\r\nGC-T\r\n"},
                      SpellingCase{"DotGaps", ">a\nAC.T\n>b\nA..T\n>c\nGC-T\n"},
                      SpellingCase{"ByteOrderMark", "\xEF\xBB\xBF>a\nAC-T\n>b\nA--T\n>c\nGC-T\n"},
                      SpellingCase{"CrInsideLine", ">a\nAC\r-T\n>b\nA--T\r\r\n>c\nGC-T"},
                      SpellingCase{"SplitLines", ">a\nA\nC-\nT\n>b\nA--T\n>c\nGC\n-T"},
                      SpellingCase{"IgnoredLines", "\n>a\n \nAC-T\n\n>b\nA--T\n \n>c\nGC-T\n\n"},
                      SpellingCase{"NoFinalLineFeed", ">a\nAC-T\n>b\nA--T\n>c\nGC-T"},
                      SpellingCase{"SemicolonHeaders", ";a\nAC-T\n;b\nA--T\n>c\nGC-T\n"}),
    [](const ::testing::TestParamInfo<SpellingCase>& param) { return std::string(param.param.label); });

TEST_F(InitialProfileTest, CharactersOutsideTheAlphabetGetTheUnknownCode) {
  // '*' is an ordinary residue; X and the spaces of a two-space line are not, and
  // '.' is a gap.
  EXPECT_EQ(profileOf(">a\nX*.A\n  \n>b\nA*-.A-\n"),
            (Columns{"-1:1{0} 0:1{1}", "4:2{0,1}", "", "0:1{0}", "-1:1{0} 0:1{1}", "-1:1{0}"}));
}

TEST_F(InitialProfileTest, EmptyAlphabetIsDetectedFromTheFirstRecord) {
  // The first record makes it RNA, and the T of the second counts as U.
  EXPECT_EQ(profileOf(">a\nAU\n>b\nTU\n", ""), (Columns{"0:1{0} 3:1{1}", "3:2{0,1}"}));
  // A single record still decides it: Q makes it protein (A=0, Q=5), while an
  // ambiguity letter leaves it DNA and counts as the wildcard.
  EXPECT_EQ(profileOf(">a\nAQ\n", ""), (Columns{"0:1{0}", "5:1{0}"}));
  EXPECT_EQ(profileOf(">a\nAN\n", ""), (Columns{"0:1{0}", "4:1{0}"}));
}

TEST_F(InitialProfileTest, GivenAlphabetIsUsedAsItIs) {
  EXPECT_EQ(profileOf(">a\nAU\n", rnaAlphabet), (Columns{"0:1{0}", "3:1{0}"}));
  EXPECT_EQ(profileOf(">a\nAX\n", dnaAlphabet), (Columns{"0:1{0}", "-1:1{0}"}));
}

// Every ambiguity letter, in either case, is counted with the '*' it is scored as.
TEST_F(InitialProfileTest, AmbiguityLettersCountAsTheWildcard) {
  EXPECT_EQ(profileOf(">a\nNr-A\n>b\ny*AU\n", rnaAlphabet),
            (Columns{"4:2{0,1}", "4:2{0,1}", "0:1{1}", "0:1{0} 3:1{1}"}));
  EXPECT_EQ(profileOf(">a\nSWKMBDHV\n", dnaAlphabet), Columns(8, "4:1{0}"));
}

TEST_F(InitialProfileTest, LinesBeforeTheFirstHeaderOpenTheFirstRow) {
  EXPECT_EQ(profileOf("AC\n>a\nGT\n>b\nACGT\n"), (Columns{"0:2{0,1}", "1:2{0,1}", "2:2{0,1}", "3:2{0,1}"}));
}

TEST_F(InitialProfileTest, LongerRowsAreReadUpToTheFirstRowsLength) {
  EXPECT_EQ(profileOf(">a\nAC\n>b\nGTTTT\n"), (Columns{"0:1{0} 2:1{1}", "1:1{0} 3:1{1}"}));
}

// A profile without columns would be aligned against as if every residue were an
// insertion; the files that give one are refused, whoever reads them first.
TEST_F(InitialProfileTest, NoRowWithResiduesIsRefused) {
  const std::string path = dir.file("alignment.fa");
  const std::string noRecord = "Error: alignment file " + path + " holds no FASTA record: no line starts with '>' or ';'.\n";
  const std::string emptyFirstRow = "Error: starting alignment file " + path +
                                    " gives no alignment columns: its first record (a) has an empty row.\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", noRecord}, {"\n \n", noRecord}, {">a\n>b\n", emptyFirstRow}, {">a\n;b\nACGT\n", emptyFirstRow}};
  for (const auto& [content, message] : cases) {
    SCOPED_TRACE("file: " + content);
    test::writeFile(path, content);
    Profile profile;
    try {
      buildInitialProfile(profile, path, dnaAlphabet);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message(), message);
      EXPECT_EQ(error.stream(), Stream::Err);
    }
    EXPECT_TRUE(profile.columns.empty());
  }
}

// A run opens its starting alignment once: the checks and the profile take the same
// bytes. The preload would empty the first row at a second opening, which never
// comes, and the run gives the alignment of the file as it was read.
TEST_F(InitialProfileTest, StartingAlignmentIsOpenedOnceForTheChecksAndTheProfile) {
  const std::string rows = ">a\nACGTACGT\n>b\nACGAACGT\n";
  test::writeFile(dir.file("sequences.fa"), rows);
  test::writeFile(dir.file("alignment.fa"), rows);
  const std::string options = " -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05";
  const std::string unchanged = "cd '" + dir.path() + "' && '" + PELORIN_EXECUTABLE +
                                "' -i sequences.fa -a alignment.fa -o unchanged.fa" + options + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(unchanged.c_str()), 0);
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  const std::string command = "cd '" + dir.path() + "' && LD_PRELOAD='" + CHANGE_AFTER_FIRST_OPEN_LIBRARY +
                              "' ASAN_OPTIONS='" + (sanitizerOptions != nullptr ? sanitizerOptions : "") +
                              ":verify_asan_link_order=0' PELORINE_CHANGED_FILE=alignment.fa "
                              "PELORINE_CHANGED_CONTENT='>a\n>b\nACGAACGT\n' '" +
                              PELORIN_EXECUTABLE + "' -i sequences.fa -a alignment.fa -o out.fa" + options +
                              " >stdout 2>stderr";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::readFile(dir.file("stderr"));
  EXPECT_EQ(test::readFile(dir.file("alignment.fa")), rows) << "the file was opened a second time";
  EXPECT_EQ(test::readFile(dir.file("out.fa")), test::readFile(dir.file("unchanged.fa")));
}

// The configuration checks the starting alignment before the run reads it again; a
// pipe given as /dev/stdin is empty the second time. The run must then be refused
// and write nothing, or, where the program reads such a stream only once, give the
// alignment the same rows give from a regular file.
TEST_F(InitialProfileTest, StartingAlignmentThatReadsEmptyTheSecondTimeIsNeverAlignedAgainst) {
  const std::string rows = ">a\nACGTACGT\n>b\nACGAACGT\n";
  test::writeFile(dir.file("sequences.fa"), rows);
  test::writeFile(dir.file("alignment.fa"), rows);
  const std::string options = " -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05";
  const test::ProgramResult fromFile = test::runPelorin(
      {"-i", "sequences.fa", "-a", "alignment.fa", "-o", "expected.fa", "-q", "-200", "-w", "-20", "-e", "-150", "-r",
       "-10", "-f", "375", "-c", "0.05"},
      dir.path());
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;

  const std::string command = "cd '" + dir.path() + "' && cat alignment.fa | '" + PELORIN_EXECUTABLE +
                              "' -i sequences.fa -a /dev/stdin -o out.fa" + options + " >stdout 2>stderr";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << test::readFile(dir.file("stderr"));
  if (WEXITSTATUS(status) == 0) {
    EXPECT_EQ(test::readFile(dir.file("out.fa")), test::readFile(dir.file("expected.fa")));
    return;
  }
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(test::readFile(dir.file("stderr")),
            "Error: alignment file /dev/stdin holds no FASTA record: no line starts with '>' or ';'.\n");
  EXPECT_EQ(test::readFile(dir.file("stdout")), "");
  EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
}

TEST_F(InitialProfileTest, ColumnsAreAppendedAfterExistingOnes) {
  const std::string path = dir.file("alignment.fa");
  test::writeFile(path, ">a\nA\n>b\nC\n");
  Profile profile;
  profile.columns.emplace_back();
  buildInitialProfile(profile, path, dnaAlphabet);
  EXPECT_EQ(profileText(profile), (Columns{"", "0:1{0} 1:1{1}"}));
}

struct RefusalCase {
  const char* label;
  const char* content;
  const char* message;  // after "Error: alignment file PATH: "
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

class InitialProfileRefusalTest : public InitialProfileTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(InitialProfileRefusalTest, ShortRowIsRefusedNamingFileRecordAndLengths) {
  const std::string path = dir.file("alignment.fa");
  test::writeFile(path, GetParam().content);
  Profile profile;
  try {
    buildInitialProfile(profile, path, dnaAlphabet);
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message(), "Error: alignment file " + path + ": " + GetParam().message);
    EXPECT_EQ(error.stream(), Stream::Err);
  }
  EXPECT_TRUE(profile.columns.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, InitialProfileRefusalTest,
    ::testing::Values(
        RefusalCase{"ShortLastRow", ">s1\nACGT\n>s2\nACGT\n>s2 third\nAC\n",
                    "record 3 (s2 third) is 2 characters long, shorter than the first record (4 characters).\n"},
        // The ';' line ends record a before its sequence line, leaving it empty.
        RefusalCase{"SemicolonSplit", ">x\nAC\n>a\n;b\nAC\n",
                    "record 2 (a) is 0 characters long, shorter than the first record (2 characters).\n"},
        RefusalCase{"CarriageReturnsDoNotCount", ">x\r\nACG\r\n>y\r\nAC\r\n",
                    "record 2 (y) is 2 characters long, shorter than the first record (3 characters).\n"},
        // The name without the white space around it, its other bytes in printable
        // form and cut after 40 characters.
        RefusalCase{"NameCitedSafely", ">x\nACG\n>  y\x01\x7f \nAC\n",
                    "record 2 (y\\x01\\x7F) is 2 characters long, shorter than the first record (3 characters).\n"},
        RefusalCase{"LongNameCut",
                    ">x\nACG\n>0123456789012345678901234567890123456789tail\nAC\n",
                    "record 2 (0123456789012345678901234567890123456789...) is 2 characters long, shorter than the "
                    "first record (3 characters).\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.label); });

TEST_F(InitialProfileTest, ShortRowEndsTheRunWithStatusOneAndNoOutput) {
  test::writeFile(dir.file("sequences.fa"), ">a\nACGT\n>b\nACGT\n>c\nAC\n");
  test::writeFile(dir.file("alignment.fa"), ">a\nACGT\n>b\nACGT\n>c\nAC\n");
  const test::ProgramResult result = test::runPelorin(
      {"-i", "sequences.fa", "-a", "alignment.fa", "-o", "out.fa", "-q", "-1", "-w", "-1", "-e", "-1", "-r", "-1",
       "-f", "-1", "-c", "-1"},
      dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "Error: alignment file alignment.fa: record 3 (c) is 2 characters long, shorter than the first record "
            "(4 characters).\n");
  EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
}

// A directory opens like a file on Linux and would read as an empty alignment.
TEST_F(InitialProfileTest, UnopenableFileIsFatal) {
  for (const std::string& path : {dir.file("missing.fa"), dir.path()}) {
    SCOPED_TRACE(path);
    Profile profile;
    try {
      buildInitialProfile(profile, path, dnaAlphabet);
      FAIL() << "no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message(), " Unable to open Alignment file: " + path + " for reading.");
      EXPECT_EQ(error.stream(), Stream::Err);
    }
  }
}

TEST(AddColumnsFromRowsTest, CodesEveryRowAgainstTheAlphabet) {
  Profile profile;
  addColumnsFromRows(profile, {"AC-T", "A--T", "GC-T"}, dnaAlphabet);
  EXPECT_EQ(profileText(profile), kExampleColumns);
  Profile unknown;
  addColumnsFromRows(unknown, {"AC", "G-"}, "");
  EXPECT_EQ(profileText(unknown), (Columns{"-1:2{0,1}", "-1:1{0}"}));
}

TEST(AddColumnsFromRowsTest, MissingPositionsOfAShortRowCountAsGaps) {
  Profile profile;
  addColumnsFromRows(profile, {"ACG", "", "T"}, dnaAlphabet);
  EXPECT_EQ(profileText(profile), (Columns{"0:1{0} 3:1{2}", "1:1{0}", "2:1{0}"}));
  Profile none;
  addColumnsFromRows(none, {}, dnaAlphabet);
  EXPECT_TRUE(none.columns.empty());
}

}  // namespace
}  // namespace pelorine
