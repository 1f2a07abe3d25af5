#include "identity/IdentityCounts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/AlignmentMetrics.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

bool sameBits(double a, double b) {
  std::uint64_t x;
  std::uint64_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Rows of seeded random alignments: bases, gaps in runs, ambiguity letters, rows
// copied from an earlier one (pairs that tie), and later rows
// longer or shorter than the first, around the kernels' word and chunk widths.
// Rows of gaps or empty ones leave the measure without a value, so they come only
// when asked for.
std::vector<std::string> randomRows(std::mt19937& random, int count, int length, bool unmeasurable) {
  static const char kLetters[] = "ACGTACGTACGTNRY*-- ";
  std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kLetters) - 2);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::string> rows;
  for (int k = 0; k < count; ++k) {
    const int roll = percent(random);
    if (k > 0 && roll < 10) {
      rows.push_back(rows[static_cast<std::size_t>(random() % static_cast<unsigned>(k))]);
      continue;
    }
    int rowLength = length;
    if (k > 0 && roll < 25) rowLength = std::max(unmeasurable ? 0 : 1, length + static_cast<int>(random() % 70) - 35);
    std::string row;
    for (int j = 0; j < rowLength; ++j) {
      if (percent(random) < 8) {
        row.append(std::min(rowLength - j, 1 + static_cast<int>(random() % 12)), '-');
        j = static_cast<int>(row.size()) - 1;
      } else {
        row.push_back(kLetters[letter(random)]);
      }
    }
    if (!unmeasurable && row.find_first_not_of('-') == std::string::npos) row[0] = 'A';
    if (unmeasurable && roll >= 97) row.assign(static_cast<std::size_t>(rowLength), '-');
    if (unmeasurable && roll == 96) row.clear();
    rows.push_back(row);
  }
  return rows;
}

// Bit for bit the readable measure's result, NaN included, for either kernel and
// every team size, with a ring that wraps often and work small enough to share out.
TEST(IdentityCountsTest, FastMeasureIsTheReadableOneToTheBit) {
  std::mt19937 random(20261225);
  std::vector<IdentityKernel> kernels{IdentityKernel::Words};
  if (processorRunsAvx2Counts()) kernels.push_back(IdentityKernel::Avx2);
  // Short rows among many pairs take the terms from tables, the others divide.
  const int shapes[][2] = {{2, 1},    {2, 8},   {3, 31},   {5, 32},   {7, 33},  {40, 7},
                           {300, 20}, {60, 64}, {33, 130}, {150, 73}, {9, 1000}};
  int finite = 0;
  for (const auto& shape : shapes) {
    for (int repeat = 0; repeat < 4; ++repeat) {
      const std::vector<std::string> rows = randomRows(random, shape[0], shape[1], repeat == 0);
      const double expected = meanPairwiseIdentity(rows);
      if (std::isfinite(expected)) ++finite;
      for (IdentityKernel kernel : kernels) {
        for (int threads : {1, 2, 3, 4, 8}) {
          const IdentitySharing sharing{kernel, 1 + repeat * 17, 1, 16};
          const double fast = fastMeanPairwiseIdentity(rows, threads, sharing);
          EXPECT_TRUE(sameBits(fast, expected))
              << shape[0] << " x " << shape[1] << " (repeat " << repeat << "), " << threads << " threads, kernel "
              << static_cast<int>(kernel) << ": " << fast << " against " << expected;
        }
      }
    }
  }
  EXPECT_GT(finite, 30);
}

TEST(IdentityCountsTest, CountsOverTheFirstRowOfEachPair) {
  const std::vector<std::vector<std::string>> cases = {
      {"AC-T", "AG-T"}, {"AC", "ACGT"}, {"AC-T", "AC"}, {"A", "A--", "A"}, {"", "AC"}, {"ACGT", "ACGT"}, {"-", "-"}};
  for (const auto& rows : cases) {
    EXPECT_TRUE(sameBits(fastMeanPairwiseIdentity(rows, 1), meanPairwiseIdentity(rows))) << rows[0];
  }
  // No pair at all: 0/0, as the readable measure gives.
  EXPECT_TRUE(std::isnan(fastMeanPairwiseIdentity({"ACGT"}, 1)));
  EXPECT_TRUE(std::isnan(fastMeanPairwiseIdentity({}, 1)));
}

// A file is counted once per distinct text: the same bytes written again (a new
// time stamp) give the kept measure, other bytes are counted, and an earlier text
// that comes back is known still.
TEST(IdentityCountsTest, EachTextOfTheAlignmentIsCountedOnce) {
  test::TempDir dir;
  const std::string path = dir.file("aln.fa");
  const std::string first = ">a\nAC-TTG\n>b\nAG-TTG\n>c\nACGTTA\n";
  const std::string second = ">a\nAC-TTG\n>b\nAG-TTG\n>c\nACGTTG\n";
  test::writeFile(path, first);
  AlignmentMeasures measures;
  const MeasuresInUse measuring(measures);
  const std::size_t before = measures.textsCounted();
  const double firstMeasure = AlignmentMetrics(path).meanIdentity;
  EXPECT_EQ(measures.textsCounted(), before + 1);
  test::writeFile(path, first);
  EXPECT_TRUE(sameBits(AlignmentMetrics(path).meanIdentity, firstMeasure));
  EXPECT_EQ(measures.textsCounted(), before + 1);
  test::writeFile(path, second);
  const double secondMeasure = AlignmentMetrics(path).meanIdentity;
  EXPECT_EQ(measures.textsCounted(), before + 2);
  EXPECT_NE(secondMeasure, firstMeasure);
  test::writeFile(path, first);
  EXPECT_TRUE(sameBits(AlignmentMetrics(path).meanIdentity, firstMeasure));
  EXPECT_EQ(measures.textsCounted(), before + 2);
  // Another name with the same bytes is the same text.
  test::writeFile(dir.file("copy.fa"), second);
  EXPECT_TRUE(sameBits(AlignmentMetrics(dir.file("copy.fa")).meanIdentity, secondMeasure));
  EXPECT_EQ(measures.textsCounted(), before + 2);
}

}  // namespace
}  // namespace pelorine
