#include "app/Iteration.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

std::vector<FSequence> records(const std::vector<std::string>& alignedTexts, const std::string& name = "s") {
  std::vector<FSequence> list;
  for (const std::string& text : alignedTexts) {
    list.emplace_back(name, "", dnaAlphabet);
    list.back().alignedText = text;
  }
  return list;
}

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

TEST(SameAlignmentTest, NamesPlayNoPart) {
  EXPECT_TRUE(sameAlignment(records({"ACGT"}, "first"), records({"ACGT"}, "second")));
}

// What happens to the files between the first run's reading and the second's.
struct RepeatCase {
  const char* title;
  const char* sequencesBetween;  // nullptr: left as it is; "" with removeSequences: removed
  const char* alignmentBetween;
  bool removeSequences;
  bool repeats;
};

class RunInputsTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RunInputsTest, SecondRunRepeatsTheFirstOnlyOnTheSameBytes) {
  const RepeatCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">a\nACGT\n>b\nACT\n");
  test::writeFile(dir.file("aln.fa"), ">a\nACGT\n>b\nAC-T\n");
  RunInputs first;
  ASSERT_TRUE(first.take(dir.file("seqs.fa"), dir.file("aln.fa")));
  if (c.sequencesBetween != nullptr) test::writeFile(dir.file("seqs.fa"), c.sequencesBetween);
  if (c.alignmentBetween != nullptr) test::writeFile(dir.file("aln.fa"), c.alignmentBetween);
  if (c.removeSequences) std::filesystem::remove(dir.file("seqs.fa"));
  RunInputs second;
  EXPECT_EQ(second.take(dir.file("seqs.fa"), dir.file("aln.fa")), !c.removeSequences);
  EXPECT_EQ(second.sameAs(first), c.repeats);
  EXPECT_EQ(first.sameAs(second), c.repeats);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunInputsTest,
    ::testing::Values(RepeatCase{"Untouched", nullptr, nullptr, false, true},
                      RepeatCase{"WrittenBackUnchanged", nullptr, ">a\nACGT\n>b\nAC-T\n", false, true},
                      RepeatCase{"AlignmentRefined", nullptr, ">a\nACGT\n>b\nA-CT\n", false, false},
                      RepeatCase{"SameRowsOtherBytes", nullptr, ">a\nacgt\n>b\nac-t\n", false, false},
                      RepeatCase{"SequencesChanged", ">a\nACGT\n>b\nACTT\n", nullptr, false, false},
                      RepeatCase{"SequencesGone", nullptr, nullptr, true, false}),
    [](const ::testing::TestParamInfo<RepeatCase>& param) { return std::string(param.param.title); });

TEST(RunInputsTest, NothingTakenRepeatsNothing) {
  const RunInputs none;
  EXPECT_FALSE(none.sameAs(none));
}

}  // namespace
}  // namespace pelorine
