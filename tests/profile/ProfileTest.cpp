/*
 * Pins down how a Profile keeps, for each column, Sites that hold a weight and a set of supporters
 * under a residue code. Most tests build a single column with oneColumn, apply a few operations
 * and compare the text of the result, where "0:3{10}" means code 0, weight 3, supporter 10.
 * Lookups must leave the column as it was, while addSupport and removeSupport may create a Site.
 * Weight and supporters change independently, so a weight is not a count of supporters.
 */
#include "profile/Profile.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileText.hpp"

namespace pelorine {
namespace {

using test::columnText;
using test::profileText;

// A profile of one column holding the given (code, weight) Sites, each supported
// by a sequence numbered after its code.
Profile oneColumn(const std::vector<std::pair<int, int>>& sites) {
  Profile profile;
  profile.columns.emplace_back();
  for (const auto& [code, weight] : sites) {
    // The new column has no Sites, so siteFor has to create the one it returns.
    Site& site = profile.columns[0].siteFor(code);
    site.weight = weight;
    // Code 0 gets supporter 10, code 1 gets 11. Keeping the numbers apart from the codes makes a
    // mix-up of the two visible.
    site.supporters[code + 10] = 1;
  }
  return profile;
}

TEST(ProfileTest, EmptyColumnHasNoWeightAndANaNRatio) {
  Profile profile = oneColumn({});
  EXPECT_EQ(profile.columnWeight(0), 0);
  // 0 / 0 in floating point. NaN is unequal even to itself, so it takes isnan and not a
  // comparison.
  EXPECT_TRUE(std::isnan(profile.maxWeightRatio(0)));
  EXPECT_FALSE(profile.hasResidue(0, 0));
  EXPECT_FALSE(profile.columns[0].columnHasResidue(0));
  EXPECT_EQ(profile.columns[0].findSite(0), nullptr);
  // Comes last to show that none of the lookups above inserted code 0.
  EXPECT_TRUE(profile.columns[0].sites.empty());
}

struct RatioCase {
  std::vector<std::pair<int, int>> sites;
  // The plain sum of the weights, negative ones included.
  int columnWeight;
  double ratio;
};

class MaxWeightRatioTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(MaxWeightRatioTest, LargestWeightOverColumnWeight) {
  Profile profile = oneColumn(GetParam().sites);
  EXPECT_EQ(profile.columnWeight(0), GetParam().columnWeight);
  EXPECT_DOUBLE_EQ(profile.maxWeightRatio(0), GetParam().ratio);
}

// The first case gives 3 / 5 = 0.6. With weights -1 and 3 the column weighs 2 and the ratio is 3 /
// 2 = 1.5, so callers can't rely on an upper limit of 1.
INSTANTIATE_TEST_SUITE_P(Weights, MaxWeightRatioTest,
                         ::testing::Values(RatioCase{{{0, 3}, {1, 1}, {2, 1}}, 5, 0.6},
                                           RatioCase{{{3, 4}}, 4, 1.0},
                                           RatioCase{{{0, 2}, {2, 2}}, 4, 0.5},
                                           // A negative weight never lowers the maximum below 0.
                                           RatioCase{{{0, -1}, {1, 3}}, 2, 1.5},
                                           RatioCase{{{0, -2}}, -2, 0.0}));

TEST(ProfileTest, HasResidueLooksUpWithoutInserting) {
  Profile profile = oneColumn({{1, 2}});
  EXPECT_TRUE(profile.hasResidue(0, 1));
  EXPECT_FALSE(profile.hasResidue(0, 3));
  // The failed lookup of code 3 must not leave an empty Site behind.
  EXPECT_EQ(columnText(profile.columns[0]), "1:2{11}");
}

TEST(ProfileTest, IsSupporterOfAMissingCodeIsFalseAndLeavesTheColumnAsItIs) {
  const Profile profile = oneColumn({{0, 2}});
  EXPECT_FALSE(profile.isSupporter(0, 3, 10));
  EXPECT_FALSE(profile.hasResidue(0, 3));
  EXPECT_EQ(columnText(profile.columns[0]), "0:2{10}");
}

TEST(ProfileTest, IsSupporterLooksUpTheSequence) {
  Profile profile = oneColumn({{0, 1}});
  EXPECT_TRUE(profile.isSupporter(0, 0, 10));
  EXPECT_FALSE(profile.isSupporter(0, 0, 11));
}

TEST(ProfileTest, ResidueFractionDividesBySiteWeightAndIsZeroForAMissingCode) {
  const Profile profile = oneColumn({{0, 3}, {1, 1}});
  // 3 / (3 + 1), the weight of code 0 over that of the whole column.
  EXPECT_DOUBLE_EQ(profile.residueFraction(0, 0), 0.75);
  EXPECT_EQ(profile.residueFraction(0, 2), 0.0);
  EXPECT_EQ(columnText(profile.columns[0]), "0:3{10} 1:1{11}");
}

TEST(ProfileTest, AddSupportTwiceAddsTheDeltaTwiceButOneSupporter) {
  Profile profile = oneColumn({});
  profile.addSupport(0, 2, 1, 5);
  profile.addSupport(0, 2, 1, 5);
  // The weight is 1 + 1, but sequence 5 is listed once. The next call adds 3 for sequence 1,
  // giving weight 5 and two supporters in ascending order.
  EXPECT_EQ(columnText(profile.columns[0]), "2:2{5}");
  profile.addSupport(0, 2, 3, 1);
  EXPECT_EQ(columnText(profile.columns[0]), "2:5{1,5}");
}

TEST(ProfileTest, RemoveSupportSubtractsEvenForANonSupporterAndKeepsTheSite) {
  Profile profile = oneColumn({{0, 1}});
  // Sequence 99 never supported code 0, yet the weight falls from 1 to 0 and supporter 10 stays.
  // Removing 10 then takes the weight to -1. Nothing stops at zero, so a caller must match each
  // removal with an earlier addition.
  profile.removeSupport(0, 0, 1, 99);
  EXPECT_EQ(columnText(profile.columns[0]), "0:0{10}");
  profile.removeSupport(0, 0, 1, 10);
  EXPECT_EQ(columnText(profile.columns[0]), "0:-1{}");
  EXPECT_TRUE(profile.hasResidue(0, 0));
  // Code 4 has no Site yet; the call creates one with weight -2 and no supporters.
  profile.removeSupport(0, 4, 2, 3);
  EXPECT_EQ(columnText(profile.columns[0]), "0:-1{} 4:-2{}");
}

TEST(ProfileTest, UnknownCodeIsAnOrdinaryKeySortingFirst) {
  Profile profile = oneColumn({});
  // Added in the order 2, -1, 0, so the sorted text can't come from the order of insertion.
  profile.addSupport(0, 2, 1, 0);
  profile.addSupport(0, -1, 1, 1);
  profile.addSupport(0, 0, 1, 2);
  EXPECT_EQ(columnText(profile.columns[0]), "-1:1{1} 0:1{2} 2:1{0}");
  EXPECT_TRUE(profile.hasResidue(0, -1));
  EXPECT_TRUE(profile.isSupporter(0, -1, 1));
}

TEST(ProfileTest, OperationsReachOnlyTheirColumn) {
  Profile profile;
  profile.columns.resize(3);
  profile.addSupport(1, 0, 1, 0);
  EXPECT_FALSE(profile.isSupporter(2, 0, 0));
  // Both neighbours of column 1 stay empty, also after the lookup in column 2.
  EXPECT_EQ(profileText(profile), (std::vector<std::string>{"", "0:1{0}", ""}));
}

TEST(ProfileTest, SiteAssignmentReplacesWeightAndSupporters) {
  Site source;
  source.weight = 2;
  source.supporters = {{1, 1}, {2, 1}};
  Site target;
  target.weight = 7;
  target.supporters = {{5, 1}};
  // The old content is replaced, not merged: supporter 5 and weight 7 are gone.
  target = source;
  EXPECT_EQ(target.weight, 2);
  EXPECT_EQ(target.supporters, (std::map<int, int>{{1, 1}, {2, 1}}));
  Site moved;
  moved.supporters = {{0, 1}};
  // The assignment takes from a temporary copy, so source must still have both supporters
  // afterwards.
  moved = Site(source);
  EXPECT_EQ(moved.supporters, (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(source.supporters.size(), 2u);
}

TEST(ProfileTest, CopiesAreDeep) {
  Profile original = oneColumn({{0, 1}});
  Profile copy = original;
  // Changes both a Site and the number of columns of the copy; neither may show in the original.
  copy.addSupport(0, 0, 1, 3);
  copy.columns.emplace_back();
  EXPECT_EQ(profileText(original), (std::vector<std::string>{"0:1{10}"}));
  Profile assigned = oneColumn({{2, 2}});
  // The target already holds code 2, which must not survive the assignment.
  assigned = original;
  EXPECT_EQ(profileText(assigned), (std::vector<std::string>{"0:1{10}"}));
}

#ifndef NDEBUG
TEST(ProfileDeathTest, ColumnOutsideTheProfileIsCaughtInDebugBuilds) {
  // This style runs the test binary anew for each death check instead of only forking, which
  // matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Profile profile = oneColumn({});
  // The profile has one column, so 1 is the first index past its end; -1 below tests the other
  // side. Asserts vanish under NDEBUG, hence the guard around the test.
  EXPECT_DEATH(profile.columnWeight(1), "Assertion");
  EXPECT_DEATH(profile.addSupport(-1, 0, 1, 0), "Assertion");
}
#endif

}  // namespace
}  // namespace pelorine
