/*
 * Checks both outcomes of alignToProfile: it returns false and writes the sequence as one gapped
 * row, or returns true and leaves the text alone because a residue has no column to go in. The
 * table cases build the main profile from alignment rows and the other from a single sequence. The
 * remaining tests cover the choice of letters, repeatability and the error for a code without a
 * letter.
 */
#include "align/reference/ReferenceAlignment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

using test::profileFromRows;
using test::sequenceProfile;
using test::simpleAligner;

struct AlignCase {
  const char* name;
  std::vector<std::string> rows;  // the main profile's alignment
  std::string residues;
  bool needsInsertion;
  std::string expectedText;  // "previous" stays when an insertion is needed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AlignCase.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class ProfileAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(ProfileAlignment, WritesTextOrAsksForInsertion) {
  const AlignCase& c = GetParam();
  const Profile P = profileFromRows(c.rows);
  const Profile before = P;
  // The non-empty start value shows whether the text was replaced or left alone.
  std::string text = "previous";
  EXPECT_EQ(alignToProfile(simpleAligner(), P, sequenceProfile(c.residues, 0), text, dnaAlphabet),
            c.needsInsertion);
  EXPECT_EQ(text, c.expectedText);
  // Has to be an ASSERT: the loop below indexes before.columns by the size of P.
  ASSERT_EQ(P.columns.size(), before.columns.size());
  for (std::size_t i = 0; i < P.columns.size(); ++i) {
    EXPECT_EQ(P.columns[i].sites.size(), before.columns[i].sites.size()) << "column " << i;
  }
}

// Length alone does not decide: AACCAGGT has eight residues for eight columns, but its second run
// of A falls between CC and GG, as in AACC-GGTT over AACCAGG-T, so an insertion is needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileAlignment,
    ::testing::Values(AlignCase{"Identical", {"ACGT", "ACGT"}, "ACGT", false, "ACGT"},
                      AlignCase{"ShorterIsPaddedBothEnds", {"ACGTA", "ACGTA"}, "CGT", false, "-CGT-"},
                      AlignCase{"GapInsideTheProfile", {"AC-GT", "ACTGT"}, "ACGT", false, "AC-GT"},
                      AlignCase{"LongerThanTheProfile", {"AC", "AC"}, "ACG", true, "previous"},
                      AlignCase{"ResidueBeforeTheFirstColumn", {"CGTA", "CGTA"}, "TCGT", true, "previous"},
                      AlignCase{"ResidueBetweenColumns", {"AACCGGTT"}, "AACCAGGT", true, "previous"}),
    [](const ::testing::TestParamInfo<AlignCase>& alignCase) { return std::string(alignCase.param.name); });

TEST(ProfileAlignmentText, WritesTheAlphabetsOwnLetters) {
  const Profile P = profileFromRows({"ACGU"}, rnaAlphabet);
  std::string text;
  ASSERT_FALSE(alignToProfile(simpleAligner(), P, sequenceProfile("ACGU", 0, rnaAlphabet), text, rnaAlphabet));
  EXPECT_EQ(text, "ACGU");
  // Same codes, another alphabet: the letters follow the alphabet, not the input.
  ASSERT_FALSE(alignToProfile(simpleAligner(), P, sequenceProfile("ACGU", 0, rnaAlphabet), text, dnaAlphabet));
  EXPECT_EQ(text, "ACGT");
}

TEST(ProfileAlignmentText, SameInputsGiveTheSameText) {
  const Profile P = profileFromRows({"ACG-TTA", "ACGATTA"});
  const Profile Q = sequenceProfile("CGTA", 0);
  std::string first;
  // Starts out different from first, so leftover content would show up as a difference.
  std::string second = "x";
  ASSERT_FALSE(alignToProfile(simpleAligner(), P, Q, first, dnaAlphabet));
  ASSERT_FALSE(alignToProfile(simpleAligner(), P, Q, second, dnaAlphabet));
  EXPECT_EQ(first, second);
  // One character per column: four residues and three gaps over seven columns.
  EXPECT_EQ(first.size(), P.columns.size());
}

TEST(ProfileAlignmentText, CodeWithoutLetterIsAnError) {
  // A 6 x 6 matrix scores code 5, but "ACGT*" has no letter for it.
  const FNW aligner(GapPenalties{-3, -1, -3, -1, -5, -1}, test::simpleMatrix(10, -5, 6), test::simpleMatrix(10, -5, 6));
  Profile Q = sequenceProfile("A", 0);
  Q.columns[0].sites.clear();
  Q.columns[0].siteFor(5).weight = 1;
  // Copied after the change, so both profiles hold code 5 alone.
  Profile P = Q;
  std::string text = "previous";
  EXPECT_THROW(alignToProfile(aligner, P, Q, text, dnaAlphabet), FatalError);
  EXPECT_EQ(text, "previous");
}

}  // namespace
}  // namespace pelorine
