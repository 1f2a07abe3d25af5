// The conventions scripts rely on: --help and --version answer and end with status 0,
// --threads sets the team size, other words starting with "--" are refused instead of
// being misread as short options, and a number option that is not a number as a
// whole is warned about.
#include <gtest/gtest.h>
#include <omp.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.hpp"
#include "config/FatalCapture.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using Arguments = std::vector<std::string>;
using test::runPelorin;
using test::TempDir;
using test::writeFile;

// Parses with the program name in front; standard output and error are captured.
CommandLineOptions parse(Arguments words, std::string* printed = nullptr, std::string* warned = nullptr) {
  // The parser expects the program name as the first word, as in argv, so the cases can leave it
  // out.
  words.insert(words.begin(), "Pelorin");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures must be running before the parse and be fetched after it, since GoogleTest
  // allows one capture per stream at a time. The text is taken even when the caller passes no
  // pointer, which keeps the test log free of it.
  CommandLineOptions options = parseCommandLine(words);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (printed != nullptr) *printed = out;
  if (warned != nullptr) *warned = err;
  return options;
}

// Without the option the count stays 0. When it is given twice the later one wins, whichever
// spelling each uses: 2 followed by 007 gives 7, so leading zeros do no harm.
TEST(LongOptionsTest, ThreadsInBothSpellingsTheLastOneCounting) {
  EXPECT_EQ(parse({}).threadCount, 0);
  EXPECT_EQ(parse({"--threads", "3"}).threadCount, 3);
  EXPECT_EQ(parse({"--threads=12", "-v"}).threadCount, 12);
  EXPECT_EQ(parse({"--threads", "2", "--threads=007"}).threadCount, 7);
}

TEST(LongOptionsTest, PolishIsAFlagWithoutArgument) {
  EXPECT_FALSE(parse({"-v"}).polish);
  const CommandLineOptions options = parse({"--polish", "-i", "in.fa"});
  EXPECT_TRUE(options.polish);
  EXPECT_EQ(options.inputFile, "in.fa");
  // A flag refuses a value instead of dropping it. The call bypasses parse, so the program name
  // has to be written out here.
  EXPECT_FATAL(parseCommandLine({"Pelorin", "--polish=yes"}),
               "Error: unknown option --polish=yes; Pelorin's options are single letters (Pelorin -h lists them)\n",
               Stream::Err);
}

// getopt's rules stand: an option argument is the next word whatever it looks like,
// a short option cluster is not a long option, and "--" ends the options.
TEST(LongOptionsTest, ShortOptionRulesStand) {
  // The word after -o is its argument although it starts with two dashes. In -vi the v is a flag
  // and the i takes the next word. After the bare double dash, --bogus is no longer refused and -a
  // no longer sets the starting alignment.
  const CommandLineOptions options = parse({"-o", "--out.fa", "-vi", "in.fa", "--", "--bogus", "-a", "x"});
  EXPECT_EQ(options.outputFile, "--out.fa");
  EXPECT_EQ(options.inputFile, "in.fa");
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(options.startingAlignmentFile, "");
}

TEST(LongOptionsTest, HelpAndVersionEndTheParse) {
  std::string printed;
  // The unknown option --bogus stands after --help and would be refused if it were reached. The
  // empty starting alignment name shows as well that the words behind --help are not read.
  const CommandLineOptions help = parse({"-i", "in.fa", "--help", "--bogus", "-a", "aln.fa"}, &printed);
  EXPECT_TRUE(help.answered);
  EXPECT_EQ(help.startingAlignmentFile, "");
  EXPECT_NE(printed.find("PROGRAM EXECUTION"), std::string::npos);
  const CommandLineOptions version = parse({"--version", "-a", "aln.fa"}, &printed);
  EXPECT_TRUE(version.answered);
  EXPECT_EQ(printed, std::string("Pelorin ") + PELORINE_PROJECT_VERSION + "\n");
}

// The runtime's setting for the next parallel region, as OMP_NUM_THREADS makes it.
// The count goes down to the run in its settings; the OpenMP setting of the
// process is left as it was.
TEST(LongOptionsTest, ThreadsSetsTheRunsThreads) {
  const int before = omp_get_max_threads();
  EXPECT_EQ(settingsOf(parse({"--threads", "3"})).threads, 3);
  EXPECT_EQ(settingsOf(parse({})).threads, before);
  EXPECT_FATAL(runPelorine({"Pelorin", "--threads", "3"}),
               "**Error: Input file was not defined.\nPlease type Pelorin -h for usage instructions\n"
               "******** Pelorine will now terminate\n",
               Stream::Err);
  EXPECT_EQ(omp_get_max_threads(), before);
}

// The warning is the entire text expected on standard error; an empty string means that the words
// must pass without one.
struct WarningCase {
  const char* title;
  Arguments words;
  std::string warning;
};

void PrintTo(const WarningCase& value, std::ostream* out) { *out << value.title; }

class NumberWarningTest : public ::testing::TestWithParam<WarningCase> {};

// The warning names the option and the text, and says what was read of it.
TEST_P(NumberWarningTest, OneLineOnStandardError) {
  std::string warned;
  // Only standard error matters here, so the null pointer drops what was printed on standard
  // output.
  parse(GetParam().words, nullptr, &warned);
  EXPECT_EQ(warned, GetParam().warning);
}

// Blanks around a number are accepted silently. Otherwise the warning quotes the text as given and
// then the part that was read: of " -2e1x" that is "-2e1", without the leading blank but with the
// exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberWarningTest,
    ::testing::Values(
        WarningCase{"WholeNumber", {"-c", "0.05"}, ""},
        WarningCase{"BlanksAround", {"-q", " -20\t"}, ""},
        WarningCase{"CommaForPoint", {"-c", "0,05"}, "Warning: option -c: \"0,05\" is not a number as a whole; only "
                                                     "\"0\" is read.\n"},
        WarningCase{"NoNumberAtAll", {"-q", "abc"}, "Warning: option -q: \"abc\" is not a number; it counts as 0.\n"},
        WarningCase{"Empty", {"-e", ""}, "Warning: option -e: \"\" is not a number; it counts as 0.\n"},
        WarningCase{"IterationsWithFraction", {"-t", "2.9"},
                    "Warning: option -t: \"2.9\" is not a number as a whole; only \"2\" is read.\n"},
        WarningCase{"UnitAfterNumber", {"-w", " -2e1x"},
                    "Warning: option -w: \" -2e1x\" is not a number as a whole; only \"-2e1\" is read.\n"}),
    [](const ::testing::TestParamInfo<WarningCase>& param) { return std::string(param.param.title); });

// A warning does not change the value or the presence flag. "0,05" stops at the comma and gives 0,
// "2.9" gives 2 as an integer, " -2e1x" gives -20, and "abc" gives 0 while still counting as
// present.
TEST(NumberWarningTest, ValuesAreWhatTheCLibraryReads) {
  const CommandLineOptions options = parse({"-c", "0,05", "-t", "2.9", "-w", " -2e1x", "-e", "abc"});
  EXPECT_EQ(options.coefficient, 0);
  EXPECT_EQ(options.iterationLimit, 2);
  EXPECT_EQ(options.penalties.HGEP, -20);
  EXPECT_EQ(options.penalties.VGOP, 0);
  EXPECT_TRUE(options.hasCoefficient && options.hasVGOP);
}

constexpr const char* kSequences = ">s1\nACGTACGTTGCA\n>s2\nACGACGTTGCA\n>s3\nACGTACGTGCA\n";
constexpr const char* kAlignment = ">s1\nACGTACGTTGCA\n>s2\nACG-ACGTTGCA\n>s3\nACGTACGT-GCA\n";
const std::string kNoInput =
    "**Error: Input file was not defined.\nPlease type Pelorin -h for usage instructions\n"
    "******** Pelorine will now terminate\n";
const std::string kThreadsNeeded = "Error: --threads needs a whole number of threads from 1 to 4096; ";

// The usage section of the project's own ReadMe.txt with help's two line ends.
std::string projectUsageSection() {
  // The expected help comes from the project's file, so editing the usage text needs no change
  // here. Both headings must remain in it: the section runs from the first up to, but not
  // including, the second, and substr throws when the first is not found.
  const std::string readMe = test::readFile(std::string(PELORINE_SOURCE_DIR) + "/ReadMe.txt");
  const std::size_t start = readMe.find("PROGRAM EXECUTION");
  return readMe.substr(start, readMe.find("BUG REPORTS") - start) + "\n\n";
}

// A standardOutput of "USAGE" is a marker, not literal text: the test replaces it with the usage
// section of the project's ReadMe.txt.
struct RunCase {
  const char* title;
  Arguments words;
  std::string readMe;  // written to the working directory unless empty
  std::string standardOutput;
  std::string standardError;
  int exitStatus;
};

void PrintTo(const RunCase& value, std::ostream* out) { *out << value.title; }

class CommandLineRunTest : public ::testing::TestWithParam<RunCase> {};

// Nothing but the answer: no run, no output file, no other file.
TEST_P(CommandLineRunTest, AnswersOrRefusesWithoutRunning) {
  const RunCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  // Help prints the usage from a ReadMe.txt in the working directory when there is one, so the
  // file is written only for the case that tests this.
  if (!c.readMe.empty()) writeFile(dir.file("ReadMe.txt"), c.readMe);
  const test::ProgramResult result = runPelorin(c.words, dir.path());
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  EXPECT_EQ(result.standardOutput, c.standardOutput == "USAGE" ? projectUsageSection() : c.standardOutput);
  EXPECT_EQ(result.standardError, c.standardError);
  // These are the names a run could have written to. If --output=out.fa were misread as the short
  // option -o, the rest of the word would become the file name "utput=out.fa"; Pelorine.fasta is
  // the default name used without -o.
  EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
  EXPECT_FALSE(test::fileExists(dir.file("utput=out.fa")));
  EXPECT_FALSE(test::fileExists(dir.file("Pelorine.fasta")));
}

// A complete command line that could run as it stands. A case that appends a bad option to it thus
// shows that the option alone stops the run.
const Arguments kRun = {"-i", "in.fa", "-a", "aln.fa", "-o", "out.fa"};

// The first list is taken by value, so shared constants such as kRun stay as they are.
Arguments with(Arguments words, const Arguments& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRunTest,
    ::testing::Values(
        RunCase{"HelpWithoutReadMe", {"--help"}, "", "USAGE", "", 0},
        RunCase{"HelpFromTheReadMeHere", {"--help"}, "Title\nPROGRAM EXECUTION\n  -i file\nBUG REPORTS\nus\n",
                "PROGRAM EXECUTION\n  -i file\n\n\n", "", 0},
        RunCase{"HelpAmongRunOptions", with(kRun, {"--help", "--bogus"}), "", "USAGE", "", 0},
        RunCase{"Version", {"--version"}, "", std::string("Pelorin ") + PELORINE_PROJECT_VERSION + "\n", "", 0},
        RunCase{"UnknownLongOption", {"-i", "in.fa", "-a", "aln.fa", "--output=out.fa"}, "", "",
                "Error: unknown option --output=out.fa; Pelorin's options are single letters (Pelorin -h lists "
                "them)\n",
                1},
        RunCase{"LongOptionWithOneDashTooMany", with(kRun, {"---help"}), "", "",
                "Error: unknown option ---help; did you mean --help?\n", 1},
        RunCase{"HelpWithValue", with(kRun, {"--help=all"}), "", "",
                "Error: unknown option --help=all; Pelorin's options are single letters (Pelorin -h lists them)\n", 1},
        RunCase{"ThreadsZero", with(kRun, {"--threads", "0"}), "", "", kThreadsNeeded + "\"0\" is not one.\n", 1},
        RunCase{"ThreadsNegative", with(kRun, {"--threads=-2"}), "", "", kThreadsNeeded + "\"-2\" is not one.\n", 1},
        RunCase{"ThreadsNotANumber", with(kRun, {"--threads", "four"}), "", "",
                kThreadsNeeded + "\"four\" is not one.\n", 1},
        RunCase{"ThreadsWithFraction", with(kRun, {"--threads", "2.5"}), "", "",
                kThreadsNeeded + "\"2.5\" is not one.\n", 1},
        RunCase{"ThreadsBeyondTheLimit", with(kRun, {"--threads=4097"}), "", "",
                kThreadsNeeded + "\"4097\" is not one.\n", 1},
        RunCase{"ThreadsBeyondInt", with(kRun, {"--threads", "4294967297"}), "", "",
                kThreadsNeeded + "\"4294967297\" is not one.\n", 1},
        RunCase{"ThreadsLast", with(kRun, {"--threads"}), "", "", kThreadsNeeded + "none follows it.\n", 1},
        // Short options keep their meaning, the warning aside.
        RunCase{"IterationsNotANumberAsAWhole", with(kRun, {"-t", "0.5"}), "", "",
                "Warning: option -t: \"0.5\" is not a number as a whole; only \"0\" is read.\n", 0},
        RunCase{"ThreadsThenNoInput", {"--threads", "2"}, "", "", kNoInput, 1}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.title); });

// The result does not depend on the thread count, however it is set.
TEST(CommandLineRunTest, ThreadsGiveTheSameAlignment) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  std::string first;
  // Each pair holds the extra words and the thread setting for the environment. The last pair sets
  // both, 2 on the command line against 4 in the environment.
  const std::vector<std::pair<Arguments, int>> settings = {
      {{}, 1}, {{"--threads", "1"}, 0}, {{"--threads=3"}, 0}, {{"--threads", "2"}, 4}};
  for (const auto& [threads, environment] : settings) {
    const test::ProgramResult result = runPelorin(with(kRun, threads), dir.path(), environment);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    // The runs share one directory and overwrite the same out.fa, so the result has to be read
    // before the next pass.
    const std::string output = test::readFile(dir.file("out.fa"));
    // The first pass supplies the reference and compares it with itself; the later passes do the
    // real comparison.
    if (first.empty()) first = output;
    EXPECT_EQ(output, first);
  }
}

// A number that is not one as a whole keeps what strtod reads: -c 0,05 runs as -c 0.
TEST(CommandLineRunTest, NumberWarningThenTheRunWithWhatWasRead) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  // Together with -c these five make up the six numbers of the explicit mode. With one of them
  // absent the run would estimate its parameters, and the value read for -c would play no part in
  // the alignment.
  const Arguments explicitMode = {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375"};
  const test::ProgramResult warned = runPelorin(with(with(kRun, explicitMode), {"-c", "0,05"}), dir.path());
  EXPECT_EQ(warned.exitStatus, 0);
  EXPECT_EQ(warned.standardOutput, "");
  EXPECT_EQ(warned.standardError, "Warning: option -c: \"0,05\" is not a number as a whole; only \"0\" is read.\n");
  // Kept in memory because the second run, with a plain 0, writes to the same file.
  const std::string output = test::readFile(dir.file("out.fa"));
  const test::ProgramResult plain = runPelorin(with(with(kRun, explicitMode), {"-c", "0"}), dir.path());
  EXPECT_EQ(plain.standardError, "");
  EXPECT_EQ(test::readFile(dir.file("out.fa")), output);
}

// Standard output carries the alignment alone with -o -, so -h prints to standard
// error, also when -o - comes after it.
TEST(CommandLineRunTest, HelpGoesToStandardErrorWhenTheAlignmentGoesToStandardOutput) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  const test::ProgramResult toFile = runPelorin(kRun, dir.path());
  // An assertion that ends the test, because out.fa from this run is the reference for the
  // streamed one.
  ASSERT_EQ(toFile.exitStatus, 0);
  const test::ProgramResult streamed = runPelorin({"-h", "-i", "in.fa", "-a", "aln.fa", "-o", "-"}, dir.path());
  EXPECT_EQ(streamed.exitStatus, 0);
  EXPECT_EQ(streamed.standardOutput, test::readFile(dir.file("out.fa")));
  // No ReadMe.txt lies in the directory, so -h first reports that it cannot open one and then
  // prints the usage. The --help cases expect the usage without that message, and on standard
  // output.
  EXPECT_EQ(streamed.standardError, "Unable to open file: ReadMe.txt for reading." + projectUsageSection());
}

}  // namespace
}  // namespace pelorine
