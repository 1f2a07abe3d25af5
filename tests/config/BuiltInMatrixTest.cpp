/*
 * Checks the entries of the built-in nucleotide and protein scoring matrices by value. An unscaled
 * score s must come out as (s + bonus) x (1 + coefficient), and the protein matrix multiplies s by
 * 20 before the bonus is added. Nucleotide entries run as labelled cases with their own bonus and
 * coefficient, while separate tests cover the star row and column and a coefficient of -1.
 */
#include "config/BuiltInMatrix.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace pelorine {
namespace {

// Row and column numbers of the nucleotide matrix; Star is the last of its five codes.
constexpr int A = 0, C = 1, G = 2, T = 3, Star = 4;

struct EntryCase {
  const char* label;
  double bonusFactor;
  double coefficient;
  int a;
  int b;
  double expected;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.label; }

class BuiltInMatrixEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(BuiltInMatrixEntryTest, HoldsScaledHoxd70PlusBonus) {
  const EntryCase& c = GetParam();
  const WeightMatrix matrix = builtInMatrix(c.bonusFactor, c.coefficient);
  EXPECT_NEAR(matrix[c.a][c.b], c.expected, 1e-9);
  // Symmetry is compared exactly, while the value above gets a tolerance because 1.05 has no exact
  // binary form.
  EXPECT_EQ(matrix[c.a][c.b], matrix[c.b][c.a]);
}

// The unscaled scores are 91 for A,A, 100 for C,C and G,G, -114 for A,C and G,T, -125 for C,G and
// -123 for A,T. DefaultsAA is thus (91 + 375) x 1.05 = 489.3.
INSTANTIATE_TEST_SUITE_P(
    Entries, BuiltInMatrixEntryTest,
    ::testing::Values(EntryCase{"DefaultsAA", 375, 0.05, A, A, 489.3},
                      EntryCase{"DefaultsCC", 375, 0.05, C, C, 498.75},
                      EntryCase{"DefaultsAC", 375, 0.05, A, C, 274.05},
                      EntryCase{"DefaultsCG", 375, 0.05, C, G, 262.5},
                      EntryCase{"DefaultsAT", 375, 0.05, A, T, 264.6},
                      EntryCase{"CoefficientZeroGG", 375, 0, G, G, 475},
                      EntryCase{"CoefficientZeroGT", 375, 0, G, T, 261},
                      EntryCase{"CoefficientZeroNoBonusAT", 0, 0, A, T, -123}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The star entries get no bonus either: with 375 added they would be nonzero for three of these
// four coefficients.
TEST(BuiltInMatrixTest, IsFiveByFiveWithZeroStarRowAndColumn) {
  for (double coefficient : {0.05, 0.0, -1.0, 7.5}) {
    SCOPED_TRACE(coefficient);
    const WeightMatrix matrix = builtInMatrix(375, coefficient);
    ASSERT_EQ(matrix.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      ASSERT_EQ(matrix[k].size(), 5u);
      EXPECT_EQ(matrix[Star][k], 0.0);
      EXPECT_EQ(matrix[k][Star], 0.0);
    }
  }
}

TEST(BuiltInMatrixTest, CoefficientMinusOneZeroesEveryEntry) {
  // An entry becomes -x + x, which is exactly 0 in floating point, so no tolerance is needed.
  const WeightMatrix matrix = builtInMatrix(268.7, -1);
  for (const auto& row : matrix) {
    for (double entry : row) EXPECT_EQ(entry, 0.0);
  }
}

// Codes of the protein alphabet ARNDCQEGHILKMFPSTWYVBZX*.
constexpr int kAla = 0, kTrp = 17, kTyr = 18, kAsx = 20, kUnknown = 22, kStop = 23;

TEST(BuiltInProteinMatrixTest, ScoresEveryCodeAsBlosum62TimesTwentyPlusBonus) {
  const WeightMatrix matrix = builtInProteinMatrix(150, 0.05);
  ASSERT_EQ(matrix.size(), 24u);
  for (const auto& row : matrix) ASSERT_EQ(row.size(), 24u);
  // (20 s + 150) x 1.05, computed as x c + x.
  const struct {
    int a, b;
    double expected;
  } entries[] = {{kAla, kAla, 241.5}, {kTrp, kTrp, 388.5}, {kTrp, kTyr, 199.5}, {kAla, kTrp, 94.5},
                 {kAsx, kAsx, 241.5}, {kUnknown, kAla, 157.5}, {kStop, kStop, 178.5}, {kStop, kAla, 73.5}};
  for (const auto& e : entries) {
    EXPECT_NEAR(matrix[e.a][e.b], e.expected, 1e-9) << e.a << " " << e.b;
    EXPECT_EQ(matrix[e.a][e.b], matrix[e.b][e.a]);
  }
  EXPECT_EQ(scorableCodes(matrix), 24u);
}

}  // namespace
}  // namespace pelorine
