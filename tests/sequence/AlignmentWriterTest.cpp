/*
 * Checks that formatAlignment writes a '>' line with the name and one line with the aligned row,
 * and that readAlignmentFile gets the same records back from that text. The helper aligned builds
 * the records from gapped rows. The table compares the exact text, while the round trips go
 * through a file in a temporary directory.
 */
#include "sequence/AlignmentWriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

// Derives the residues from the row by leaving out the gaps: "AC-G" gives the residues ACG beside
// the aligned text AC-G.
FSequence aligned(const std::string& name, const std::string& row) {
  std::string residues;
  for (char c : row) {
    if (c != kGap) residues += c;
  }
  FSequence record(name, residues, dnaAlphabet);
  // The constructor leaves the aligned text empty, so the row has to be set separately.
  record.alignedText = row;
  return record;
}

struct WriteCase {
  const char* label;
  std::vector<FSequence> records;
  std::string text;
};

// GoogleTest finds this overload by the argument's type and shows the label where it would
// otherwise dump the bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.label; }

class AlignmentWriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(AlignmentWriterTest, WritesHeaderAndRowPerRecord) {
  EXPECT_EQ(formatAlignment(GetParam().records), GetParam().text);
}

// An empty name or row still takes its line, so the record s without a row becomes ">s\n\n".
INSTANTIATE_TEST_SUITE_P(
    Lists, AlignmentWriterTest,
    ::testing::Values(WriteCase{"TwoRecords", {aligned("s1", "AC-G"), aligned("s2", "A-TG")}, ">s1\nAC-G\n>s2\nA-TG\n"},
                      WriteCase{"EmptyList", {}, ""},
                      WriteCase{"EmptyRow", {aligned("s", "")}, ">s\n\n"},
                      WriteCase{"EmptyName", {aligned("", "AC")}, ">\nAC\n"},
                      WriteCase{"NameWithDescription", {aligned(" s1 first\tsample", "A")}, "> s1 first\tsample\nA\n"},
                      WriteCase{"LongRowUnwrapped", {aligned("s", std::string(500, 'A'))},
                                ">s\n" + std::string(500, 'A') + "\n"}));

TEST(AlignmentWriterRoundTripTest, ReadsBackAsWritten) {
  const std::vector<FSequence> written = {aligned("s1 first sample", "AC-GTN"), aligned("", "--ACG-"),
                                          aligned("s3", "T-T-T-")};
  test::TempDir dir;
  test::writeFile(dir.file("out.fa"), formatAlignment(written));
  std::vector<FSequence> read;
  std::string alphabet;
  readAlignmentFile(dir.file("out.fa"), read, alphabet);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(read[i].alignedText, written[i].alignedText);
    EXPECT_EQ(read[i].residues, written[i].residues);
  }
}

TEST(AlignmentWriterRoundTripTest, EmptyRowComesBackEmpty) {
  test::TempDir dir;
  // The empty row is written as a blank line, which the reader skips; the header of b then closes
  // record a without text.
  test::writeFile(dir.file("out.fa"), formatAlignment({aligned("a", ""), aligned("b", "AC")}));
  std::vector<FSequence> read;
  std::string alphabet;
  readAlignmentFile(dir.file("out.fa"), read, alphabet);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].alignedText, "");
  EXPECT_EQ(read[1].alignedText, "AC");
}

}  // namespace
}  // namespace pelorine
