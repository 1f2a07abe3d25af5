// Numbers that would overflow the fill's sums (NaN, infinities, beyond 1e100) are
// refused where they are read: on the command line and in the parameters and
// matrix files. Whole-program runs: one line on standard error, exit status 1, the
// old output file untouched and nothing new in the directory.
#include "config/NumberLimits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/FatalCapture.hpp"
#include "config/UsableRun.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::runPelorin;
using test::TempDir;
using test::writeFile;
using usable_run::kExplicit;
using usable_run::kParametersMode;
using usable_run::runArguments;
using usable_run::with;
using usable_run::writeUsableFiles;

const std::string kRange = "; scoring needs finite numbers from -1e100 to 1e100, beyond which its sums overflow.\n";

TEST(ScoreNumberLimitTest, BothEndsOfTheRangeAreUsable) {
  for (double value : {0.0, -0.0, 1e100, -1e100, 5e-324, -394.022939886315}) {
    EXPECT_NO_THROW(checkScoreNumber(value, "option -q", "x")) << value;
  }
}

TEST(ScoreNumberLimitTest, NaNInfinitiesAndLargerNumbersAreRefused) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_FATAL(checkScoreNumber(std::nan(""), "option -e", "nan"), "Error: option -e: \"nan\" is not a number" + kRange,
               Stream::Err);
  EXPECT_FATAL(checkScoreNumber(-infinity, "option -q", "-inf"), "Error: option -q: \"-inf\" is out of range" + kRange,
               Stream::Err);
  EXPECT_FATAL(checkScoreNumber(std::nextafter(1e100, infinity), "option -f", "1.0000000000000002e100"),
               "Error: option -f: \"1.0000000000000002e100\" is out of range" + kRange, Stream::Err);
}

constexpr const char* kSequences = ">s1\nACGTACGT\n>s2\nACGACGT\n";
constexpr const char* kAlignment = ">s1\nACGTACGT\n>s2\nACG-ACGT\n";
constexpr const char* kOldOutput = ">old\nAC\n";

struct LimitCase {
  const char* label;
  std::vector<std::string> options;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::string standardError;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.label; }

std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

class NumberLimitRunTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(NumberLimitRunTest, RefusedWithOneLineAndNoOutput) {
  const LimitCase& c = GetParam();
  TempDir dir;
  writeUsableFiles(dir, kSequences, kAlignment);
  writeFile(dir.file("out.fa"), kOldOutput);
  for (const auto& [name, content] : c.files) writeFile(dir.file(name), content);
  const std::set<std::string> before = entriesOf(dir.path());

  const test::ProgramResult result = runPelorin(runArguments(c.options), dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, c.standardError);
  EXPECT_EQ(test::readFile(dir.file("out.fa")), kOldOutput);
  EXPECT_EQ(entriesOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NumberLimitRunTest,
    ::testing::Values(
        LimitCase{"OptionNaN", with(kExplicit, {"-e", "nan"}), {}, "Error: option -e: \"nan\" is not a number" + kRange},
        LimitCase{"OptionInfinity", with(kExplicit, {"-q", "inf"}), {},
                  "Error: option -q: \"inf\" is out of range" + kRange},
        LimitCase{"OptionTooLarge", with(kExplicit, {"-f", "1e308"}), {},
                  "Error: option -f: \"1e308\" is out of range" + kRange},
        // strtod gives infinity for a number beyond the doubles.
        LimitCase{"OptionBeyondDoubles", with(kExplicit, {"-c", "-1e400"}), {},
                  "Error: option -c: \"-1e400\" is out of range" + kRange},
        // Refused even where the mode would not use it: the value is wrong as typed.
        LimitCase{"OptionNaNInEstimationMode", {"-w", "NaN"}, {}, "Error: option -w: \"NaN\" is not a number" + kRange},
        LimitCase{"ParametersItemNaN", kParametersMode,
                  {{"params.txt", "HGapOpeningPenalty=-200\nHGapExtensionPenalty=nan\nVGapOpeningPenalty=-150\n"
                                  "VGapExtensionPenalty=-10\nTerminalGapOpeningPenalty=0\n"
                                  "TerminalGapExtensionPenalty=0\n"}},
                  "Error: parameters file params.txt, item 2 (HGapExtensionPenalty): \"nan\" is not a number" + kRange},
        LimitCase{"ParametersItemTooLarge", kParametersMode,
                  {{"params.txt", "HGapOpeningPenalty=-200 HGapExtensionPenalty=-20 VGapOpeningPenalty=-150 "
                                  "VGapExtensionPenalty=-10 TerminalGapOpeningPenalty=0 "
                                  "TerminalGapExtensionPenalty=-2e100\n"}},
                  "Error: parameters file params.txt, item 6 (TerminalGapExtensionPenalty): \"-2e100\" is out of "
                  "range" + kRange},
        LimitCase{"MatrixEntryInfinity", kParametersMode,
                  {{"matrix.txt", "90\t-110\t-30\t-120\t0\n-110\t100\t-125\t-30\t0\n-30\tinf\t100\t-110\t0\n"}},
                  "Error: substitution matrix file matrix.txt, line 3, field 2: \"inf\" is out of range" + kRange},
        LimitCase{"MatrixEntryTooLarge", kParametersMode, {{"matrix.txt", "1e308\t0\t0\t0\t0\n"}},
                  "Error: substitution matrix file matrix.txt, line 1, field 1: \"1e308\" is out of range" + kRange},
        // The aligning matrix file is read after the motif one and checked alike.
        LimitCase{"AligningMatrixNaN", with(kParametersMode, {"-l", "aligning.txt"}),
                  {{"aligning.txt", "0\t0\t0\t0\t0\r\n0\t0\t0\t0\t-nan \r\n"}},
                  "Error: substitution matrix file aligning.txt, line 2, field 5: \"-nan\" is not a number" + kRange}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The ends of the range are usable: the run goes through and writes an alignment of
// the sequences (at this scale the penalties vanish beside the matrix entries, so
// which of the equally good alignments comes out is of no interest here).
TEST(NumberLimitRunTest, LimitItselfRuns) {
  TempDir dir;
  writeFile(dir.file("in.fa"), kSequences);
  writeFile(dir.file("aln.fa"), kAlignment);
  const test::ProgramResult result =
      runPelorin({"-i", "in.fa", "-a", "aln.fa", "-o", "out.fa", "-q", "-1e100", "-w", "-1e100", "-e", "-1e100", "-r",
                  "-1e100", "-f", "1e100", "-c", "1e100"},
                 dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  std::string output = test::readFile(dir.file("out.fa"));
  ASSERT_EQ(output.size(), std::string(">s1\nACGTACGT\n>s2\nACG-ACGT\n").size());
  output.erase(std::remove(output.begin(), output.end(), '-'), output.end());
  EXPECT_EQ(output, kSequences);
}

}  // namespace
}  // namespace pelorine
