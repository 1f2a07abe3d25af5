#include "sequence/StartingAlignment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

// The alignment a run takes from the text it has just written is the one a reading
// of the file would give: same records, same header flag, same bytes.
TEST(StartingAlignmentTest, WrittenTextGivesWhatReadingTheFileGives) {
  const std::vector<std::string> texts = {
      ">a\nAC-T\n>b\nAG-T\n",
      ">a  \n ac..t \r\n\n>b\nAG\n-T\n",  // blanks, carriage returns, '.' gaps, lines joined
      "AC-T\nAG-T\n",                     // no header line
      "",
      ">only\n",
  };
  test::TempDir dir;
  for (const std::string& text : texts) {
    test::writeFile(dir.file("aln.fa"), text);
    const auto read = readStartingAlignment(dir.file("aln.fa"), "alignment file");
    const auto written = startingAlignmentWritten(dir.file("aln.fa"), std::make_shared<const std::string>(text));
    ASSERT_TRUE(read->opened()) << text;
    EXPECT_TRUE(written->opened()) << text;
    EXPECT_EQ(written->file, read->file);
    EXPECT_EQ(*written->text, *read->text) << text;
    EXPECT_EQ(written->hasHeader, read->hasHeader) << text;
    ASSERT_EQ(written->records.size(), read->records.size()) << text;
    for (std::size_t k = 0; k < read->records.size(); ++k) {
      EXPECT_EQ(written->records[k].name, read->records[k].name) << text;
      EXPECT_EQ(written->records[k].text, read->records[k].text) << text;
    }
  }
  const auto missing = readStartingAlignment(dir.file("missing.fa"), "alignment file");
  EXPECT_FALSE(missing->opened());
  EXPECT_TRUE(missing->records.empty());
}

}  // namespace
}  // namespace pelorine
