/*
 * Folds one further sequence, numbered 7, into a profile built from two rows and compares the
 * outcome column by column as text. fineTuneProfile changes the profile in place; describe then
 * renders its columns in order, so an expected list fixes residue codes, weights, supporters and
 * column order at once. A separate test folds in a sequence whose number already supports the
 * profile and expects no change.
 */
#include "align/reference/ReferenceFineTuning.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"

namespace pelorine {
namespace {

using test::profileFromRows;
using test::sequenceProfile;
using test::simpleAligner;

// A column shown as "code:weight{supporters}" per Site, e.g. "0:3{0,1,7}".
std::string describe(const Column& column) {
  std::string text;
  for (const auto& [code, site] : column.sites) {
    if (!text.empty()) text += ' ';
    text += std::to_string(code) + ":" + std::to_string(site.weight) + "{";
    bool first = true;
    for (const auto& [sequence, flag] : site.supporters) {
      text += (first ? "" : ",") + std::to_string(sequence);
      first = false;
    }
    text += "}";
  }
  return text;
}

std::vector<std::string> describe(const Profile& profile) {
  std::vector<std::string> columns;
  for (const Column& column : profile.columns) columns.push_back(describe(column));
  return columns;
}

struct FineTuneCase {
  const char* name;
  std::vector<std::string> rows;  // main profile, rows 0 and 1
  std::string residues;           // sequence 7
  std::vector<std::string> expected;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FineTuneCase& c, std::ostream* os) { *os << c.name; }

class FineTuning : public ::testing::TestWithParam<FineTuneCase> {};

TEST_P(FineTuning, FoldsTheSequenceIntoTheProfile) {
  const FineTuneCase& c = GetParam();
  Profile P = profileFromRows(c.rows);
  // With rows ACGT and ACCT, folding in AGT lifts A in the first column from weight 2 to 3 and G
  // in the third from 1 to 2. The second column stays at 2, because the sequence has a gap there.
  fineTuneProfile(simpleAligner(), P, sequenceProfile(c.residues, 7), 7);
  EXPECT_EQ(describe(P), c.expected);
}

// Codes: A 0, C 1, G 2, T 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FineTuning,
    ::testing::Values(
        FineTuneCase{"MatchesOnlyAddSupport", {"ACGT", "ACCT"}, "AGT",
                     {"0:3{0,1,7}", "1:2{0,1}", "1:1{1} 2:2{0,7}", "3:3{0,1,7}"}},
        FineTuneCase{"InsertionBetweenColumnsTwoAndThree", {"ACGT", "ACGT"}, "ACGAT",
                     {"0:3{0,1,7}", "1:3{0,1,7}", "2:3{0,1,7}", "0:1{7}", "3:3{0,1,7}"}},
        FineTuneCase{"InsertionAtTheFront", {"ACGT", "ACGT"}, "TACGT",
                     {"3:1{7}", "0:3{0,1,7}", "1:3{0,1,7}", "2:3{0,1,7}", "3:3{0,1,7}"}},
        FineTuneCase{"InsertionAtTheEnd", {"ACGT", "ACGT"}, "ACGTA",
                     {"0:3{0,1,7}", "1:3{0,1,7}", "2:3{0,1,7}", "3:3{0,1,7}", "0:1{7}"}},
        // C and A both stand between G and T; only the first of the two is placed.
        FineTuneCase{"AdjacentPairKeepsTheFirstResidue", {"ACGT", "ACGT"}, "ACGCAT",
                     {"0:3{0,1,7}", "1:3{0,1,7}", "2:3{0,1,7}", "1:1{7}", "3:3{0,1,7}"}},
        FineTuneCase{"MatchAgainstAnEmptyColumnCreatesASite", {"A-T", "A-T"}, "AGT",
                     {"0:3{0,1,7}", "2:1{7}", "3:3{0,1,7}"}}),
    [](const ::testing::TestParamInfo<FineTuneCase>& fineTuneCase) {
      return std::string(fineTuneCase.param.name);
    });

TEST(FineTuningSupport, ASupporterIsNotCountedTwice) {
  Profile P = profileFromRows({"ACGT", "ACGT"});
  const Profile before = P;
  // Number 1 is the second row of the profile, already listed in the columns, so neither weights
  // nor supporter lists may grow.
  fineTuneProfile(simpleAligner(), P, sequenceProfile("ACGT", 1), 1);
  EXPECT_EQ(describe(P), describe(before));
}

}  // namespace
}  // namespace pelorine
