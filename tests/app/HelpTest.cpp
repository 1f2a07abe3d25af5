/*
 * Checks how readTextFile joins the lines of a file and which part of a read-me printHelp writes
 * to standard output. Tables of cases compare both results with exact strings. printHelp takes no
 * path and looks in the working directory, so helpIn moves the process there for the call, after
 * the test has filled a temporary directory. The later tests cut the expected section out of the
 * project's own ReadMe.txt, and use it also where the printed text must come from the built-in
 * copy.
 */
#include "app/Help.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

struct LineEndCase {
  const char* title;
  std::string content;
  bool addLineEnds;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineEndCase; failures then show the title.
void PrintTo(const LineEndCase& value, std::ostream* out) { *out << value.title; }

class ReadTextFileTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ReadTextFileTest, LinesAsRead) {
  TempDir dir;
  writeFile(dir.file("f.txt"), GetParam().content);
  EXPECT_EQ(readTextFile(dir.file("f.txt"), GetParam().addLineEnds), GetParam().text);
}

// The stream is tested before each read, so a final line end gives one more, empty, line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextFileTest,
    ::testing::Values(LineEndCase{"FinalLineEnd", "a\nb\n", true, "a\nb\n\n"},
                      LineEndCase{"NoFinalLineEnd", "a\nb", true, "a\nb\n"},
                      LineEndCase{"Empty", "", true, "\n"},
                      LineEndCase{"WithoutLineEnds", "a\nb\n", false, "ab"},
                      LineEndCase{"BlankLinesKept", "a\n\nb\n", true, "a\n\nb\n\n"}),
    [](const ::testing::TestParamInfo<LineEndCase>& param) { return std::string(param.param.title); });

// The table above registers as Cases/ReadTextFileTest, so this plain TEST can use the same suite
// name without mixing fixtures.
TEST(ReadTextFileTest, UnopenableFileGivesMessageAndEmptyText) {
  TempDir dir;
  ::testing::internal::CaptureStderr();
  const std::string text = readTextFile(dir.file("absent.txt"), true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unable to open file: " + dir.file("absent.txt") + " for reading.");
  EXPECT_EQ(text, "");
}

// Runs printHelp with the working directory moved to dir for the call.
std::string helpIn(const TempDir& dir) {
  // With a null buffer getcwd allocates the result itself, hence the free below.
  char* previous = getcwd(nullptr, 0);
  // ASSERT_EQ needs a function returning void; EXPECT_EQ also lets the call go on to restore the
  // directory.
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  ::testing::internal::CaptureStdout();
  printHelp();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The working directory belongs to the whole process, so later tests would inherit dir without
  // this.
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  return printed;
}

struct SectionCase {
  const char* title;
  std::string readMe;
  std::string printed;
};

void PrintTo(const SectionCase& value, std::ostream* out) { *out << value.title; }

class PrintHelpTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(PrintHelpTest, PrintsTheUsageSection) {
  TempDir dir;
  writeFile(dir.file("ReadMe.txt"), GetParam().readMe);
  EXPECT_EQ(helpIn(dir), GetParam().printed);
}

// The section runs from the first PROGRAM EXECUTION to the next BUG REPORTS, or to the end, and
// two line ends follow. In NoBugReports reading adds one line end to the final one, so "-i file"
// is followed by 1 + 1 + 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintHelpTest,
    ::testing::Values(
        SectionCase{"BetweenHeadings", "Title\nlicence\nPROGRAM EXECUTION\n  -i file\nBUG REPORTS\nmail us\n",
                    "PROGRAM EXECUTION\n  -i file\n\n\n"},
        SectionCase{"NoBugReports", "Title\nPROGRAM EXECUTION\n  -i file\n", "PROGRAM EXECUTION\n  -i file\n\n\n\n"},
        SectionCase{"BugReportsOnlyBefore", "BUG REPORTS\nPROGRAM EXECUTION\nx", "PROGRAM EXECUTION\nx\n\n\n"},
        SectionCase{"FirstOfTwoHeadings", "PROGRAM EXECUTION\na\nPROGRAM EXECUTION\nb\nBUG REPORTS\n",
                    "PROGRAM EXECUTION\na\nPROGRAM EXECUTION\nb\n\n\n"},
        SectionCase{"HeadingInsideALine", "see PROGRAM EXECUTION below BUG REPORTS", "PROGRAM EXECUTION below \n\n"}),
    [](const ::testing::TestParamInfo<SectionCase>& param) { return std::string(param.param.title); });

// The usage section of the project's own ReadMe.txt, as printHelp prints it.
std::string projectUsageSection() {
  const std::string readMe = test::readFile(std::string(PELORINE_SOURCE_DIR) + "/ReadMe.txt");
  const std::size_t start = readMe.find("PROGRAM EXECUTION");
  // Without the first heading substr throws; without the second the section runs to the end of the
  // text.
  return readMe.substr(start, readMe.find("BUG REPORTS") - start) + "\n\n";
}

TEST(PrintHelpTest, ProjectReadMeHasAUsableSection) {
  TempDir dir;
  writeFile(dir.file("ReadMe.txt"), test::readFile(std::string(PELORINE_SOURCE_DIR) + "/ReadMe.txt"));
  const std::string printed = helpIn(dir);
  EXPECT_EQ(printed, projectUsageSection());
  // The comparison above takes both sides from one file and would not notice an option dropped
  // from it; this list does.
  for (const char* option : {"-i ", "-a ", "-o ", "-p ", "-m ", "-l ", "-q ", "-w ", "-e ", "-r ", "-f ", "-c ",
                             "-t ", "-v ", "-h ", "-b ", "--help", "--version", "--threads N", "Exit status",
                             "HGapOpeningPenalty="}) {
    EXPECT_NE(printed.find(option), std::string::npos) << option;
  }
}

// Without a read-me in the working directory the copy built from the project's
// ReadMe.txt is printed, after the message naming the file.
TEST(PrintHelpTest, BuiltInCopyWhenNoReadMe) {
  TempDir dir;
  // Help does not end the run: the default-output warning and the missing-alignment error follow
  // it, with exit status 1.
  const test::ProgramResult result = test::runPelorin({"-h", "-i", "in.fa"}, dir.path());
  const std::string warning =
      "**Warning:The output file has not been specified. The default output filename: Pelorine.fasta will be "
      "used.\nNote:If the output file exists, it will be automatically overwritten.";
  EXPECT_EQ(result.standardOutput, projectUsageSection() + warning);
  EXPECT_EQ(result.standardError,
            "Unable to open file: ReadMe.txt for reading.**Error: Starting Alignmnet file was not defined.\nPlease "
            "type Pelorin -h for usage instructions\n******** Pelorine will now terminate\n");
  EXPECT_EQ(result.exitStatus, 1);
}

// Here the file opens but lacks the heading, which must lead to the built-in copy too.
TEST(PrintHelpTest, BuiltInCopyWhenReadMeHasNoUsageSection) {
  TempDir dir;
  writeFile(dir.file("ReadMe.txt"), "some other read-me\n");
  EXPECT_EQ(helpIn(dir), projectUsageSection());
}

}  // namespace
}  // namespace pelorine
