// Runs every case folder under tests/golden with one and with four threads and
// compares what Pelorin did with what the folder expects, byte for byte:
//
//   args              one argument per line
//   input/            copied into an empty working directory before the run
//   expected/status   the exit status
//   expected/stdout   standard output, the execution time shown as "#"
//   expected/stderr   standard error
//   expected/files/   every file the run created or changed in the working
//                     directory; all other input files must be left as they were
//                     and nothing else may appear
//
// Every file a run writes is an alignment of the sequences of its -i argument and
// is checked as one (test::isAlignmentOf) besides being compared.
//
// With PELORINE_UPDATE_GOLDEN=1 (see update.sh) the one-thread run writes the
// expectations instead; review the diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/AlignmentInvariants.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::TempDir;
using test::readFile;
using test::writeFile;

const fs::path kGoldenDir = fs::path(PELORINE_SOURCE_DIR) / "tests" / "golden";

using FileTree = std::map<std::string, std::string>;  // relative path -> content

FileTree readTree(const fs::path& root) {
  FileTree tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path());
  }
  return tree;
}

void writeTree(const fs::path& root, const FileTree& tree) {
  for (const auto& [name, content] : tree) {
    fs::create_directories((root / name).parent_path());
    writeFile((root / name).string(), content);
  }
}

std::vector<std::string> readArguments(const fs::path& file) {
  std::vector<std::string> arguments;
  const std::string text = readFile(file.string());
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return arguments;
}

// With several threads the alignment progress of a pass may repeat a percentage
// or stop short when sequences are skipped; only the passes and their order are
// fixed. This keeps one item per pass, "\r  N. -> caption - Completed: *% ".
std::string collapseProgress(const std::string& standardOutput) {
  const std::string lead = "\r  ";
  const std::string completed = " - Completed: ";
  std::string collapsed;
  std::string lastItem;
  std::size_t at = 0;
  while (at < standardOutput.size()) {
    const std::size_t item = standardOutput.find(lead, at);
    const std::size_t figure =
        item == std::string::npos ? std::string::npos : standardOutput.find(completed, item);
    const std::size_t line = item == std::string::npos ? std::string::npos : standardOutput.find('\n', item);
    std::size_t digits = figure == std::string::npos ? figure : figure + completed.size();
    while (digits != std::string::npos && digits < standardOutput.size() &&
           std::isdigit(static_cast<unsigned char>(standardOutput[digits])) != 0) {
      ++digits;
    }
    const bool isProgress = figure != std::string::npos && (line == std::string::npos || figure < line) &&
                            standardOutput.compare(digits, 2, "% ") == 0;
    if (!isProgress) {
      collapsed += standardOutput.substr(at);
      break;
    }
    const std::string text = standardOutput.substr(at, item - at);
    const std::string progress = standardOutput.substr(item, figure + completed.size() - item) + "*% ";
    if (!text.empty()) lastItem.clear();
    collapsed += text;
    if (progress != lastItem) collapsed += progress;
    lastItem = progress;
    at = digits + 2;
  }
  return collapsed;
}

// The run's -i argument, the last one given.
std::string sequencesArgument(const std::vector<std::string>& arguments) {
  std::string file;
  for (std::size_t k = 0; k + 1 < arguments.size(); ++k) {
    if (arguments[k] == "-i") file = arguments[k + 1];
  }
  return file;
}

struct Outcome {
  ProgramResult result;
  FileTree changed;  // created or changed files of the working directory
  std::vector<std::string> removed;
};

Outcome runCase(const fs::path& folder, int threads) {
  TempDir work;
  const FileTree input = readTree(folder / "input");
  writeTree(work.path(), input);
  Outcome outcome;
  outcome.result = test::runPelorin(readArguments(folder / "args"), work.path(), threads);
  outcome.result.standardOutput = test::maskExecutionTime(outcome.result.standardOutput);
  const FileTree after = readTree(work.path());
  for (const auto& [name, content] : after) {
    auto before = input.find(name);
    if (before == input.end() || before->second != content) outcome.changed[name] = content;
  }
  for (const auto& [name, content] : input) {
    if (after.count(name) == 0) outcome.removed.push_back(name);
  }
  return outcome;
}

void writeExpectations(const fs::path& folder, const Outcome& outcome) {
  const fs::path expected = folder / "expected";
  fs::remove_all(expected);
  fs::create_directories(expected);
  writeFile((expected / "status").string(), std::to_string(outcome.result.exitStatus) + "\n");
  writeFile((expected / "stdout").string(), outcome.result.standardOutput);
  writeFile((expected / "stderr").string(), outcome.result.standardError);
  writeTree(expected / "files", outcome.changed);
}

std::string caseName(const std::string& folder) {
  std::string name;
  bool upper = true;
  for (char c : folder) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

std::vector<std::string> caseFolders() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    if (entry.is_directory() && fs::exists(entry.path() / "args")) folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, RunMatchesExpectations) {
  const fs::path folder = kGoldenDir / GetParam();
  const char* update = std::getenv("PELORINE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") writeExpectations(folder, runCase(folder, 1));

  const fs::path expected = folder / "expected";
  const int status = std::stoi(readFile((expected / "status").string()));
  const std::string standardOutput = readFile((expected / "stdout").string());
  const std::string standardError = readFile((expected / "stderr").string());
  const FileTree files = readTree(expected / "files");

  for (int threads : {1, 4}) {
    SCOPED_TRACE("OMP_NUM_THREADS=" + std::to_string(threads));
    const Outcome outcome = runCase(folder, threads);
    EXPECT_EQ(outcome.result.exitStatus, status);
    if (threads == 1) {
      EXPECT_EQ(outcome.result.standardOutput, standardOutput);
    } else {
      EXPECT_EQ(collapseProgress(outcome.result.standardOutput), collapseProgress(standardOutput));
    }
    EXPECT_EQ(outcome.result.standardError, standardError);
    EXPECT_EQ(outcome.changed, files);
    EXPECT_TRUE(outcome.removed.empty());
    const FileTree input = readTree(folder / "input");
    const auto sequences = input.find(sequencesArgument(readArguments(folder / "args")));
    for (const auto& [name, content] : outcome.changed) {
      ASSERT_NE(sequences, input.end()) << name << " written without a sequences file";
      EXPECT_TRUE(test::isAlignmentOf(content, sequences->second)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(caseFolders()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return caseName(param.param); });

TEST(GoldenHarnessTest, CollapsesProgressOfOnePass) {
  const std::string one = "\r  2. -> Aligning against the Profile - Completed: 33% "
                          "\r  2. -> Aligning against the Profile - Completed: 100% \n"
                          "\r  3. -> Fine-tuning the Profile      - Completed: 100% \n";
  const std::string four = "\r  2. -> Aligning against the Profile - Completed: 66% \n"
                           "\r  3. -> Fine-tuning the Profile      - Completed: 50% "
                           "\r  3. -> Fine-tuning the Profile      - Completed: 100% \n";
  EXPECT_EQ(collapseProgress(one), collapseProgress(four));
  EXPECT_NE(collapseProgress(one), collapseProgress("\r  2. -> Aligning against the Profile - Completed: 66% \n"));
}

TEST(GoldenHarnessTest, AlignmentInvariantsCatchEveryBrokenRule) {
  const std::string sequences = ">a x\nacgT\nA\n>b\nCGA\n";
  struct Case {
    std::string alignment;
    bool holds;
  };
  const std::vector<Case> cases = {
      {">a x\nACGTA\n>b\n-CG-A\n", true},
      {">a x\nACG\nTA\n>b\n-CG-A\n", true},   // rows over several lines
      {">a x\nACGTA\n>b\n-CGA\n", false},      // rows of unequal length
      {">a x\nACGTA-\n>b\n-CG-A-\n", false},   // a column of gaps only
      {">a x\nACGTA\n>b\n-CG-T\n", false},     // residues not the input's
      {">a x\nacgTA\n>b\n-CG-A\n", false},     // not upper-cased
      {">a\nACGTA\n>b\n-CG-A\n", false},       // a name changed
      {">b\n-CG-A\n>a x\nACGTA\n", false},     // the order changed
      {">a x\nACGTA\n", false},                  // a row missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(test::isAlignmentOf(c.alignment, sequences)), c.holds) << c.alignment;
  }
}

// The example data: 32 sequences, enough for every thread to have a block.
TEST(ThreadCountTest, ExampleGivesTheSameOutputWithOneAndEightThreads) {
  const std::string examples = std::string(PELORINE_SOURCE_DIR) + "/examples/";
  std::vector<std::string> outputs;
  for (int threads : {1, 8}) {
    TempDir work;
    const ProgramResult result = test::runPelorin(
        {"-i", examples + "sequences.fa", "-a", examples + "rough-alignment.fa", "-o", "refined.fa"}, work.path(),
        threads);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    outputs.push_back(readFile(work.file("refined.fa")));
    EXPECT_TRUE(test::isAlignmentOf(outputs.back(), readFile(examples + "sequences.fa")));
  }
  EXPECT_FALSE(outputs[0].empty());
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace pelorine
