// pelorine-inspect run as a person would run it, on small fixture files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::writeFile;

// What one run left behind. The status stays at -1 unless the command exited normally, so it
// cannot be mistaken for the 0 or 1 the tests expect.
struct InspectResult {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
};

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so that one closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Runs the program through the shell with both streams sent to files in the given directory, then
// reads them back. The file names are fixed, so a second call in the same directory replaces the
// first call's output; results are copied into the returned strings before that can happen.
InspectResult runInspect(const std::vector<std::string>& arguments, const TempDir& directory) {
  std::string command = "cd " + quoted(directory.path()) + " && " + quoted(PELORINE_INSPECT_EXECUTABLE);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " >" + quoted(directory.file("inspect.out")) + " 2>" + quoted(directory.file("inspect.err"));
  const int status = std::system(command.c_str());
  InspectResult result;
  // std::system returns a wait status, not the exit code, so it has to be unpacked first.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standardOutput = test::readFile(directory.file("inspect.out"));
  result.standardError = test::readFile(directory.file("inspect.err"));
  return result;
}

// googletest builds a new fixture for each test, so each one gets its own directory and files.
class Inspect : public ::testing::Test {
 protected:
  Inspect() {
    writeFile(files.file("seqs.fa"), ">s1\nACGT\n>s2\nAG\n");
    writeFile(files.file("start.fa"), ">s1\nACGT\n>s2\nA-G-\n");
  }

  // A complete, valid explicit configuration. The tests put their own -s in front of it, which
  // leaves the index as the one thing that varies.
  std::vector<std::string> explicitOptions() const {
    return {"-i", files.file("seqs.fa"), "-a", files.file("start.fa"), "-q", "-3", "-w", "-1",
            "-e", "-3",  "-r", "-1",     "-f", "0",  "-c", "0"};
  }

  TempDir files;
};

// Index 1 is the second sequence, s2, because -s counts from 0.
TEST_F(Inspect, ShowsSettingsProfileAndTheTablesOfOneSequence) {
  std::vector<std::string> arguments = {"-s", "1"};
  for (const std::string& option : explicitOptions()) arguments.push_back(option);
  const InspectResult result = runInspect(arguments, files);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  const std::string& out = result.standardOutput;
  // rfind with start 0 can match only at the beginning, so this is a prefix test: nothing may be
  // printed before the sequences.
  EXPECT_EQ(out.rfind("\n\n\t\tSEQUENCES\n\t\t=========\n\n>s1\nACGT\n\n>s2\nAG\n\n", 0), 0u) << out;
  EXPECT_NE(out.find("     Number of Aligners: 2\n"), std::string::npos) << out;
  // Positions count from 0, so this is the third column, where ACGT and A-G- both have G: one
  // pattern with weight 2.
  EXPECT_NE(out.find("In Profile position [    2]\n"
                     "\t  Patterns:     G\n"
                     "\t   Weights:     2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\t\tSEQUENCE 1: s2\n"), std::string::npos) << out;
  // s2 is half as long as s1, so its aligner carries doubled penalties.
  EXPECT_NE(out.find("  H. Gap Opening Penalty : -6\n"), std::string::npos) << out;
  // Five rows of three cells: the profile's four columns against s2's two residues.
  EXPECT_NE(out.find("\n\tALL VALUE MATRICES\n\t==================\n\n"
                     "0.000.00  0.000.00  0.000.00  \n"
                     "0.00      0.00      0.00      \n"),
            std::string::npos)
      << out;
  // Each cell takes two lines, two tables on the upper and one on the lower. Three cells per row
  // are s2's two residues plus the border.
  EXPECT_NE(out.find("\n\tALL DIRECTION MATRICES\n\t======================\n\n"
                     "0   0     3   3     3   3     \n"
                     "0         3         3         \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nEnd state: "), std::string::npos) << out;
}

TEST_F(Inspect, RefusesWhatItCannotShow) {
  struct Case {
    std::vector<std::string> lead;
    std::string message;
  };
  const Case cases[] = {
      {{"-s", "2"},
       "Error: pelorine-inspect: sequence 2 asked for, but " + files.file("seqs.fa") +
           " holds 2 sequences (indices start at 0)\n"},
      {{"-s", "x"}, "Error: pelorine-inspect: -s x is not a sequence index (0, 1, 2, ...)\n"},
      {{"-s", "-1"}, "Error: pelorine-inspect: -s -1 is not a sequence index (0, 1, 2, ...)\n"},
  };
  // Two sequences allow indices 0 and 1, so 2 is the first one out of range, while x and -1 are
  // refused as not being an index at all.
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.lead;
    for (const std::string& option : explicitOptions()) arguments.push_back(option);
    const InspectResult result = runInspect(arguments, files);
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_EQ(result.standardError, c.message);
  }
  const InspectResult noAlignment = runInspect({"-i", files.file("seqs.fa")}, files);
  EXPECT_EQ(noAlignment.exitStatus, 1);
  EXPECT_EQ(noAlignment.standardError, "Error: pelorine-inspect: no starting alignment file given (-a)\n");
}

}  // namespace
}  // namespace pelorine
