#include "app/RunDriver.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using testing::TempDir;
using testing::readFile;
using testing::writeFile;

struct GapCase {
  const char* title;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

void PrintTo(const GapCase& value, std::ostream* out) { *out << value.title; }

class RemoveGapColumnsTest : public ::testing::TestWithParam<GapCase> {};

TEST_P(RemoveGapColumnsTest, OnlyColumnsOfGapsEverywhereGo) {
  std::vector<FSequence> sequences;
  for (const std::string& text : GetParam().before) {
    sequences.emplace_back("s", "", dnaAlphabet);
    sequences.back().alignedText = text;
  }
  removeGapColumns(sequences);
  std::vector<std::string> after;
  for (const FSequence& sequence : sequences) after.push_back(sequence.alignedText);
  EXPECT_EQ(after, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveGapColumnsTest,
    ::testing::Values(GapCase{"TwoGapColumns", {"A-C-", "G-T-"}, {"AC", "GT"}},
                      GapCase{"GapInAllButOneKept", {"A-C", "G-T", "GAT"}, {"A-C", "G-T", "GAT"}},
                      GapCase{"DotColumnKept", {"A.-C", "G.-T"}, {"A.C", "G.T"}},
                      GapCase{"AdjacentGapColumns", {"--A---C--", "--G---T--"}, {"AC", "GT"}},
                      GapCase{"OnlyGaps", {"---", "---"}, {"", ""}},
                      GapCase{"NoSequences", {}, {}}),
    [](const ::testing::TestParamInfo<GapCase>& param) { return std::string(param.param.title); });

// Rows of unequal length break the caller's promise: a checked build stops there,
// and any other build reads no row past its end and keeps every column that a
// shorter row does not show as a gap.
TEST(RemoveGapColumnsDeathTest, UnequalRowsAreNeverReadPastTheirEnd) {
  std::vector<FSequence> sequences;
  for (const char* text : {"A--", "G-"}) {
    sequences.emplace_back("s", "", dnaAlphabet);
    sequences.back().alignedText = text;
  }
  EXPECT_DEBUG_DEATH(removeGapColumns(sequences), "");
#ifdef NDEBUG
  EXPECT_EQ(sequences[0].alignedText, "A-");
  EXPECT_EQ(sequences[1].alignedText, "G");
#endif
}

// Nothing but the target is left in the directory: no temporary file survives.
std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomicallyTest, CreatesTheFile) {
  TempDir dir;
  EXPECT_TRUE(writeFileAtomically(dir.file("out.fa"), ">a\nAC\n"));
  EXPECT_EQ(readFile(dir.file("out.fa")), ">a\nAC\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.fa"});
}

TEST(WriteFileAtomicallyTest, ReplacesLongerContentCompletely) {
  TempDir dir;
  writeFile(dir.file("out.fa"), std::string(1000, 'x'));
  EXPECT_TRUE(writeFileAtomically(dir.file("out.fa"), ">a\nAC\n"));
  EXPECT_EQ(readFile(dir.file("out.fa")), ">a\nAC\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.fa"});
}

TEST(WriteFileAtomicallyTest, MissingDirectoryFails) {
  TempDir dir;
  EXPECT_FALSE(writeFileAtomically(dir.file("missing/out.fa"), ">a\nAC\n"));
  EXPECT_TRUE(entriesOf(dir.path()).empty());
}

TEST(WriteFileAtomicallyTest, DirectoryInTheWayFails) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("out.fa"));
  EXPECT_FALSE(writeFileAtomically(dir.file("out.fa"), ">a\nAC\n"));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.fa"});
}

TEST(WriteFileAtomicallyTest, WritesThroughALink) {
  TempDir dir;
  writeFile(dir.file("real.fa"), "old");
  std::filesystem::create_symlink("real.fa", dir.file("link.fa"));
  EXPECT_TRUE(writeFileAtomically(dir.file("link.fa"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.fa")));
  EXPECT_EQ(readFile(dir.file("real.fa")), "new");
}

// A device cannot be replaced by a file; it is written to, as -o /dev/stdout wants.
TEST(WriteFileAtomicallyTest, WritesIntoADevice) {
  EXPECT_TRUE(writeFileAtomically("/dev/null", ">a\nAC\n"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A write that fails part way (here the file size limit stands in for a full disk)
// leaves the old file as it was and no partial file behind.
TEST(WriteFileAtomicallyTest, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  writeFile(dir.file("out.fa"), "previous alignment\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeFileAtomically(dir.file("out.fa"), std::string(100000, 'A'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(readFile(dir.file("out.fa")), "previous alignment\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.fa"});
}

}  // namespace
}  // namespace pelorine
