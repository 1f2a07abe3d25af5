#include "config/AlignmentMetrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "config/FatalCapture.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

double measure(const std::string& content) {
  TempDir dir;
  writeFile(dir.file("aln.fa"), content);
  return AlignmentMetrics(dir.file("aln.fa")).meanIdentity;
}

struct MetricsCase {
  const char* label;
  std::string content;
  double expected;
};

void PrintTo(const MetricsCase& c, std::ostream* out) { *out << c.label; }

class AlignmentMetricsTest : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(AlignmentMetricsTest, MeasuresMeanPairwiseIdentity) {
  const MetricsCase& c = GetParam();
  EXPECT_NEAR(measure(c.content), c.expected, 1e-9);
}

// AC-T against AG-T: 2 of 3 residues (shorter and mean length) and 3 of 4 columns.
constexpr double kAcTAgainstAgT = (200.0 / 3 + 200.0 / 3 + 75.0) / 3.0;

INSTANTIATE_TEST_SUITE_P(
    Files, AlignmentMetricsTest,
    ::testing::Values(
        MetricsCase{"TwoRows", ">a\nAC-T\n>b\nAG-T\n", kAcTAgainstAgT},
        MetricsCase{"IdenticalRows", ">a\nACGT\n>b\nACGT\n>c\nACGT\n", 100},
        MetricsCase{"LowerCase", ">a\nac-t\n>b\nAg-t\n", kAcTAgainstAgT},
        MetricsCase{"WindowsLineEnds", ">a\r\nAC\r\n-T\r\n>b\r\nAG-T\r\n", kAcTAgainstAgT},
        MetricsCase{"EndWhiteSpaceTrimmed", ">a\n  AC-T\t\n \n>b\n\tAG-T \n", kAcTAgainstAgT},
        MetricsCase{"InnerSpaceIsCompared", ">a\nAC T\n>b\nAG T\n", 75},
        MetricsCase{"TextBeforeFirstHeaderOpensFirstRow", "AC\n>a\n-T\n;b\nAG-T\n", kAcTAgainstAgT},
        MetricsCase{"PairsAveraged", ">a\nAAAA\n>b\nAAAA\n>c\nCCCC\n", 100.0 / 3},
        MetricsCase{"LaterRowLongerComparedOverFirst", ">a\nAC\n>b\nACGT\n", (100 + 200.0 / 3 + 100) / 3.0},
        // Only the first row sets the minimum length. ACGT against AG: where AG has
        // ended it counts as gaps (1 identical of 2 and of 3 residues, 1 of 4 columns).
        MetricsCase{"LaterRowShorterThanAnEarlierOne", ">a\nAC\n>b\nACGT\n>c\nAG\n",
                    (200.0 / 3 + (200.0 / 3 + 50 + 100.0 / 3) / 3 + 175.0 / 3) / 3.0},
        // A-- against A: the gaps past the end of A agree with its missing positions.
        MetricsCase{"GapsPastTheEndOfAShorterRowAgree", ">a\nA\n>b\nA--\n>c\nA\n", 100}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(AlignmentMetricsTest, AcTAgainstAgTIs6944) {
  EXPECT_NEAR(measure(">a\nAC-T\n>b\nAG-T\n"), 69.44, 0.005);
}

// Exact to the last bit: the three sums over the pairs in order (a ascending, then
// b), each divided by the pair count, added shorter + mean + column, then / 3. Every
// other order tried (one division of the total, per-pair averages, b outermost,
// x * 100 / length, another order of the three) gives 62.182539682539677.
TEST(AlignmentMetricsTest, SumsInTheirOrder) {
  EXPECT_EQ(measure(">a\nT-AT\n>b\n--AT\n>c\nTCAC\n>d\nTCAC\n"), 62.182539682539669);
}

TEST(AlignmentMetricsTest, RowShorterThanTheOneBeforeGapsOutItsEnd) {
  // AC-T against AC: positions 3 and 4 are gaps in AC, so '-' agrees and T does not.
  EXPECT_EQ(meanPairwiseIdentity({"AC-T", "AC"}), (100 + 80 + 75) / 3.0);
}

TEST(AlignmentMetricsTest, UnmeasurableAlignmentsGiveNaN) {
  EXPECT_TRUE(std::isnan(measure(">only\nACGT\n")));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({})));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({"", ""})));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({"----", "ACGT"})));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({"ACGT", ""})));
}

TEST(AlignmentMetricsTest, RefusesWhatItCannotRead) {
  TempDir dir;
  const std::string path = dir.file("aln.fa");
  EXPECT_FATAL(AlignmentMetrics{path}, " Unable to open file: " + path + " for reading.", Stream::Err);
  EXPECT_FATAL(AlignmentMetrics{dir.path()}, " Unable to open file: " + dir.path() + " for reading.", Stream::Err);

  writeFile(path, "ACGT\nACGT\n");
  EXPECT_FATAL(AlignmentMetrics{path},
               "Error: starting alignment file " + path + " holds no FASTA record: no line starts with '>' or ';'.\n",
               Stream::Err);

  // The same refusal, in the same words, as the initial profile's; only a row
  // shorter than the first counts, and white space at a row's ends does not.
  const std::string shortRow = "Error: alignment file " + path + ": record ";
  writeFile(path, ">a\nAC-T\n>b\nAC-TG\n>c b\nAC-T\n>d\nAC-\n");
  EXPECT_FATAL(AlignmentMetrics{path},
               shortRow + "4 (d) is 3 characters long, shorter than the first record (4 characters).\n", Stream::Err);
  writeFile(path, ">a\nACGT \t\n> b\x01 \n ACG\n");
  EXPECT_FATAL(AlignmentMetrics{path},
               shortRow + "2 (b\\x01) is 3 characters long, shorter than the first record (4 characters).\n",
               Stream::Err);
}

struct UnmeasurableCase {
  const char* label;
  std::string content;
  std::string because;
};

void PrintTo(const UnmeasurableCase& c, std::ostream* out) { *out << c.label; }

const std::string kWhyNoEstimate =
    ", so its identity with the other records cannot be measured, and the penalties are estimated from the mean "
    "identity over all pairs of records; give that record its residues or remove it from both files (or set the "
    "penalties with -q -w -e -r -f -c)";

class AlignmentMetricsUnmeasurableTest : public ::testing::TestWithParam<UnmeasurableCase> {};

// The record that leaves the measure without a value, for the estimation's refusal.
TEST_P(AlignmentMetricsUnmeasurableTest, NamesTheRecord) {
  const UnmeasurableCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("aln.fa"), c.content);
  const AlignmentMetrics metrics(dir.file("aln.fa"));
  EXPECT_EQ(metrics.unmeasurableBecause, c.because);
  EXPECT_EQ(std::isfinite(metrics.meanIdentity), c.because.empty());
}

// A record without residues is found as the file is read, so a caller may refuse
// the file before the pairs are counted; counting afterwards changes nothing.
TEST_P(AlignmentMetricsUnmeasurableTest, KnownBeforeThePairsAreCounted) {
  const UnmeasurableCase& c = GetParam();
  TempDir dir;
  writeFile(dir.file("aln.fa"), c.content);
  AlignmentMetrics metrics(dir.file("aln.fa"), AlignmentMetrics::Counting::Later);
  EXPECT_EQ(metrics.unmeasurableBecause, c.because);
  EXPECT_EQ(std::isnan(metrics.meanIdentity), !c.because.empty());
  metrics.count();
  EXPECT_EQ(metrics.unmeasurableBecause, c.because);
  EXPECT_EQ(std::isfinite(metrics.meanIdentity), c.because.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, AlignmentMetricsUnmeasurableTest,
    ::testing::Values(UnmeasurableCase{"Measurable", ">a\nAC-T\n>b\nAG-T\n", ""},
                      UnmeasurableCase{"OneRecord", "> only \nACGT\n", "record 1 (only) is its only record; estimation needs at least two aligned sequences, each with residues"},
                      UnmeasurableCase{"EmptyFirstRow", ">a\n  \n>b\nACGT\n", "record 1 (a) has an empty row" + kWhyNoEstimate},
                      UnmeasurableCase{"LaterRowOfGaps", ">a\nAC-T\n>b\nAG-T\n>c\n----\n",
                                       "record 3 (c) has only gaps" + kWhyNoEstimate}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

}  // namespace
}  // namespace pelorine
