/*
 * Checks the exact text of the profile dumps, from a single column's codes, letters, weights and
 * supporters up to the whole-profile table, report and comparison. Profiles are built by hand:
 * makeColumn fills the sites of a column, makeProfile strings columns together, and sampleProfile
 * gives the mixed example that many tests share. The small list texts are checked first, and the
 * larger dumps repeat the same lists inside their own layout, so a change to the list format shows
 * up in several tests at once. Each call to sampleProfile returns a new profile, which lets a test
 * alter its copy freely.
 */
#include "diagnostics/ProfileDumps.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

namespace pelorine {
namespace {

// A residue code is an index into this string: 0 is A, 3 is T and 4 is the star. Codes below 0 or
// above 4 have no letter.
const std::string kDna = "ACGT*";

// A Site per (code, supporters) pair; the weight is the number of supporters, as
// every writer of a profile keeps it.
Column makeColumn(std::initializer_list<std::pair<int, std::initializer_list<int>>> sites) {
  Column column;
  for (const auto& [code, supporters] : sites) {
    // The site is filled completely before the next siteFor call, since adding a site may move the
    // ones already in the column.
    Site& site = column.siteFor(code);
    for (int sequence : supporters) site.supporters[sequence] = 1;
    // Taken from the size once all supporters are in, so a sequence listed twice for one code
    // would count once.
    site.weight = static_cast<int>(site.supporters.size());
  }
  return column;
}

// Columns are copied because the elements of an initializer list are const and cannot be moved
// from.
Profile makeProfile(std::initializer_list<Column> columns) {
  Profile profile;
  for (const Column& column : columns) profile.columns.push_back(column);
  return profile;
}

// Column 0: A in twelve sequences and T in one; column 1: all gaps; column 2: a
// residue the alphabet lacks (-1) next to C.
Profile sampleProfile() {
  return makeProfile({makeColumn({{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {3, {12}}}), Column(),
                      makeColumn({{-1, {2}}, {1, {0, 1}}})});
}

// The items of a column share one order in all the lists, so the 12 stands under code 0 and the 1
// under code 3. A single list has no line end; the two-line texts end both of their lines.
TEST(ProfileDumps, ListsAreRightAlignedInFiveAndJoined) {
  const Profile profile = sampleProfile();
  EXPECT_EQ(codesText(profile, 0), "    0 |     3");
  EXPECT_EQ(weightsText(profile, 0), "   12 |     1");
  EXPECT_EQ(lettersText(profile, 0, kDna), "    A |     T");
  EXPECT_EQ(codesAndWeightsText(profile, 0), "    0 |     3\n   12 |     1\n");
  EXPECT_EQ(columnText(profile, 0, kDna), "    A |     T\n   12 |     1\n");
}

// The two-line texts keep their two line ends even with nothing to list, so an all-gap column
// still takes up both lines.
TEST(ProfileDumps, EmptyColumnGivesEmptyLists) {
  Profile profile = sampleProfile();
  EXPECT_EQ(codesText(profile, 1), "");
  EXPECT_EQ(lettersText(profile, 1, kDna), "");
  EXPECT_EQ(weightsText(profile, 1), "");
  EXPECT_EQ(sitesText(profile, 1), "");
  EXPECT_EQ(codesAndWeightsText(profile, 1), "\n\n");
  EXPECT_EQ(columnText(profile, 1, kDna), "\n\n");
}

// The question mark and the code are padded together as one item: ?-1 is three characters and gets
// two blanks in front. Code 4 is the last one with a letter, so it shows the star, while 7 lies
// past the end of the alphabet.
TEST(ProfileDumps, CodeWithoutLetterIsShownByItsCode) {
  Profile profile = sampleProfile();
  EXPECT_EQ(lettersText(profile, 2, kDna), "  ?-1 |     C");
  EXPECT_EQ(codesText(profile, 2), "   -1 |     1");
  profile.columns[1] = makeColumn({{4, {0}}, {7, {1}}});
  EXPECT_EQ(lettersText(profile, 1, kDna), "    * |    ?7");
}

// 123456 is one character wider than the field, so the field grows and no digit is lost.
TEST(ProfileDumps, WideItemIsWrittenWhole) {
  Profile profile = makeProfile({makeColumn({{2, {7, 123456}}})});
  EXPECT_EQ(supportersText(profile, 0, 2), "    7 | 123456");
}

// Asking for code 2, which column 0 lacks, must not create an empty site for it. The checks
// afterwards prove it: the residue is still absent and the weight is still 12 + 1 = 13.
TEST(ProfileDumps, SupportersOfAMissingCodeAreEmptyAndLeaveTheColumnAsItIs) {
  const Profile profile = sampleProfile();
  EXPECT_EQ(supportersText(profile, 0, 3), "   12");
  EXPECT_EQ(supportersText(profile, 0, 2), "");
  EXPECT_FALSE(profile.hasResidue(0, 2));
  EXPECT_EQ(profile.columnWeight(0), 13);
}

// The first line has no indent because the report puts it after a tab and "Supporters: ". The
// later lines start with a tab and twelve blanks, the length of that label, so the patterns line
// up there.
TEST(ProfileDumps, SitesTextHasOneLinePerSite) {
  Profile profile = sampleProfile();
  EXPECT_EQ(sitesText(profile, 0),
            "Pattern: 0 -Supported By Seqs:    0 |     1 |     2 |     3 |     4 |     5 |     6 |     7 |     8 | "
            "    9 |    10 |    11\n"
            "\t            Pattern: 3 -Supported By Seqs:   12\n");
  EXPECT_EQ(sitesText(profile, 2),
            "Pattern: -1 -Supported By Seqs:    2\n"
            "\t            Pattern: 1 -Supported By Seqs:    0 |     1\n");
}

// A tab follows each column on both lines, the empty one included, so the all-gap column 1 appears
// as two tabs in a row and the later columns keep their place.
TEST(ProfileDumps, TableHasLettersOverWeightsWithoutFinalLineEnd) {
  const Profile profile = sampleProfile();
  EXPECT_EQ(profileTable(profile, kDna), "    A |     T\t\t  ?-1 |     C\t\n   12 |     1\t\t    1 |     2\t");
  EXPECT_EQ(profileTable(Profile(), kDna), "\n");
}

// A blank line closes each column's block, and an all-gap column keeps its labels with nothing
// after them.
TEST(ProfileDumps, ReportShowsEveryColumnWithItsSupporters) {
  Profile profile = makeProfile({makeColumn({{0, {0, 1}}, {2, {2}}}), Column()});
  EXPECT_EQ(profileReport(profile, kDna),
            "In Profile position [    0]\n"
            "\t  Patterns:     A |     G\n"
            "\t   Weights:     2 |     1\n"
            "\tSupporters: Pattern: 0 -Supported By Seqs:    0 |     1\n"
            "\t            Pattern: 2 -Supported By Seqs:    2\n"
            "\n"
            "In Profile position [    1]\n"
            "\t  Patterns: \n"
            "\t   Weights: \n"
            "\tSupporters: \n"
            "\n");
  Profile empty;
  EXPECT_EQ(profileReport(empty, kDna), "\n");
}

// The first three columns are equal in both profiles, yet nothing is said about columns: a length
// difference settles the result. The sizes follow the order of the arguments, hence the second
// call with the two swapped.
TEST(ProfileDumps, ProfilesOfDifferentLengthReportOnlyTheSizes) {
  const Profile three = makeProfile({makeColumn({{0, {0}}}), makeColumn({{1, {0}}}), makeColumn({{2, {0}}})});
  Profile five = three;
  five.columns.push_back(makeColumn({{3, {0}}}));
  five.columns.push_back(Column());
  EXPECT_EQ(compareProfiles(three, five, kDna), "PROFILES DIFFER IN LENGTH: PROFILE 1 SIZE [3] PROFILE 2 SIZE [5\n");
  EXPECT_EQ(compareProfiles(five, three, kDna), "PROFILES DIFFER IN LENGTH: PROFILE 1 SIZE [5] PROFILE 2 SIZE [3\n");
}

// The second argument is a separate copy, so equality has to come from the contents and not from
// the address. Two empty profiles count as equal.
TEST(ProfileDumps, EqualProfilesAreIdentical) {
  const Profile profile = sampleProfile();
  EXPECT_EQ(compareProfiles(profile, Profile(profile), kDna), "The Profiles are IDENTICAL!\n");
  EXPECT_EQ(compareProfiles(Profile(), Profile(), kDna), "The Profiles are IDENTICAL!\n");
}

// Moving sequence 1 from G to C changes column 1 from weights 1 and 1 to a single weight of 2.
// Columns 0 and 2 are the same in both profiles and must not appear.
TEST(ProfileDumps, DifferingColumnIsReportedWithBothTexts) {
  const Profile first = makeProfile({makeColumn({{0, {0, 1}}}), makeColumn({{1, {0}}, {2, {1}}}), Column()});
  Profile second = first;
  second.columns[1] = makeColumn({{1, {0, 1}}});
  EXPECT_EQ(compareProfiles(first, second, kDna),
            "PROFILES DIFFER AT POSITION [    1]\n"
            "PROFILE 1:\n"
            "    C |     G\n"
            "    1 |     1\n"
            "\tSupporters: Pattern: 1 -Supported By Seqs:    0\n"
            "\t            Pattern: 2 -Supported By Seqs:    1\n"
            "PROFILE 2:\n"
            "    C\n"
            "    2\n"
            "\tSupporters: Pattern: 1 -Supported By Seqs:    0 |     1\n");
}

// Each way two columns of the same position can differ is found on its own.
TEST(ProfileDumps, EveryKindOfColumnDifferenceIsFound) {
  const Profile base = makeProfile({makeColumn({{0, {0}}, {1, {1, 2}}}), makeColumn({{3, {0, 1, 2}}})});
  struct Case {
    const char* what;
    Column changed;  // replaces column 0
  };
  // Raises the weight of code 1 to 5 while its supporters stay sequences 1 and 2. makeColumn
  // cannot produce this mismatch, and it is needed here so that nothing but the weight differs.
  Column weightOnly = base.columns[0];
  weightOnly.sites[1].weight = 5;
  const Case cases[] = {
      {"a code more", makeColumn({{0, {0}}, {1, {1, 2}}, {2, {3}}})},
      {"another code", makeColumn({{0, {0}}, {2, {1, 2}}})},
      {"another supporter", makeColumn({{0, {0}}, {1, {1, 3}}})},
      {"another weight", weightOnly},
      {"all gaps", Column()},
  };
  // Column 1 stays equal throughout, so the report must start with position 0 and never mention
  // position 1.
  for (const Case& c : cases) {
    Profile other = base;
    other.columns[0] = c.changed;
    const std::string text = compareProfiles(base, other, kDna);
    EXPECT_EQ(text.rfind("PROFILES DIFFER AT POSITION [    0]\nPROFILE 1:\n", 0), 0u) << c.what << "\n" << text;
    EXPECT_EQ(text.find("POSITION [    1]"), std::string::npos) << c.what;
  }
}

TEST(ProfileDumps, StreamOutputIsNotImplemented) {
  std::ostringstream out;
  out << "x" << sampleProfile() << "y";
  EXPECT_EQ(out.str(), "x\nNot Implemented\ny");
}

}  // namespace
}  // namespace pelorine
