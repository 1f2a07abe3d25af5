/*
 * Pins how sequences turn into profiles: one column per residue, holding one site of weight 1
 * whose sole supporter is the number of the sequence. The single builder takes that number from
 * its caller, the list builder from the position in the input list. Both results are compared as
 * the strings that profileText makes.
 */
#include "profile/SequenceProfile.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileText.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

using test::profileText;
using Columns = std::vector<std::string>;

TEST(SequenceProfileTest, OneColumnPerResidueEvenForRepeatsAndUnknownCodes) {
  Profile profile;
  // Codes are positions in ACGT*, so G gives 2 and A gives 0; '-' and X have no code and still get
  // a column, under -1.
  buildSequenceProfile(profile, FSequence("s", "GAG-X", dnaAlphabet), 7);
  EXPECT_EQ(profileText(profile), (Columns{"2:1{7}", "0:1{7}", "2:1{7}", "-1:1{7}", "-1:1{7}"}));
}

TEST(SequenceProfileTest, EmptySequenceGivesNoColumns) {
  Profile profile;
  buildSequenceProfile(profile, FSequence("s", "", dnaAlphabet), 0);
  EXPECT_TRUE(profile.columns.empty());
}

TEST(SequenceProfileTest, ListEntryKBelongsToSequenceK) {
  const std::vector<FSequence> sequences = {FSequence("a", "AC", dnaAlphabet), FSequence("b", "GG", dnaAlphabet),
                                            FSequence("c", "T", dnaAlphabet)};
  std::vector<Profile> profiles;
  buildSequenceProfiles(profiles, sequences);
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profileText(profiles[0]), (Columns{"0:1{0}", "1:1{0}"}));
  EXPECT_EQ(profileText(profiles[1]), (Columns{"2:1{1}", "2:1{1}"}));
  EXPECT_EQ(profileText(profiles[2]), (Columns{"3:1{2}"}));
}

TEST(SequenceProfileTest, ListIsAppendedToNotCleared) {
  Profile existing;
  existing.columns.emplace_back();
  // The column already present has no sites and renders as "". New profiles land behind it, yet
  // their supporters count from 0, the place in the input.
  std::vector<Profile> profiles = {existing};
  buildSequenceProfiles(profiles, {FSequence("a", "G", dnaAlphabet), FSequence("b", "A", dnaAlphabet)});
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profileText(profiles[0]), Columns{""});
  EXPECT_EQ(profileText(profiles[1]), Columns{"2:1{0}"});
  EXPECT_EQ(profileText(profiles[2]), Columns{"0:1{1}"});
}

}  // namespace
}  // namespace pelorine
