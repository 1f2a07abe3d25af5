/*
 * Checks when an iteration counts as a repeat of the one before, first on aligned rows, then on
 * the inputs two RunInputs objects took, and last on whole program runs. The first two parts run
 * mainly from tables that pair two inputs with the expected answer. A RunInputs object has to take
 * its inputs before sameAs can hold for it. The last part compares a process asked for three
 * iterations with one asked for a single iteration, by their printed text and their output files.
 */
#include "core/Iteration.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

// The rows are set directly in alignedText, with the sequence text left empty, so rows of unequal
// length or in lower case can be built. All records share one name, which leaves the rows as the
// sole difference between two lists.
std::vector<FSequence> records(const std::vector<std::string>& alignedTexts, const std::string& name = "s") {
  std::vector<FSequence> list;
  for (const std::string& text : alignedTexts) {
    list.emplace_back(name, "", dnaAlphabet);
    list.back().alignedText = text;
  }
  return list;
}

// A and B are not interchangeable: rows are compared for the records of A. {"AC"} against {"AC",
// "GT"} is the same, while {"AC", "GT"} against {"AC"} is not, as the second row has no partner.
struct SameCase {
  const char* title;
  std::vector<std::string> A;
  std::vector<std::string> B;
  bool same;
};

void PrintTo(const SameCase& value, std::ostream* out) { *out << value.title; }

class SameAlignmentTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAlignmentTest, ComparesAlignedTextsOverA) {
  EXPECT_EQ(sameAlignment(records(GetParam().A), records(GetParam().B)), GetParam().same);
}

// Equality is by character, so "ACGT" and "acgt" differ, and so do "ACG" and "ACG-", although the
// longer row adds just a gap. An empty A is the same as anything, since it has no row that could
// differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAlignmentTest,
    ::testing::Values(SameCase{"Equal", {"AC-G", "A-TG"}, {"AC-G", "A-TG"}, true},
                      SameCase{"OneCharacterDiffers", {"AC-G", "A-TG"}, {"AC-G", "AT-G"}, false},
                      SameCase{"CaseCounts", {"ACGT"}, {"acgt"}, false},
                      SameCase{"LengthDiffers", {"ACG"}, {"ACG-"}, false},
                      SameCase{"EmptyAIsSame", {}, {"ACGT"}, true},
                      SameCase{"ExtraRecordsOfBIgnored", {"AC"}, {"AC", "GT"}, true},
                      SameCase{"FewerRecordsInB", {"AC", "GT"}, {"AC"}, false},
                      SameCase{"BEmpty", {"AC"}, {}, false}),
    [](const ::testing::TestParamInfo<SameCase>& param) { return std::string(param.param.title); });

// The table's tests are registered as Cases/SameAlignmentTest, so a plain TEST can use the bare
// suite name beside them.
TEST(SameAlignmentTest, NamesPlayNoPart) {
  EXPECT_TRUE(sameAlignment(records({"ACGT"}, "first"), records({"ACGT"}, "second")));
}

// What happens to the files between the first run's reading and the second's.
struct RepeatCase {
  const char* title;
  const char* sequencesBetween;  // nullptr: left as it is; "" with removeSequences: removed
  // A null pointer leaves the file untouched; a text replaces the whole file, even if it equals
  // what was there.
  const char* alignmentBetween;
  bool removeSequences;
  bool repeats;
};

class RunInputsTest : public ::testing::TestWithParam<RepeatCase> {};

// The starting alignment is read beforehand and handed over, while the sequences are given by path
// and read inside take. That is why a missing sequences file shows up as a false result of the
// second take.
TEST_P(RunInputsTest, SecondRunRepeatsTheFirstOnlyOnTheSameBytes) {
  const RepeatCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">a\nACGT\n>b\nACT\n");
  test::writeFile(dir.file("aln.fa"), ">a\nACGT\n>b\nAC-T\n");
  RunInputs first;
  ASSERT_TRUE(first.take(dir.file("seqs.fa"), *readStartingAlignment(dir.file("aln.fa"), "alignment file")));
  if (c.sequencesBetween != nullptr) test::writeFile(dir.file("seqs.fa"), c.sequencesBetween);
  if (c.alignmentBetween != nullptr) test::writeFile(dir.file("aln.fa"), c.alignmentBetween);
  if (c.removeSequences) std::filesystem::remove(dir.file("seqs.fa"));
  RunInputs second;
  EXPECT_EQ(second.take(dir.file("seqs.fa"), *readStartingAlignment(dir.file("aln.fa"), "alignment file")),
            !c.removeSequences);
  // Asked in both directions, because the answer must not depend on which run came first. In
  // SequencesGone the second take has failed, and what it left behind must not pass for a repeat.
  EXPECT_EQ(second.sameAs(first), c.repeats);
  EXPECT_EQ(first.sameAs(second), c.repeats);
}

// What counts is the content, not the act of writing: WrittenBackUnchanged still repeats.
// SameRowsOtherBytes has the same residues and gaps in lower case and does not, since files are
// compared by their bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunInputsTest,
    ::testing::Values(RepeatCase{"Untouched", nullptr, nullptr, false, true},
                      RepeatCase{"WrittenBackUnchanged", nullptr, ">a\nACGT\n>b\nAC-T\n", false, true},
                      RepeatCase{"AlignmentRefined", nullptr, ">a\nACGT\n>b\nA-CT\n", false, false},
                      RepeatCase{"SameRowsOtherBytes", nullptr, ">a\nacgt\n>b\nac-t\n", false, false},
                      RepeatCase{"SequencesChanged", ">a\nACGT\n>b\nACTT\n", nullptr, false, false},
                      RepeatCase{"SequencesGone", nullptr, nullptr, true, false}),
    [](const ::testing::TestParamInfo<RepeatCase>& param) { return std::string(param.param.title); });

// Records in hand have no bytes: the same records repeat, other records do not.
TEST(RunInputsTest, RecordsInHandRepeatOnTheSameRecords) {
  const InputSource sequences(fastaInputOf("<sequences>", {{"a", "ACGT"}, {"b", "ACT"}}, Gaps::AsWritten));
  const auto start = fastaInputOf("<start>", {{"a", "ACGT"}, {"b", "AC-T"}}, Gaps::DotsAsDashes);
  // Differs from start in case and in a dot for a dash, "ac.t" against "AC-T", and still has to
  // count as the same, unlike a file with such changes.
  const auto sameStart = fastaInputOf("<start>", {{"a", "ACGT"}, {"b", "ac.t"}}, Gaps::DotsAsDashes);
  const auto otherStart = fastaInputOf("<start>", {{"a", "ACGT"}, {"b", "A-CT"}}, Gaps::DotsAsDashes);
  RunInputs first;
  ASSERT_TRUE(first.take(sequences, *start));
  RunInputs again;
  ASSERT_TRUE(again.take(sequences, *sameStart));
  EXPECT_TRUE(again.sameAs(first));
  RunInputs refined;
  ASSERT_TRUE(refined.take(sequences, *otherStart));
  EXPECT_FALSE(refined.sameAs(first));
  // A file's bytes are never the records in hand.
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">a\nACGT\n>b\nACT\n");
  RunInputs fromFile;
  // The start is the same object as in the first run and the sequences have the same letters, so
  // the source of the sequences, file or records, is all that differs.
  ASSERT_TRUE(fromFile.take(dir.file("seqs.fa"), *start));
  EXPECT_FALSE(fromFile.sameAs(first));
}

// Comparing two empty states would naturally give true; an object that has taken nothing must not
// repeat anything, itself included.
TEST(RunInputsTest, NothingTakenRepeatsNothing) {
  const RunInputs none;
  EXPECT_FALSE(none.sameAs(none));
}

// A start that takes a fine-tuning pass, so that every kind of step line shows.
const char* const kRoughSequences =
    ">s1\nCGCTAACAAT\n>s2\nCGCCAAAGGAC\n>s3\nACCTAAGGAT\n>s4\nACGTAAGGAT\n>s5\nCCTCTAAAGGAT\n";
const char* const kRoughStart =
    ">s1\nCGCTAACAA--T--\n>s2\nCGCCAAAGGAC---\n>s3\nACCT----AAGGAT\n>s4\nACGT-AAGGAT---\n>s5\nC-CTCTAAAGGAT-\n";

// The second run would read what the first read, so it is not run again: it prints
// what a real run on those files prints (here a run of its own, in a process of its
// own), and the loop ends after it, leaving the first run's file.
TEST(VerboseRepeatTest, SecondRunPrintsWhatARealOneWould) {
  test::TempDir replayed;
  test::TempDir real;
  // Both directories get the same file names, so any name the program prints is the same in both
  // outputs.
  for (const test::TempDir* dir : {&replayed, &real}) {
    test::writeFile(dir->file("seqs.fa"), kRoughSequences);
    test::writeFile(dir->file("aln.fa"), kRoughStart);
  }
  // Ends with a bare -t, so the number added to each copy becomes its argument.
  const std::vector<std::string> arguments = {"-v", "-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa", "-t"};
  std::vector<std::string> threeRuns = arguments;
  threeRuns.push_back("3");
  std::vector<std::string> oneRun = arguments;
  oneRun.push_back("1");
  const test::ProgramResult loop = test::runPelorin(threeRuns, replayed.path(), 1);
  const test::ProgramResult single = test::runPelorin(oneRun, real.path(), 1);
  ASSERT_EQ(loop.exitStatus, 0) << loop.standardError;
  ASSERT_EQ(single.exitStatus, 0) << single.standardError;
  // Guards the premise: if other sequences or another start no longer led to fine-tuning, the
  // comparison below would pass without covering those lines.
  ASSERT_NE(single.standardOutput.find("Fine-tuning the Profile"), std::string::npos);

  const std::string firstBanner = "\n\t\t         ITERATION: 1\n\t\t         ============\n";
  const std::string secondBanner = "\n\t\t         ITERATION: 2\n\t\t         ============\n";
  const std::string run = test::maskExecutionTime(single.standardOutput);
  ASSERT_EQ(run.substr(0, firstBanner.size()), firstBanner);
  // The expected text is the single run, then the second banner, then the single run again without
  // its own first banner. As the whole output is compared, a third banner would fail, though three
  // iterations were asked for. Execution times vary between runs and are masked on both sides.
  EXPECT_EQ(test::maskExecutionTime(loop.standardOutput), run + secondBanner + run.substr(firstBanner.size()));
  // The loop's messages equal those of one run, so a replayed iteration must not print them a
  // second time.
  EXPECT_EQ(loop.standardError, single.standardError);
  EXPECT_EQ(test::readFile(replayed.file("out.fa")), test::readFile(real.file("out.fa")));
}

}  // namespace
}  // namespace pelorine
