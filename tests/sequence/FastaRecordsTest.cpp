/*
 * Drives FastaRecordScanner over texts held in memory. Repeated calls of next yield the records in
 * order until it returns false, and sawHeader then tells whether a header line occurred at all.
 * Each text is scanned under the three Trim settings, and a separate test covers the reading of
 * '.' as a gap and the count of the text before the first header.
 */
#include "sequence/FastaRecords.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pelorine {
namespace {

// A copy of one scanned record, with the comparison that EXPECT_EQ needs for vectors of them.
struct Found {
  std::string name;
  std::string text;
  bool operator==(const Found& other) const { return name == other.name && text == other.text; }
};

// Shows name and text in quotes, so that white space at their ends is visible in a failure.
void PrintTo(const Found& found, std::ostream* out) { *out << "{\"" << found.name << "\", \"" << found.text << "\"}"; }

// One text with the records expected from it under each Trim setting; sawHeader is compared once,
// after the scan without trimming.
struct ScanCase {
  const char* label;
  std::string content;
  bool sawHeader;
  // The records with nothing trimmed, with names trimmed, with names and texts trimmed.
  std::vector<Found> verbatim;
  std::vector<Found> namesTrimmed;
  std::vector<Found> allTrimmed;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.label; }

std::vector<Found> scan(const std::string& content, Trim trim, bool& sawHeader) {
  std::istringstream in(content);
  FastaRecordScanner scanner(in, trim);
  std::vector<Found> found;
  // The same record is passed to every call, so next has to replace both fields: after "AC" in
  // record a, an empty record b must come out with "".
  FastaRecord record;
  while (scanner.next(record)) found.push_back({record.name, record.text});
  // Asked after the loop, when the whole text has been read, since a header may follow other text.
  sawHeader = scanner.sawHeader();
  EXPECT_FALSE(scanner.next(record)) << "a scanner that has ended stays ended";
  return found;
}

class FastaRecordScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FastaRecordScannerTest, FindsTheRecordsEveryReaderFinds) {
  const ScanCase& c = GetParam();
  bool sawHeader = false;
  EXPECT_EQ(scan(c.content, Trim::Nothing, sawHeader), c.verbatim);
  EXPECT_EQ(sawHeader, c.sawHeader);
  EXPECT_EQ(scan(c.content, Trim::Names, sawHeader), c.namesTrimmed);
  EXPECT_EQ(scan(c.content, Trim::NamesAndTexts, sawHeader), c.allTrimmed);
}

// A text without any header, even an empty one, still yields one record with an empty name, which
// is why sawHeader is needed to tell it from a real record. Trimming works on the ends alone: the
// name " \tn m\t " becomes "n m" with its inner space, and the text "  ACGT\t" becomes "ACGT" only
// when texts are trimmed too.
INSTANTIATE_TEST_SUITE_P(
    Texts, FastaRecordScannerTest,
    ::testing::Values(
        ScanCase{"Empty", "", false, {{"", ""}}, {{"", ""}}, {{"", ""}}},
        ScanCase{"OnlyBlankLines", "\n \n\r\n \r\n", false, {{"", ""}}, {{"", ""}}, {{"", ""}}},
        ScanCase{"TextWithoutHeader", "acgt\nGG", false, {{"", "ACGTGG"}}, {{"", "ACGTGG"}}, {{"", "ACGTGG"}}},
        ScanCase{"LastLineWithoutLineFeed", ">a\nAC\n>b\nGT", true, {{"a", "AC"}, {"b", "GT"}},
                 {{"a", "AC"}, {"b", "GT"}}, {{"a", "AC"}, {"b", "GT"}}},
        ScanCase{"HeaderAtTheEndGivesAnEmptyRecord", ">a\nAC\n>b\n", true, {{"a", "AC"}, {"b", ""}},
                 {{"a", "AC"}, {"b", ""}}, {{"a", "AC"}, {"b", ""}}},
        ScanCase{"SemicolonOpensARecordToo", ">a\n;b\nacgt\n", true, {{"a", ""}, {"b", "ACGT"}},
                 {{"a", ""}, {"b", "ACGT"}}, {{"a", ""}, {"b", "ACGT"}}},
        ScanCase{"TextBeforeTheFirstHeaderOpensTheFirstRecord", "ac\n\n>s\ngt\n>t\nA\n", true,
                 {{"s", "ACGT"}, {"t", "A"}}, {{"s", "ACGT"}, {"t", "A"}}, {{"s", "ACGT"}, {"t", "A"}}},
        ScanCase{"CarriageReturnsGoWherever", ">s\r1\r\nA\rC\r\n\r\n \r\nGT\r", true, {{"s1", "ACGT"}},
                 {{"s1", "ACGT"}}, {{"s1", "ACGT"}}},
        ScanCase{"OneSpaceSkippedTwoSpacesAndATabKept", ">s\nAC\n \n  \n\t\nGT\n", true, {{"s", "AC  \tGT"}},
                 {{"s", "AC  \tGT"}}, {{"s", "AC  \tGT"}}},
        ScanCase{"WhiteSpaceAroundNamesAndTexts", "> \tn m\t \n  ac\ngt\t\n>\n \t\n", true,
                 {{" \tn m\t ", "  ACGT\t"}, {"", " \t"}}, {{"n m", "  ACGT\t"}, {"", " \t"}},
                 {{"n m", "ACGT"}, {"", ""}}},
        ScanCase{"MarkerAfterTheFirstCharacterStaysInTheName", ">>x;y\nA-c.g\n", true, {{">x;y", "A-C.G"}},
                 {{">x;y", "A-C.G"}}, {{">x;y", "A-C.G"}}},
        ScanCase{"OnlyLowerCaseAsciiLettersAreRaised", ">MiXed\n\xe9z-\n", true, {{"MiXed", "\xe9Z-"}},
                 {{"MiXed", "\xe9Z-"}}, {{"MiXed", "\xe9Z-"}}}));

// The starting alignment's readers read '.' as a gap; the count of the text before
// the first header line lets a message place a fault there.
TEST(FastaRecordScannerTest, DotsAsDashesAndTheTextBeforeTheFirstHeader) {
  // The text "x." ahead of the header becomes "X-" and is joined with "A-C-G" in the first record.
  // The count of 2 covers those two characters and not the line feeds.
  std::istringstream in("x.\n\n>s\nA-c.g\n>t\n..\n");
  FastaRecordScanner scanner(in, Trim::Nothing, Gaps::DotsAsDashes);
  FastaRecord record;
  ASSERT_TRUE(scanner.next(record));
  EXPECT_EQ(record.text, "X-A-C-G");
  EXPECT_EQ(scanner.textBeforeFirstHeader(), 2u);
  ASSERT_TRUE(scanner.next(record));
  EXPECT_EQ(record.text, "--");
  std::istringstream plain(">s\nA.C\n");
  // Without further arguments the scanner keeps '.' as it stands.
  FastaRecordScanner asWritten(plain);
  ASSERT_TRUE(asWritten.next(record));
  EXPECT_EQ(record.text, "A.C");
  EXPECT_EQ(asWritten.textBeforeFirstHeader(), 0u);
}

}  // namespace
}  // namespace pelorine
