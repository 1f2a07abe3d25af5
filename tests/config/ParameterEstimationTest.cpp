/*
 * Checks how the gap penalties and the bonus factor follow from m, a mean identity in percent. The
 * first tests call estimateParameters with a chosen m and pass its bonus factor and coefficient on
 * to builtInMatrix. The fixture tests build a PelorineInitializer from files instead, so m comes
 * from measuring the starting alignment. Two of the failure tests rely on the order of that work:
 * they name a sequence file that was never written and still expect the message about the
 * alignment.
 */
#include "config/ParameterEstimation.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/BuiltInMatrix.hpp"
#include "config/FatalCapture.hpp"
#include "config/PelorineInitializer.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

// The cases fill this by position, so reordering the fields would silently pair the listed numbers
// with other penalties.
struct EstimateCase {
  double m;
  double bonusFactor, HGOP, HGEP, VGOP, VGEP;
};

// gtest finds this through argument-dependent lookup when it prints a failing parameter; without
// it the struct would appear as raw bytes.
void PrintTo(const EstimateCase& c, std::ostream* out) { *out << "m=" << c.m; }

class ParameterEstimationTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(ParameterEstimationTest, FollowsTheLinearFormulas) {
  const EstimateCase& c = GetParam();
  const EstimatedParameters p = estimateParameters(c.m);
  EXPECT_NEAR(p.bonusFactor, c.bonusFactor, 1e-9);
  EXPECT_NEAR(p.penalties.HGOP, c.HGOP, 1e-9);
  EXPECT_NEAR(p.penalties.HGEP, c.HGEP, 1e-9);
  EXPECT_NEAR(p.penalties.VGOP, c.VGOP, 1e-9);
  EXPECT_NEAR(p.penalties.VGEP, c.VGEP, 1e-9);
  // The terminal penalties and the coefficient do not depend on m, so they are compared exactly,
  // without a tolerance.
  EXPECT_EQ(p.penalties.TGOP, 0);
  EXPECT_EQ(p.penalties.TGEP, 0);
  EXPECT_EQ(p.coefficient, 0.224);
}

// Three points fix each line: from m = 0 to 50 the bonus factor rises by 16.7, which is 0.334 per
// percent, and it rises by the same again up to 100. The name generator casts m to int because a
// test name may hold no decimal point; two cases with the same whole part would therefore clash.
INSTANTIATE_TEST_SUITE_P(Identities, ParameterEstimationTest,
                         ::testing::Values(EstimateCase{0, 317.206, -435.566, -217.305, -301.969, -139.698},
                                           EstimateCase{50, 333.906, -435.466, -216.005, -296.969, -146.698},
                                           EstimateCase{100, 350.606, -435.366, -214.705, -291.969, -153.698}),
                         [](const auto& testCase) { return "m" + std::to_string(static_cast<int>(testCase.param.m)); });

// One multiplication, then one addition, each rounded: m = 69.277777777777771 is
// one where a fused multiply-add would round HGEP and VGOP differently
// (-215.5037777777778 and -295.04122222222219).
TEST(ParameterEstimationTest, RoundsEachStepOnItsOwn) {
  const EstimatedParameters p = estimateParameters(69.277777777777771);
  // EXPECT_EQ on doubles is exact. The two roundings of HGEP differ by about 3e-14, which the 1e-9
  // tolerance used above would let pass.
  EXPECT_EQ(p.bonusFactor, 340.34477777777778);
  EXPECT_EQ(p.penalties.HGOP, -435.4274444444444);
  EXPECT_EQ(p.penalties.HGEP, -215.50377777777777);
  EXPECT_EQ(p.penalties.VGOP, -295.04122222222225);
  EXPECT_EQ(p.penalties.VGEP, -149.3968888888889);
}

// An entry is (base + bonus factor) * (1 + coefficient). For A against A at m = 0 that is (91 +
// 317.206) * 1.224 = 499.644144, and for entry [1][1] at m = 50 it is (100 + 333.906) * 1.224 =
// 531.100944. The tolerance matches the four decimals written here.
TEST(ParameterEstimationTest, EstimatedMatrixEntries) {
  const EstimatedParameters zero = estimateParameters(0);
  const WeightMatrix atZero = builtInMatrix(zero.bonusFactor, zero.coefficient);
  EXPECT_NEAR(atZero[0][0], 499.6441, 5e-5);
  EXPECT_NEAR(atZero[0][1], 248.7241, 5e-5);
  const EstimatedParameters fifty = estimateParameters(50);
  const WeightMatrix atFifty = builtInMatrix(fifty.bonusFactor, fifty.coefficient);
  EXPECT_NEAR(atFifty[0][0], 520.0849, 5e-5);
  EXPECT_NEAR(atFifty[1][1], 531.1009, 5e-5);
}

class EstimatingConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir.file("in.fa"), ">a\nACT\n>b\nAGT\n");
    writeFile(dir.file("aln.fa"), ">a\nAC-T\n>b\nAG-T\n");
  }

  // The input name is resolved inside the test directory, but the alignment name is passed on as
  // it stands, so that a test can give "None" or an empty name. Callers that mean a real file must
  // wrap it in dir.file themselves.
  PelorineInitializer build(const std::string& alignment, const std::string& input = "in.fa") {
    return PelorineInitializer(dir.file(input), dir.file("out.fa"), alignment, true);
  }

  TempDir dir;
};

// AC-T against AG-T: identities 2/3, 2/3 and 3/4, so m = (200/3 + 200/3 + 75) / 3
// = 625/9 = 69.444...; the formulas and the built-in matrix worked out by hand from
// there, (91 + bonus factor) * 1.224 for A against A.
TEST_F(EstimatingConfigurationTest, EstimatesFromTheStartingAlignment) {
  const PelorineInitializer config = build(dir.file("aln.fa"));
  EXPECT_NEAR(config.bonusFactor, 340.4004444444, 1e-9);  // 0.334 m + 317.206
  EXPECT_NEAR(config.scoring.penalties.HGOP, -435.4271111111, 1e-9);        // 0.002 m - 435.566
  EXPECT_NEAR(config.scoring.penalties.HGEP, -215.4994444444, 1e-9);        // 0.026 m - 217.305
  EXPECT_NEAR(config.scoring.penalties.VGOP, -295.0245555556, 1e-9);        // 0.1 m - 301.969
  EXPECT_NEAR(config.scoring.penalties.VGEP, -149.4202222222, 1e-9);        // -0.14 m - 139.698
  EXPECT_EQ(config.scoring.penalties.TGOP, 0);
  EXPECT_EQ(config.scoring.penalties.TGEP, 0);
  EXPECT_EQ(config.coefficient, 0.224);
  EXPECT_NEAR(config.scoring.motifMatrix()[0][0], 528.034144, 1e-9);
  EXPECT_NEAR(config.scoring.motifMatrix()[0][1], 277.114144, 1e-9);  // (-114 + bonus factor) * 1.224
  // This entry stays exactly 0: with the bonus factor added it would be about 340.4 * 1.224 =
  // 416.65.
  EXPECT_EQ(config.scoring.motifMatrix()[4][4], 0);
  EXPECT_EQ(config.scoring.aligningMatrix(), config.scoring.motifMatrix());
  // ASSERT rather than EXPECT, because the next check indexes the second aligner and must not run
  // if it is absent.
  ASSERT_EQ(config.aligners.size(), 2u);
  // Both sequences have three residues, weight 1: the aligners take the penalties as they are.
  EXPECT_EQ(config.aligners[1].penalties.HGOP, config.scoring.penalties.HGOP);
}

TEST_F(EstimatingConfigurationTest, NoStartingAlignmentEndsOnStandardOutput) {
  writeFile(dir.file("None"), ">a\nAC-T\n>b\nAG-T\n");
  for (const std::string name : {"None", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FATAL(build(name), "No starting alignment is defined and thus Pelorine will now terminate!\n", Stream::Out);
  }
}

// The starting alignment is measured before the input sequences are read.
TEST_F(EstimatingConfigurationTest, MeasuresBeforeReadingSequences) {
  EXPECT_FATAL(build(dir.file("missing-aln.fa"), "missing.fa"),
               " Unable to open file: " + dir.file("missing-aln.fa") + " for reading.", Stream::Err);
}

// One unmeasurable record refuses the whole estimate: in the last case records 1 and 2 could still
// be compared, yet record 3 ends the run. Records are counted from 1, and a lone record gets its
// own wording because there is no pair at all.
TEST_F(EstimatingConfigurationTest, RefusesAnAlignmentThatCannotBeMeasuredNamingTheRecord) {
  const std::string whyNoEstimate =
      ", so its identity with the other records cannot be measured, and the penalties are estimated from the mean "
      "identity over all pairs of records; give that record its residues or remove it from both files (or set the "
      "penalties with -q -w -e -r -f -c)";
  const struct {
    const char* content;
    std::string because;
  } cases[] = {
      {">only\nACT\n", "record 1 (only) is its only record; estimation needs at least two aligned sequences, each "
                        "with residues"},
      {">a\n>b\n", "record 1 (a) has an empty row" + whyNoEstimate},
      {">a\n----\n>b\nACGT\n", "record 1 (a) has only gaps" + whyNoEstimate},
      {">a\nAC-T\n>b\nA--T\n>c\n----\n", "record 3 (c) has only gaps" + whyNoEstimate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile(dir.file("bad.fa"), c.content);
    EXPECT_FATAL(build(dir.file("bad.fa"), "missing.fa"),
                 "Error: the parameters cannot be estimated from starting alignment file " + dir.file("bad.fa") + ": " +
                     c.because + ".\n",
                 Stream::Err);
  }
}

}  // namespace
}  // namespace pelorine
