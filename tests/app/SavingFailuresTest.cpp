// What a whole run of Pelorin does when its results cannot be saved or shown:
// the output file fails to open or to be written, a termination signal arrives
// while it is written, or standard output is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
#include <memory>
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
    ::testing::Values(FailureCase{"DeviceWithoutSpace", [](const TempDir&) {}, "/dev/full", RLIM_INFINITY,
                                  "Error: cannot write /dev/full: No space left on device\n"},
                      FailureCase{"FileTooLargeToStore",  // a full disk, as far as the run can tell
                                  [](const TempDir& work) { writeFile(work.file("out.fa"), kOldOutput); }, "out.fa", 20,
                                  "Error: cannot write out.fa: File too large\n"},
                      FailureCase{"DirectoryInTheWay",
                                  [](const TempDir& work) { fs::create_directory(work.file("out.fa")); }, "out.fa",
                                  RLIM_INFINITY, "Unable to open file: out.fa for writing. (Is a directory)\n"},
                      FailureCase{"NameTooLong", [](const TempDir&) {}, kLongName, RLIM_INFINITY,
                                  "Unable to open file: " + kLongName + " for writing. (File name too long)\n"},
                      FailureCase{"LinkLoop",
                                  [](const TempDir& work) {
                                    fs::create_symlink("second.fa", work.file("first.fa"));
                                    fs::create_symlink("first.fa", work.file("second.fa"));
                                  },
                                  "first.fa", RLIM_INFINITY,
                                  "Unable to open file: first.fa for writing. (Too many levels of symbolic links)\n"},
                      FailureCase{"FileUsedAsDirectory",
                                  [](const TempDir& work) { writeFile(work.file("plain"), kOldOutput); },
                                  "plain/out.fa", RLIM_INFINITY,
                                  "Unable to open file: plain/out.fa for writing. (Not a directory)\n"}),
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

// A small file system of its own under a test's folder, where a full disk and a
// read-only folder can be had for real; only where the test may mount one (root).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::string where) : where_(std::move(where)) {
    fs::create_directory(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    for (const std::string& folder : sealed_) setSealed(folder, false);
    if (mounted_) ::umount(where_.c_str());
  }

  bool mounted() const { return mounted_; }

  // Files to the last byte it holds.
  void fill() {
    const int file = ::open((where_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'x');
    while (file >= 0 && ::write(file, block.data(), block.size()) > 0) {
    }
    for (int size = 2048; file >= 0 && size > 0; size /= 2) {
      while (::write(file, block.data(), static_cast<std::size_t>(size)) > 0) {
      }
    }
    if (file >= 0) ::close(file);
  }

  // No file can be made in or removed from folder; its files can still be written.
  bool seal(const std::string& folder) {
    if (!setSealed(folder, true)) return false;
    sealed_.push_back(folder);
    return true;
  }

  bool makeReadOnly() { return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }

 private:
  static bool setSealed(const std::string& folder, bool sealed) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = sealed ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
  }

  std::string where_;
  bool mounted_ = false;
  std::vector<std::string> sealed_;
};

// Ten equal sequences of 600 residues: an alignment of more than a page, so that
// it needs more room than a small old file has.
void writeLongInputs(const TempDir& work) {
  std::string sequences;
  for (int k = 0; k < 10; ++k) {
    std::string residues;
    for (int p = 0; p < 600; ++p) residues += "ACGT"[(p * 7 + p / 5) % 4];
    sequences += ">s" + std::to_string(k) + "\n" + residues + "\n";
  }
  writeFile(work.file("seqs.fa"), sequences);
  writeFile(work.file("aln.fa"), sequences);
}

const std::vector<std::string> kEstimation = {"-v", "-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa"};

std::vector<std::string> explicitRunWritingTo(const std::string& output) { return runWritingTo(output, true); }

enum class Outcome { Unchanged, Refined };

struct FaultCase {
  const char* title;
  // Makes the fault in work; false when this machine cannot (the test is then skipped).
  std::function<bool(const TempDir& work, std::unique_ptr<SmallFileSystem>& disk)> prepare;
  std::vector<std::string> arguments;  // with -v
  std::map<std::string, std::string> environment;
  rlim_t fileSizeLimit;
  int exitStatus;
  std::string message;  // on standard error, alone
  // The steps of the run were printed: the refusal came after the work.
  bool workDone;
  Outcome outcome;
};

void PrintTo(const FaultCase& value, std::ostream* out) { *out << value.title; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Each fault: its status and one line; the old output byte for byte as it was (or
// the refined alignment, where the fault could be worked around); and, where the
// fault is known at the start, none of the run's steps printed: refused before the work.
TEST_P(FaultTest, RefusesWithTheReasonAndLosesNothing) {
  const FaultCase& c = GetParam();
  TempDir work;
  TempDir elsewhere;
  writeInputs(work);
  writeFile(work.file("out.fa"), kOldOutput);
  std::unique_ptr<SmallFileSystem> disk;
  if (!c.prepare(work, disk)) GTEST_SKIP() << "this machine cannot make the fault";
  const auto before = snapshot(work.path());
  Launch how;
  how.arguments = c.arguments;
  how.standardOutput = elsewhere.file("stdout");
  how.fileSizeLimit = c.fileSizeLimit;
  how.environment = c.environment;
  if (how.environment.count("LD_PRELOAD") > 0) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    how.environment["ASAN_OPTIONS"] =
        std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0";
  }
  const Ending ending = launch(how, work.path());
  EXPECT_EQ(ending.exitStatus, c.exitStatus);
  EXPECT_EQ(ending.standardError, c.message);
  const std::string printed = readFile(elsewhere.file("stdout"));
  EXPECT_EQ(printed.find("Pelorine Started.") != std::string::npos, c.workDone) << printed;
  if (c.outcome == Outcome::Unchanged) {
    EXPECT_EQ(snapshot(work.path()), before);
  } else {
    TempDir reference;
    writeInputs(reference);
    for (const char* input : {"seqs.fa", "aln.fa"}) writeFile(reference.file(input), readFile(work.file(input)));
    Launch plain;
    plain.arguments = runWritingTo("out.fa");
    plain.standardOutput = "/dev/null";
    ASSERT_EQ(launch(plain, reference.path()).exitStatus, 0);
    EXPECT_EQ(readFile(work.file("disk/folder/out.fa")), readFile(reference.file("out.fa")));
  }
}

bool mountDisk(const TempDir& work, std::unique_ptr<SmallFileSystem>& disk) {
  disk = std::make_unique<SmallFileSystem>(work.file("disk"));
  if (!disk->mounted()) return false;
  fs::create_directory(work.file("disk/folder"));
  writeFile(work.file("disk/folder/out.fa"), kOldOutput);
  return true;
}

const std::map<std::string, std::string> kNoTemporaryFiles = {{"LD_PRELOAD", REFUSE_TEMPORARY_FILE_LIBRARY},
                                                              {"PELORINE_REFUSE_TEMPORARY", std::to_string(EACCES)}};

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        // The old file is written over in place, its folder taking no temporary
        // file, and the disk has no room for the longer text.
        FaultCase{"FullDiskFolderTakesNoNewFile",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>& disk) {
                    writeLongInputs(work);
                    if (!mountDisk(work, disk)) return false;
                    disk->fill();
                    return disk->seal(work.file("disk/folder"));
                  },
                  explicitRunWritingTo("disk/folder/out.fa"),
                  {},
                  RLIM_INFINITY,
                  1,
                  "Error: cannot write disk/folder/out.fa: No space left on device\n",
                  true,
                  Outcome::Unchanged},
        FaultCase{"RoomEnoughFolderTakesNoNewFile",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>& disk) {
                    writeLongInputs(work);
                    return mountDisk(work, disk) && disk->seal(work.file("disk/folder"));
                  },
                  explicitRunWritingTo("disk/folder/out.fa"),
                  {},
                  RLIM_INFINITY,
                  0,
                  "",
                  true,
                  Outcome::Refined},
        // The same, anywhere: temporary files refused, the size limit for the full
        // disk. Quiet, as the limit would cut the steps short too.
        FaultCase{"SizeLimitFolderTakesNoNewFile",
                  [](const TempDir&, std::unique_ptr<SmallFileSystem>&) { return true; }, runWritingTo("out.fa"),
                  kNoTemporaryFiles, 20, 1, "Error: cannot write out.fa: File too large\n", false, Outcome::Unchanged},
        FaultCase{"NewFileInFolderTakingNoFile", [](const TempDir&, std::unique_ptr<SmallFileSystem>&) { return true; },
                  explicitRunWritingTo("new.fa"), kNoTemporaryFiles, RLIM_INFINITY, 1,
                  "Unable to open file: new.fa for writing. (Permission denied)\n", false, Outcome::Unchanged},
        FaultCase{"ReadOnlyFileSystem",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>& disk) {
                    return mountDisk(work, disk) && disk->makeReadOnly();
                  },
                  explicitRunWritingTo("disk/folder/out.fa"),
                  {},
                  RLIM_INFINITY,
                  1,
                  "Unable to open file: disk/folder/out.fa for writing. (Read-only file system)\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"NewFileOnReadOnlyFileSystem",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>& disk) {
                    return mountDisk(work, disk) && disk->makeReadOnly();
                  },
                  explicitRunWritingTo("disk/new.fa"),
                  {},
                  RLIM_INFINITY,
                  1,
                  "Unable to open file: disk/new.fa for writing. (Read-only file system)\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"FolderWithoutWriteRights",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>&) {
                    // Root may write into any folder.
                    if (::geteuid() == 0) return false;
                    fs::create_directory(work.file("locked"));
                    fs::permissions(work.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
                    return true;
                  },
                  explicitRunWritingTo("locked/out.fa"),
                  {},
                  RLIM_INFINITY,
                  1,
                  "Unable to open file: locked/out.fa for writing. (Permission denied)\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"Directory",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>&) {
                    return fs::create_directory(work.file("folder.fa"));
                  },
                  explicitRunWritingTo("folder.fa"),
                  {},
                  RLIM_INFINITY,
                  1,
                  "Unable to open file: folder.fa for writing. (Is a directory)\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"MissingFolderEstimation",
                  [](const TempDir&, std::unique_ptr<SmallFileSystem>&) { return true; },
                  {"-v", "-i", "seqs.fa", "-a", "aln.fa", "-o", "missing/out.fa"},
                  {},
                  RLIM_INFINITY,
                  1,
                  "Unable to open file: missing/out.fa for writing. (No such file or directory)\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"IterationsBeyond32Bits",
                  [](const TempDir&, std::unique_ptr<SmallFileSystem>&) { return true; },
                  {"-v", "-t", "2147483648", "-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa"},
                  {},
                  RLIM_INFINITY,
                  0,
                  "Warning: option -t: \"2147483648\" is beyond the range of -t (-2147483648 to 2147483647); it "
                  "reads as -2147483648, so no run takes place.\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"IterationsFarBeyond",
                  [](const TempDir&, std::unique_ptr<SmallFileSystem>&) { return true; },
                  {"-v", "-t", "99999999999999999999999", "-i", "seqs.fa", "-a", "aln.fa", "-o", "out.fa"},
                  {},
                  RLIM_INFINITY,
                  0,
                  "Warning: option -t: \"99999999999999999999999\" is beyond the range of -t (-2147483648 to "
                  "2147483647); it reads as -1, so no run takes place.\n",
                  false,
                  Outcome::Unchanged},
        FaultCase{"EmptyRecordsEstimation",
                  [](const TempDir& work, std::unique_ptr<SmallFileSystem>&) {
                    std::string alignment = ">s1\n>s2\n>s3\n";
                    for (int k = 0; k < 1000; ++k) alignment += ">e" + std::to_string(k) + "\n";
                    writeFile(work.file("aln.fa"), alignment);
                    return true;
                  },
                  kEstimation,
                  {},
                  RLIM_INFINITY,
                  1,
                  "Error: the parameters cannot be estimated from starting alignment file aln.fa: record 1 (s1) has an "
                  "empty row, so its identity with the other records cannot be measured, and the penalties are "
                  "estimated from the mean identity over all pairs of records; give that record its residues or "
                  "remove it from both files (or set the penalties with -q -w -e -r -f -c).\n",
                  false,
                  Outcome::Unchanged}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.title); });

}  // namespace
}  // namespace pelorine
