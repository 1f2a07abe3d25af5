#include "align/FNW.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"

namespace pelorine {
namespace {

using test::profileFromRows;
using test::sequenceProfile;
using test::simpleAligner;
using test::simpleMatrix;

struct Fill {
  Fill(const FNW& aligner, const Profile& P, const Profile& Q)
      : tables(P.columns.size() + 1, Q.columns.size() + 1),
        end(aligner.fillScoreMatrices(P, Q, tables.M, tables.V, tables.H, tables.DM, tables.DV, tables.DH,
                                      aligner.motifMatrix())) {}
  FillTables tables;
  double end;
};

// Main "AC" against "AC", match 10, mismatch -5, terminal -5/-1, gaps -3/-1.
// Cell [1][1] is the single worked cell: r = 1, s = 10, the vertical opening
// (-5 - 3) - 10 = -18 loses to the extension -5 - 1 = -6.
TEST(FNWFill, SmallGridMatchesHandComputation) {
  const Fill fill(simpleAligner(), profileFromRows({"AC"}), sequenceProfile("AC", 0));
  const ScoreTable M = {{0, -5, -6},  //
                        {-5, 10, -10},
                        {-6, -10, 20}};
  const ScoreTable V = {{0, -5, -6},  //
                        {-5, -6, -4},
                        {-6, 12, -5}};
  const ScoreTable H = {{0, -5, -6},  //
                        {-5, -6, 12},
                        {-6, -4, -5}};
  const DirectionTable DM = {{0, 3, 3},  //
                             {2, 1, 1},
                             {2, 1, 1}};
  const DirectionTable DV = {{0, 3, 3},  //
                             {2, 2, 1},
                             {2, 1, 2}};
  const DirectionTable DH = {{0, 3, 3},  //
                             {2, 3, 1},
                             {2, 1, 3}};
  EXPECT_EQ(fill.tables.M, M);
  EXPECT_EQ(fill.tables.V, V);
  EXPECT_EQ(fill.tables.H, H);
  EXPECT_EQ(fill.tables.DM, DM);
  EXPECT_EQ(fill.tables.DV, DV);
  EXPECT_EQ(fill.tables.DH, DH);
  EXPECT_EQ(fill.end, 1.0);
}

TEST(FNWFill, WorkedCell) {
  const FNW aligner(GapPenalties{-3, -1, -3, -1, -5, -1}, simpleMatrix(10, 0), simpleMatrix(10, 0));
  const Fill fill(aligner, profileFromRows({"A"}), sequenceProfile("A", 0));
  EXPECT_EQ(fill.tables.V[1][1], -6.0);
  EXPECT_EQ(fill.tables.DV[1][1], kVerticalGap);
  EXPECT_EQ(fill.tables.H[1][1], -6.0);
  EXPECT_EQ(fill.tables.DH[1][1], kHorizontalGap);
  EXPECT_EQ(fill.tables.M[1][1], 10.0);
  EXPECT_EQ(fill.tables.DM[1][1], kMatch);
  EXPECT_EQ(fill.end, 1.0);
}

struct BoundaryCase {
  double TGOP;
  double TGEP;
  std::size_t distance;
  double expected;
};

class FNWBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(FNWBoundary, TerminalGapsGrowFromTheCorner) {
  const BoundaryCase c = GetParam();
  const FNW aligner(GapPenalties{-3, -1, -3, -1, c.TGOP, c.TGEP}, simpleMatrix(10, -5), simpleMatrix(10, -5));
  const Fill fill(aligner, profileFromRows({"ACGT"}), sequenceProfile("GATTC", 0));
  const FillTables& t = fill.tables;
  for (const ScoreTable* table : {&t.M, &t.V, &t.H}) {
    EXPECT_EQ((*table)[c.distance][0], c.expected);
    EXPECT_EQ((*table)[0][c.distance], c.expected);
    EXPECT_EQ((*table)[0][0], 0.0);
  }
  for (const DirectionTable* table : {&t.DM, &t.DV, &t.DH}) {
    EXPECT_EQ((*table)[0][0], 0u);
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ((*table)[i][0], kVerticalGap) << "row " << i;
    for (std::size_t j = 1; j <= 5; ++j) EXPECT_EQ((*table)[0][j], kHorizontalGap) << "entry " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FNWBoundary,
                         ::testing::Values(BoundaryCase{-5, -1, 1, -5}, BoundaryCase{-5, -1, 3, -7},
                                           BoundaryCase{-5, -1, 4, -8}, BoundaryCase{0, 0, 4, 0}));

// An empty main column has s = 0 and r = NaN: both openings are NaN, so its row
// only extends gaps, while its match state still takes the best predecessor.
TEST(FNWFill, EmptyMainColumnOnlyExtendsGaps) {
  const Profile P = profileFromRows({"A-C"});
  ASSERT_TRUE(std::isnan(P.maxWeightRatio(1)));
  const Fill fill(simpleAligner(), P, sequenceProfile("AGC", 0));
  const FillTables& t = fill.tables;
  for (std::size_t j = 1; j <= 3; ++j) {
    EXPECT_EQ(t.DV[2][j], kVerticalGap) << "entry " << j;
    EXPECT_EQ(t.DH[2][j], kHorizontalGap) << "entry " << j;
    EXPECT_EQ(t.V[2][j], t.V[1][j] - 1) << "entry " << j;
    EXPECT_EQ(t.H[2][j], t.H[2][j - 1] - 1) << "entry " << j;
    const double best = std::max({t.M[1][j - 1], t.V[1][j - 1], t.H[1][j - 1]});
    EXPECT_EQ(t.M[2][j], best) << "entry " << j;
  }
}

struct TieCase {
  const char* name;
  FNW aligner;
  std::size_t i;
  std::size_t j;
  std::uint64_t DM;
  std::uint64_t DV;
  std::uint64_t DH;
};

void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

class FNWTies : public ::testing::TestWithParam<TieCase> {};

TEST_P(FNWTies, TiesGoToMatchThenVerticalAndOpen) {
  const TieCase& c = GetParam();
  const Fill fill(c.aligner, profileFromRows({"AA"}), sequenceProfile("AA", 0));
  EXPECT_EQ(fill.tables.DM[c.i][c.j], c.DM);
  EXPECT_EQ(fill.tables.DV[c.i][c.j], c.DV);
  EXPECT_EQ(fill.tables.DH[c.i][c.j], c.DH);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FNWTies,
    ::testing::Values(
        // M, V and H all 0 at [0][0].
        TieCase{"AllPredecessorsEqual", simpleAligner(), 1, 1, kMatch, kVerticalGap, kHorizontalGap},
        // At [1][1] V = H = 97 and M = -100, so [2][2] ties vertical with horizontal.
        TieCase{"VerticalEqualsHorizontalAboveMatch",
                FNW(GapPenalties{-3, -1, -3, -1, 0, 0}, simpleMatrix(-100, 0), simpleMatrix(-100, 0)), 2, 2,
                kVerticalGap, kVerticalGap, kHorizontalGap},
        // s = 0 and opening equals extending at [1][1].
        TieCase{"OpenEqualsExtend", FNW(GapPenalties{-2, -2, -2, -2, -5, -1}, simpleMatrix(0, 0), simpleMatrix(0, 0)),
                1, 1, kMatch, kMatch, kMatch}),
    [](const ::testing::TestParamInfo<TieCase>& tieCase) { return std::string(tieCase.param.name); });

// Weights multiply as integers before the matrix entry: 3 x 1 x 2.5 + 1 x 1 x 1,
// and the vertical opening is lowered by r x s with r = 3/4.
TEST(FNWFill, PairScoreSumsWeightProducts) {
  WeightMatrix S = simpleMatrix(2.5, 0);
  S[0][1] = 1.0;  // an A of the second profile against a C of the main one
  const FNW aligner(GapPenalties{-3, -100, -3, -100, 0, 0}, S, S);
  const Fill fill(aligner, profileFromRows({"A", "A", "A", "C"}), sequenceProfile("A", 0));
  EXPECT_EQ(fill.tables.M[1][1], 8.5);
  EXPECT_EQ(fill.tables.V[1][1], -3 - 0.75 * 8.5);
  EXPECT_EQ(fill.tables.DV[1][1], kMatch);
}

TEST(FNWFill, NaNScoresEndInTheHorizontalState) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FNW aligner(GapPenalties{-3, -1, -3, -1, -5, -1}, simpleMatrix(nan, nan), simpleMatrix(nan, nan));
  const Fill fill(aligner, profileFromRows({"AC"}), sequenceProfile("AC", 0));
  EXPECT_EQ(fill.end, 3.0);
  EXPECT_EQ(fill.tables.DM[2][2], kHorizontalGap);
  EXPECT_EQ(fill.tables.DH[2][2], kHorizontalGap);
}

// A fill may score a code only where every row has its column and the code has its
// row: a short row or a missing row narrows what the matrix scores.
TEST(Scoring, ScorableCodesAreThoseEveryRowAndColumnHas) {
  EXPECT_EQ(scorableCodes(simpleMatrix(1, 0)), 5u);
  WeightMatrix shortRow = simpleMatrix(1, 0);
  shortRow[2].resize(3);
  EXPECT_EQ(scorableCodes(shortRow), 3u);
  EXPECT_EQ(scorableCodes(simpleMatrix(1, 0, 6)), 6u);
  WeightMatrix fewRows = simpleMatrix(1, 0);
  fewRows.pop_back();
  EXPECT_EQ(scorableCodes(fewRows), 4u);
  EXPECT_EQ(scorableCodes(WeightMatrix{}), 0u);
  EXPECT_TRUE(isScorable(0, 1));
  EXPECT_FALSE(isScorable(1, 1));
  EXPECT_FALSE(isScorable(-1, 5));
}

}  // namespace
}  // namespace pelorine
