#include "config/AlignmentMetrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "config/FatalCapture.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using testing::TempDir;
using testing::writeFile;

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
        MetricsCase{"LaterRowLongerComparedOverFirst", ">a\nAC\n>b\nACGT\n", (100 + 200.0 / 3 + 100) / 3.0}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(AlignmentMetricsTest, AcTAgainstAgTIs6944) {
  EXPECT_NEAR(measure(">a\nAC-T\n>b\nAG-T\n"), 69.44, 0.005);
}

TEST(AlignmentMetricsTest, UnmeasurableAlignmentsGiveNaN) {
  EXPECT_TRUE(std::isnan(measure(">only\nACGT\n")));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({})));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({"", ""})));
  EXPECT_TRUE(std::isnan(meanPairwiseIdentity({"----", "ACGT"})));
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

  writeFile(path, ">a\nAC-T\n>b\nAC-TG\n>c b\nAC-\n");
  EXPECT_FATAL(AlignmentMetrics{path},
               "Error: starting alignment file " + path +
                   ", record 3 (c b) has a row of 3 characters, shorter than the 5 of record 2 (b); the rows of an "
                   "alignment must have equal length.\n",
               Stream::Err);
}

}  // namespace
}  // namespace pelorine
