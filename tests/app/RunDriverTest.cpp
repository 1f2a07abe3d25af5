#include "core/RunDriver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/OutputSaving.hpp"
#include "config/PelorineInitializer.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "support/MergedStreams.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::mergedStreamsOf;
using test::readFile;
using test::writeFile;

struct GapCase {
  const char* title;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

void PrintTo(const GapCase& value, std::ostream* out) { *out << value.title; }

class RemoveGapColumnsTest : public ::testing::TestWithParam<GapCase> {};

TEST_P(RemoveGapColumnsTest, OnlyColumnsOfGapsEverywhereGo) {
  std::vector<FSequence> sequences;
  for (const std::string& text : GetParam().before) {
    sequences.emplace_back("s", "", dnaAlphabet);
    sequences.back().alignedText = text;
  }
  removeGapColumns(sequences);
  std::vector<std::string> after;
  for (const FSequence& sequence : sequences) after.push_back(sequence.alignedText);
  EXPECT_EQ(after, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveGapColumnsTest,
    ::testing::Values(GapCase{"TwoGapColumns", {"A-C-", "G-T-"}, {"AC", "GT"}},
                      GapCase{"GapInAllButOneKept", {"A-C", "G-T", "GAT"}, {"A-C", "G-T", "GAT"}},
                      GapCase{"DotColumnKept", {"A.-C", "G.-T"}, {"A.C", "G.T"}},
                      GapCase{"AdjacentGapColumns", {"--A---C--", "--G---T--"}, {"AC", "GT"}},
                      GapCase{"OnlyGaps", {"---", "---"}, {"", ""}},
                      GapCase{"NoSequences", {}, {}}),
    [](const ::testing::TestParamInfo<GapCase>& param) { return std::string(param.param.title); });

// Rows of unequal length break the caller's promise: a checked build stops there,
// and any other build reads no row past its end and keeps every column that a
// shorter row does not show as a gap.
TEST(RemoveGapColumnsDeathTest, UnequalRowsAreNeverReadPastTheirEnd) {
  std::vector<FSequence> sequences;
  for (const char* text : {"A--", "G-"}) {
    sequences.emplace_back("s", "", dnaAlphabet);
    sequences.back().alignedText = text;
  }
  EXPECT_DEBUG_DEATH(removeGapColumns(sequences), "");
#ifdef NDEBUG
  EXPECT_EQ(sequences[0].alignedText, "A-");
  EXPECT_EQ(sequences[1].alignedText, "G");
#endif
}

// An output file that cannot be written is reported at its step, before the
// execution time, and the run fails without claiming success; the message is
// written already, so what travels up to main is empty.
// The aligner spells residues by their codes; each record's own letters go back in
// their places, and the gaps stay where they are.
TEST(RestoreResidueLettersTest, OwnLettersReplaceTheSpelledOnes) {
  std::vector<FSequence> sequences;
  for (const auto& [residues, spelled] : std::vector<std::pair<std::string, std::string>>{
           {"ANRYT", "-A*-**T"}, {"ACGT", "AC--GT-"}, {"", "---"}, {"NNNN", "****"}}) {
    sequences.emplace_back("s", residues, dnaAlphabet);
    sequences.back().alignedText = spelled;
  }
  restoreResidueLetters(sequences);
  std::vector<std::string> after;
  for (const FSequence& sequence : sequences) after.push_back(sequence.alignedText);
  EXPECT_EQ(after, (std::vector<std::string>{"-AN-RYT", "AC--GT-", "---", "NNNN"}));
}

TEST(RunTest, UnwritableOutputIsReportedAtItsStep) {
  TempDir dir;
  writeFile(dir.file("seqs.fa"), ">s1\nACGTAC\n>s2\nACTAC\n");
  writeFile(dir.file("aln.fa"), ">s1\nACGTAC\n>s2\nAC-TAC\n");
  const std::string output = dir.file("missing/out.fa");
  PelorineInitializer configuration(dir.file("seqs.fa"), output, dir.file("aln.fa"), true,
                                    GapPenalties{-200, -20, -150, -10, 0, 0}, 375, 0.05);
  std::string message = "no failure";
  const std::string merged = test::maskExecutionTime(mergedStreamsOf(dir.file("streams"), [&] {
    try {
      RunContext context;
      saveAsTheProgram(context);
      run(configuration, context);
    } catch (const FatalError& error) {
      message = error.message();
    }
  }));
  EXPECT_EQ(message, "");
  const std::string ending = ". -> Saving the Alignment...\nUnable to open file: " + output +
                             " for writing. (No such file or directory)\n\n\t\tExecution Time: # seconds.\n\n";
  ASSERT_GE(merged.size(), ending.size()) << merged;
  EXPECT_EQ(merged.substr(merged.size() - ending.size()), ending) << merged;
}

}  // namespace
}  // namespace pelorine
