// What a whole run of Pelorin does when its results cannot be saved or shown:
// the output file fails to open or to be written, a termination signal arrives
// while it is written, or standard output is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::readFile;
using test::writeFile;

const char* const kSequences = ">s1\nCGCTAACAAT\n>s2\nCGCCAAAGGAC\n>s3\nACCTAAGGAT\n";
const char* const kAlignment = ">s1\nCGCTAACAA-T\n>s2\nCGCCAAAGGAC\n>s3\nACCT-AAGGAT\n";
const char* const kOldOutput = "old alignment\n";

// The explicit mode: one run, no estimation, quick.
std::vector<std::string> runWritingTo(const std::string& output, bool verbose = false) {
  std::vector<std::string> arguments = {"-i", "seqs.fa", "-a", "aln.fa", "-o", output, "-q", "-200", "-w", "-20",
                                        "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"};
  if (verbose) arguments.insert(arguments.begin(), "-v");
  return arguments;
}

struct Launch {
  std::vector<std::string> arguments;
  std::string standardOutput;  // the file standard output goes to; empty: closed
  std::map<std::string, std::string> environment;
  int ignoredSignal = 0;  // started with this signal ignored, as nohup does
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

struct Ending {
  int exitStatus = -1;    // -1 when ended by a signal
  int signal = 0;         // the signal that ended it
  std::string standardError;
};

// Runs Pelorin in directory with the termination signals at their default
// actions (the test runner may have been started with some ignored).
Ending launch(const Launch& how, const std::string& directory) {
  // Standard error goes through a pipe, not a file, so that a file size limit
  // leaves it alone; what it receives here fits the pipe's buffer.
  int errors[2];
  if (pipe(errors) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(errors[1], 2);
    close(errors[0]);
    close(errors[1]);
    if (how.standardOutput.empty()) {
      close(1);
    } else {
      const int out = open(how.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) _exit(127);
      dup2(out, 1);
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, signal == how.ignoredSignal ? SIG_IGN : SIG_DFL);
    if (how.fileSizeLimit != RLIM_INFINITY) {
      // The limit stands in for a full disk; the write then fails instead of ending the run.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = how.fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    for (const auto& [name, value] : how.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words = how.arguments;
    std::string program = PELORIN_EXECUTABLE;
    std::vector<char*> argv = {program.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(errors[1]);
  Ending ending;
  char buffer[4096];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) ending.standardError.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(errors[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return ending;
  if (WIFEXITED(status)) ending.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

// Every entry under root, with what it holds: a file's text, a link's target, or
// nothing for a directory. Equal before and after means nothing was created or changed.
void addEntries(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>& entries) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(root).string();
    const fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "(directory)";
      addEntries(root, entry.path(), entries);
    } else {
      entries[name] = readFile(entry.path().string());
    }
  }
}

std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  addEntries(root, root, entries);
  return entries;
}

void writeInputs(const TempDir& work) {
  writeFile(work.file("seqs.fa"), kSequences);
  writeFile(work.file("aln.fa"), kAlignment);
}

struct FailureCase {
  const char* title;
  std::function<void(const TempDir&)> prepare;
  std::string output;  // the -o argument
  rlim_t fileSizeLimit;
  std::string message;  // on standard error, alone
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.title; }

class OutputFailureTest : public ::testing::TestWithParam<FailureCase> {};

// One line says what failed, in the words of the step that failed: the open, or
// the write after it. The run fails and leaves every file as it was.
TEST_P(OutputFailureTest, SaysWhatFailedAndChangesNothing) {
  const FailureCase& c = GetParam();
  TempDir work;
  writeInputs(work);
  c.prepare(work);
  const auto before = snapshot(work.path());
  Launch how;
  how.arguments = runWritingTo(c.output);
  how.standardOutput = "/dev/null";
  how.fileSizeLimit = c.fileSizeLimit;
  const Ending ending = launch(how, work.path());
  EXPECT_EQ(ending.exitStatus, 1);
  EXPECT_EQ(ending.standardError, c.message);
  EXPECT_EQ(snapshot(work.path()), before);
}

const std::string kLongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFailureTest,
    ::testing::Values(
        FailureCase{"DeviceWithoutSpace", [](const TempDir&) {}, "/dev/full", RLIM_INFINITY,
                    "Error: cannot write /dev/full: No space left on device\n"},
        FailureCase{"FileTooLargeToStore",  // a full disk, as far as the run can tell
                    [](const TempDir& work) { writeFile(work.file("out.fa"), kOldOutput); }, "out.fa", 20,
                    "Error: cannot write out.fa: File too large\n"},
        FailureCase{"DirectoryInTheWay", [](const TempDir& work) { fs::create_directory(work.file("out.fa")); },
                    "out.fa", RLIM_INFINITY, "Unable to open file: out.fa for writing."},
        FailureCase{"NameTooLong", [](const TempDir&) {}, kLongName, RLIM_INFINITY,
                    "Unable to open file: " + kLongName + " for writing."},
        FailureCase{"LinkLoop",
                    [](const TempDir& work) {
                      fs::create_symlink("second.fa", work.file("first.fa"));
                      fs::create_symlink("first.fa", work.file("second.fa"));
                    },
                    "first.fa", RLIM_INFINITY, "Unable to open file: first.fa for writing."},
        FailureCase{"FileUsedAsDirectory", [](const TempDir& work) { writeFile(work.file("plain"), kOldOutput); },
                    "plain/out.fa", RLIM_INFINITY, "Unable to open file: plain/out.fa for writing."}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.title); });

struct SignalCase {
  const char* title;
  int signal;
  bool ignoredAtStart;
};

void PrintTo(const SignalCase& value, std::ostream* out) { *out << value.title; }

class SignalDuringWriteTest : public ::testing::TestWithParam<SignalCase> {};

// The signal comes as the text goes into the temporary file (a preloaded write
// raises it there): the temporary file goes, the old output stays, and the run
// ends as the signal says. A signal the run was started with ignored changes nothing.
TEST_P(SignalDuringWriteTest, LeavesNoTemporaryFile) {
  const SignalCase& c = GetParam();
  TempDir work;
  writeInputs(work);
  writeFile(work.file("out.fa"), kOldOutput);
  Launch how;
  how.arguments = runWritingTo("out.fa");
  how.standardOutput = "/dev/null";
  how.ignoredSignal = c.ignoredAtStart ? c.signal : 0;
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  how.environment = {
      {"LD_PRELOAD", RAISE_DURING_WRITE_LIBRARY},
      {"PELORINE_RAISE_SIGNAL", std::to_string(c.signal)},
      // The sanitizer runtime would insist on coming first among the libraries.
      {"ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0"}};
  const Ending ending = launch(how, work.path());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"aln.fa", "out.fa", "seqs.fa"}));
  if (c.ignoredAtStart) {
    EXPECT_EQ(ending.exitStatus, 0) << ending.standardError;
    EXPECT_NE(readFile(work.file("out.fa")), kOldOutput);
  } else {
    EXPECT_EQ(ending.signal, c.signal) << ending.standardError;
    EXPECT_EQ(readFile(work.file("out.fa")), kOldOutput);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringWriteTest,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"HangUp", SIGHUP, false},
                                           SignalCase{"HangUpIgnoredAsByNohup", SIGHUP, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.title); });

struct LostOutputCase {
  const char* title;
  std::string standardOutput;  // empty: closed
  std::string message;
};

void PrintTo(const LostOutputCase& value, std::ostream* out) { *out << value.title; }

class LostStandardOutputTest : public ::testing::TestWithParam<LostOutputCase> {};

// Progress that could not be shown fails the run with the system's reason. The
// output file is written all the same: the loss shows only at the end.
TEST_P(LostStandardOutputTest, FailsTheRun) {
  const LostOutputCase& c = GetParam();
  TempDir work;
  writeInputs(work);
  Launch how;
  how.arguments = runWritingTo("out.fa", true);
  how.standardOutput = c.standardOutput;
  const Ending ending = launch(how, work.path());
  EXPECT_EQ(ending.exitStatus, 1);
  EXPECT_EQ(ending.standardError, c.message);
  EXPECT_EQ(readFile(work.file("out.fa")).substr(0, 4), ">s1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostStandardOutputTest,
    ::testing::Values(LostOutputCase{"DeviceWithoutSpace", "/dev/full",
                                     "Error: cannot write standard output: No space left on device\n"},
                      LostOutputCase{"Closed", "", "Error: cannot write standard output: Bad file descriptor\n"}),
    [](const ::testing::TestParamInfo<LostOutputCase>& param) { return std::string(param.param.title); });

// A quiet run prints nothing, so a closed standard output is no failure.
TEST(LostStandardOutputTest, QuietRunWithoutStandardOutputSucceeds) {
  TempDir work;
  writeInputs(work);
  Launch how;
  how.arguments = runWritingTo("out.fa");
  const Ending ending = launch(how, work.path());
  EXPECT_EQ(ending.exitStatus, 0);
  EXPECT_EQ(ending.standardError, "");
}

}  // namespace
}  // namespace pelorine
