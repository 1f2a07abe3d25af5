/*
 * Checks how command words become options, how the presence of options selects a run mode, and
 * which file names are filled in when none is given. The parser tests go through parse, which adds
 * the program name, captures standard output and returns the options; chooseRunMode and
 * fillMatrixFileNames are then applied to such a result. One test runs the whole program on files
 * in a temporary directory, to show that the selected mode also decides the alignment.
 */
#include "app/CommandLine.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using Arguments = std::vector<std::string>;

// Works on a copy of the first list, so constants such as kSixNumbers can be extended again and
// again.
Arguments with(Arguments words, const Arguments& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// Parses with the program name in front and returns what the help printed.
CommandLineOptions parse(Arguments words, std::string* printed = nullptr) {
  words.insert(words.begin(), "Pelorin");
  ::testing::internal::CaptureStdout();
  // Only standard output is captured; what the parser writes to standard error still reaches the
  // test log.
  CommandLineOptions options = parseCommandLine(words);
  const std::string out = ::testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = out;
  return options;
}

int helpCount(const std::string& printed) {
  int count = 0;
  // Counts the help texts by their heading. Each search starts one character past the last hit, so
  // the loop moves on and ends when find returns npos.
  for (std::size_t at = printed.find("PROGRAM EXECUTION"); at != std::string::npos;
       at = printed.find("PROGRAM EXECUTION", at + 1)) {
    ++count;
  }
  return count;
}

TEST(CommandLineTest, FileNamesAndNumbersAreStoredAsGiven) {
  // Values such as -1.5 and -4 start with a dash and must still be taken as arguments of the
  // option before them, not as options.
  const CommandLineOptions options =
      parse({"-i", "in.fa", "-o", "out.fa", "-a", "aln.fa", "-p", "p.txt", "-m", "m.mat", "-l", "l.mat", "-q", "-1.5",
             "-w", " -2e1x", "-e", "abc", "-r", "-4", "-f", "12", "-c", ".5", "-t", "7", "-v", "-b"});
  EXPECT_EQ(options.inputFile, "in.fa");
  EXPECT_EQ(options.outputFile, "out.fa");
  EXPECT_EQ(options.startingAlignmentFile, "aln.fa");
  EXPECT_EQ(options.parametersFile, "p.txt");
  EXPECT_EQ(options.motifMatrixFile, "m.mat");
  EXPECT_EQ(options.aligningMatrixFile, "l.mat");
  EXPECT_EQ(options.penalties.HGOP, -1.5);
  EXPECT_EQ(options.penalties.HGEP, -20);  // leading blank skipped, trailing text ignored
  EXPECT_EQ(options.penalties.VGOP, 0);    // not a number
  EXPECT_EQ(options.penalties.VGEP, -4);
  EXPECT_EQ(options.bonusFactor, 12);
  EXPECT_EQ(options.coefficient, 0.5);
  EXPECT_EQ(options.iterationLimit, 7);
  EXPECT_TRUE(options.verbose);
  EXPECT_TRUE(options.hasParametersFile && options.hasMotifMatrixFile && options.hasAligningMatrixFile);
  EXPECT_TRUE(options.hasHGOP && options.hasHGEP && options.hasVGOP && options.hasVGEP && options.hasBonusFactor &&
              options.hasCoefficient);
}

// Five of the six numbers are not the explicit mode: the run estimates its
// parameters and aligns as if none had been given, although all six together
// align these sequences differently.
TEST(CommandLineTest, AnIncompleteSetOfNumbersTakesNoPartInTheRun) {
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">s1\nAATCTCATATT\n>s2\nAGATTTTCATTT\n>s3\nAGATTTCATAA\n>s4\nAGATTTTCTATT\n");
  test::writeFile(dir.file("aln.fa"),
                  ">s1\nAATCTCA-TATT--\n>s2\n-AGATTTTCATTT-\n>s3\nAGATTTCA---TAA\n>s4\nA--GATTTTCTATT\n");
  // The list ends with -o, so the output name has to be the next word appended; the lambda below
  // adds it before the other options.
  const Arguments files = {"-i", "seqs.fa", "-a", "aln.fa", "-o"};
  const Arguments five = {"-q", "-50", "-w", "-5", "-e", "-50", "-r", "-5", "-f", "100"};
  // Each call writes to a file name of its own in the shared directory and returns the alignment
  // as text.
  const auto alignmentOf = [&](const Arguments& options, const std::string& output) {
    const test::ProgramResult result = test::runPelorin(with(with(files, {output}), options), dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return test::readFile(dir.file(output));
  };
  const std::string estimated = alignmentOf({}, "none.fa");
  EXPECT_EQ(alignmentOf(five, "five.fa"), estimated);
  // This shows that the equality above means something: with -c added the six numbers are
  // complete, and the alignment does change.
  EXPECT_NE(alignmentOf(with(five, {"-c", "0"}), "six.fa"), estimated);
}

TEST(CommandLineTest, PresenceCountsEvenForAnEmptyArgument) {
  // An empty argument sets the flag just as a full one does and reads as 0. The run mode depends
  // on the flags, so a check of the value could not replace them.
  const CommandLineOptions options = parse({"-q", "", "-p", ""});
  EXPECT_TRUE(options.hasHGOP);
  EXPECT_EQ(options.penalties.HGOP, 0);
  EXPECT_TRUE(options.hasParametersFile);
}

TEST(CommandLineTest, LaterOccurrenceReplacesEarlierAndWordsDoNotStopParsing) {
  // The words stray, word and tail belong to no option and must be stepped over. In -vt the v is a
  // flag and the t takes the next word, -3, so a negative limit is stored as given.
  const CommandLineOptions options = parse({"stray", "-i", "first.fa", "word", "-i", "second.fa", "-vt", "-3", "tail"});
  EXPECT_EQ(options.inputFile, "second.fa");
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(options.iterationLimit, -3);
}

TEST(CommandLineTest, IterationLimitReadsAsBaseTenInteger) {
  // A leading zero does not switch to octal, which would give 8. Reading stops at the first
  // character that is no decimal digit, so "2.9" gives 2 and "0x" gives 0.
  EXPECT_EQ(parse({"-t", "010"}).iterationLimit, 10);
  EXPECT_EQ(parse({"-t", "2.9"}).iterationLimit, 2);
  EXPECT_EQ(parse({"-t", "0x"}).iterationLimit, 0);
}

// helps is the number of help texts expected on standard output, not a yes or no.
struct HelpCase {
  const char* title;
  Arguments words;
  int helps;
};

void PrintTo(const HelpCase& value, std::ostream* out) { *out << value.title; }

class CommandLineHelpTest : public ::testing::TestWithParam<HelpCase> {};

// Help never ends the parse: every option after it still counts.
TEST_P(CommandLineHelpTest, HelpIsPrintedAndParsingGoesOn) {
  std::string printed;
  const CommandLineOptions options = parse(GetParam().words, &printed);
  EXPECT_EQ(helpCount(printed), GetParam().helps);
  EXPECT_EQ(options.inputFile, "in.fa");
  EXPECT_EQ(options.startingAlignmentFile, "aln.fa");
}

// An unknown option and a missing argument each print the help once, just as -h does, and two -h
// print it twice. In UnknownOption the -a after -x must still be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineHelpTest,
    ::testing::Values(HelpCase{"NoHelp", {"-i", "in.fa", "-a", "aln.fa"}, 0},
                      HelpCase{"HelpOption", {"-h", "-i", "in.fa", "-a", "aln.fa"}, 1},
                      HelpCase{"HelpTwice", {"-h", "-i", "in.fa", "-h", "-a", "aln.fa"}, 2},
                      HelpCase{"UnknownOption", {"-i", "in.fa", "-x", "-a", "aln.fa"}, 1},
                      HelpCase{"MissingArgument", {"-i", "in.fa", "-a", "aln.fa", "-o"}, 1}),
    [](const ::testing::TestParamInfo<HelpCase>& param) { return std::string(param.param.title); });

TEST(CommandLineTest, MissingArgumentLeavesTheOptionAbsent) {
  // With no word left for its argument, -c counts as not given, and the coefficient keeps its
  // default of 0.05.
  const CommandLineOptions options = parse({"-c"});
  EXPECT_FALSE(options.hasCoefficient);
  EXPECT_EQ(options.coefficient, 0.05);
}

TEST(CommandLineTest, ParsingTwiceGivesTheSameResult) {
  // The list holds an unknown option and a stray word before the last options. The second parse
  // has to start from the first word again, with nothing carried over from the first.
  const Arguments words = {"-x", "-i", "in.fa", "w", "-a", "aln.fa", "-t", "2"};
  const CommandLineOptions first = parse(words);
  const CommandLineOptions second = parse(words);
  EXPECT_EQ(first.inputFile, second.inputFile);
  EXPECT_EQ(first.startingAlignmentFile, second.startingAlignmentFile);
  EXPECT_EQ(second.iterationLimit, 2);
}

// The name is cut after the last separator, a slash or a backslash, and the default name is joined
// with a slash. "a\b/c.fa" is therefore cut at the slash and keeps its backslash, a name without a
// directory gets no prefix, and a file in the root keeps the leading slash.
TEST(DefaultOutputNameTest, DirectoryOfTheInputJoinedWithSlash) {
  EXPECT_EQ(defaultOutputName("data/run1/seqs.fa"), "data/run1/Pelorine.fasta");
  EXPECT_EQ(defaultOutputName("D:\\in\\seqs.fa"), "D:\\in/Pelorine.fasta");
  EXPECT_EQ(defaultOutputName("seqs.fa"), "Pelorine.fasta");
  EXPECT_EQ(defaultOutputName("/seqs.fa"), "/Pelorine.fasta");
  EXPECT_EQ(defaultOutputName("a\\b/c.fa"), "a\\b/Pelorine.fasta");
}

struct ModeCase {
  const char* title;
  Arguments words;
  RunMode mode;
};

void PrintTo(const ModeCase& value, std::ostream* out) { *out << value.title; }

class RunModeTest : public ::testing::TestWithParam<ModeCase> {};

// parse also swallows any help text, so a case consists of nothing but words and the mode they
// lead to.
TEST_P(RunModeTest, ChosenFromThePresenceFlags) { EXPECT_EQ(chooseRunMode(parse(GetParam().words)), GetParam().mode); }

const Arguments kSixNumbers = {"-q", "1", "-w", "2", "-e", "3", "-r", "4", "-f", "5", "-c", "6"};

// The parameters file with at least one matrix comes first, even beside all six numbers. Failing
// that, the six numbers together give the explicit mode, and anything less falls back to
// estimation. Presence counts, not content: "abc" and empty arguments are enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunModeTest,
    ::testing::Values(ModeCase{"Nothing", {}, RunMode::Estimation},
                      ModeCase{"ParametersAndMotif", {"-p", "p", "-m", "m"}, RunMode::ParametersFile},
                      ModeCase{"ParametersAndAligning", {"-p", "p", "-l", "l"}, RunMode::ParametersFile},
                      ModeCase{"ParametersWinsOverNumbers", with({"-p", "p", "-m", "m"}, kSixNumbers),
                               RunMode::ParametersFile},
                      ModeCase{"ParametersAloneIgnored", with({"-p", "p"}, kSixNumbers), RunMode::Explicit},
                      ModeCase{"MatrixWithoutParameters", {"-m", "m", "-l", "l"}, RunMode::Estimation},
                      ModeCase{"SixNumbers", kSixNumbers, RunMode::Explicit},
                      ModeCase{"NonNumericStillPresent", with({"-q", "abc"}, {"-w", "", "-e", "3", "-r", "4", "-f",
                                                                             "5", "-c", "6"}),
                               RunMode::Explicit},
                      ModeCase{"FiveNumbersNoCoefficient",
                               {"-q", "1", "-w", "2", "-e", "3", "-r", "4", "-f", "5"},
                               RunMode::Estimation},
                      ModeCase{"EmptyParametersName", {"-p", "", "-l", "l"}, RunMode::ParametersFile}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.title); });

// One matrix file named with -m or -l serves as both.
TEST(MatrixFileNamesTest, OneNameServesBoth) {
  struct Case {
    Arguments words;
    std::string motif;
    std::string aligning;
  };
  // The fourth case gives -m with an empty name, which is filled from -l like an absent one. With
  // neither option there is nothing to copy, and both names stay empty.
  const Case cases[] = {{{"-m", "m"}, "m", "m"},
                        {{"-l", "l"}, "l", "l"},
                        {{"-m", "m", "-l", "l"}, "m", "l"},
                        {{"-m", "", "-l", "l"}, "l", "l"},
                        {{}, "", ""}};
  for (const Case& c : cases) {
    // Not const, because fillMatrixFileNames writes the missing name into the options it is given.
    CommandLineOptions options = parse(with({"-p", "p"}, c.words));
    fillMatrixFileNames(options);
    EXPECT_EQ(options.motifMatrixFile, c.motif);
    EXPECT_EQ(options.aligningMatrixFile, c.aligning);
  }
}

}  // namespace
}  // namespace pelorine
