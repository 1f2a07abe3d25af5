#include "app/OutputFile.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/PelorineInitializer.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "support/MergedStreams.hpp"
#include "support/RunProgram.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

using test::TempDir;
using test::mergedStreamsOf;
using test::readFile;
using test::writeFile;

constexpr uid_t kOrdinaryId = 65534;  // nobody
constexpr int kCannotDropRoot = 99;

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

// The longest name a directory entry can have still works: the temporary file
// has a short name of its own.
TEST(WriteFileAtomicallyTest, NameOfTheLongestLength) {
  TempDir dir;
  const std::string name = std::string(252, 'x') + ".fa";
  writeFile(dir.file(name), "old");
  EXPECT_TRUE(writeFileAtomically(dir.file(name), "new"));
  EXPECT_EQ(readFile(dir.file(name)), "new");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{name});
}

struct LinkCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds
  std::string written;                                   // the name given to the writer
  bool succeeds;
  std::string landing;  // the file that receives the text
};

void PrintTo(const LinkCase& value, std::ostream* out) { *out << value.title; }

class WriteThroughLinkTest : public ::testing::TestWithParam<LinkCase> {};

// A link is written through, never replaced: whatever it points at, existing or
// not, gets the text, and the link stays a link.
TEST_P(WriteThroughLinkTest, TextLandsWhereTheLinkPoints) {
  const LinkCase& c = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  writeFile(dir.file("existing.fa"), "old");
  for (const auto& [link, target] : c.links) std::filesystem::create_symlink(target, dir.file(link));
  EXPECT_EQ(writeFileAtomically(dir.file(c.written), "new"), c.succeeds);
  for (const auto& [link, target] : c.links) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
  }
  if (c.succeeds) {
    EXPECT_EQ(readFile(dir.file(c.landing)), "new");
  } else {
    EXPECT_EQ(readFile(dir.file("existing.fa")), "old");
  }
  std::vector<std::string> expected = {"existing.fa", "sub"};
  for (const auto& link : c.links) {
    if (link.first.find('/') == std::string::npos) expected.push_back(link.first);
  }
  if (c.succeeds && c.landing.find('/') == std::string::npos && c.landing != "existing.fa") {
    expected.push_back(c.landing);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteThroughLinkTest,
    ::testing::Values(LinkCase{"ToExistingFile", {{"link.fa", "existing.fa"}}, "link.fa", true, "existing.fa"},
                      LinkCase{"Dangling", {{"link.fa", "new.fa"}}, "link.fa", true, "new.fa"},
                      LinkCase{"IntoMissingDirectory", {{"link.fa", "missing/new.fa"}}, "link.fa", false, ""},
                      LinkCase{"RelativeToItsOwnDirectory", {{"sub/link.fa", "../new.fa"}}, "sub/link.fa", true,
                               "new.fa"},
                      LinkCase{"Chain", {{"first.fa", "second.fa"}, {"second.fa", "new.fa"}}, "first.fa", true,
                               "new.fa"},
                      LinkCase{"Loop", {{"first.fa", "second.fa"}, {"second.fa", "first.fa"}}, "first.fa", false,
                               ""}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.title); });

struct PermissionCase {
  const char* title;
  mode_t directoryMode;
  int fileMode;  // -1: no file before the write
  bool succeeds;
  const char* contentAfter;  // nullptr: no file after the write
};

void PrintTo(const PermissionCase& value, std::ostream* out) { *out << value.title; }

// Runs body in a child process as an ordinary user (root may write anything) and
// gives its exit status.
int exitStatusAsOrdinaryUser(const std::function<int()>& body) {
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kOrdinaryId) != 0 || setuid(kOrdinaryId) != 0)) _exit(kCannotDropRoot);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class WritePermissionsTest : public ::testing::TestWithParam<PermissionCase> {};

// The write goes as far as the permission bits let the user go, and no further:
// a file the user may write is written even where no temporary file can be made,
// and a file the user may not write is left alone.
TEST_P(WritePermissionsTest, FollowsWhatTheUserMayWrite) {
  const PermissionCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.file("folder");
  const std::string target = folder + "/out.fa";
  std::filesystem::create_directory(folder);
  if (c.fileMode >= 0) writeFile(target, "old\n");
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), kOrdinaryId, kOrdinaryId), 0);
    if (c.fileMode >= 0) {
      ASSERT_EQ(chown(target.c_str(), kOrdinaryId, kOrdinaryId), 0);
    }
  }
  if (c.fileMode >= 0) {
    ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.fileMode)), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), c.directoryMode), 0);

  const int status = exitStatusAsOrdinaryUser([&] { return writeFileAtomically(target, "new\n") ? 0 : 1; });
  chmod(folder.c_str(), 0755);
  if (status == kCannotDropRoot) GTEST_SKIP() << "root cannot become an ordinary user here";
  EXPECT_EQ(status, c.succeeds ? 0 : 1);
  if (c.contentAfter == nullptr) {
    EXPECT_FALSE(test::fileExists(target));
    EXPECT_TRUE(entriesOf(folder).empty());
    return;
  }
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, static_cast<mode_t>(c.fileMode));
  chmod(target.c_str(), 0644);
  EXPECT_EQ(readFile(target), c.contentAfter);
  EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"out.fa"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritePermissionsTest,
    ::testing::Values(PermissionCase{"WritableFileInReadOnlyDirectory", 0555, 0644, true, "new\n"},
                      PermissionCase{"NewFileInReadOnlyDirectory", 0555, -1, false, nullptr},
                      PermissionCase{"WriteOnlyFile", 0755, 0200, true, "new\n"},
                      PermissionCase{"ReadOnlyFile", 0755, 0444, false, "old\n"},
                      PermissionCase{"ModeKept", 0755, 0640, true, "new\n"}),
    [](const ::testing::TestParamInfo<PermissionCase>& param) { return std::string(param.param.title); });

TEST(WriteFileAtomicallyTest, NewFileGetsTheUsualMode) {
  TempDir dir;
  const mode_t mask = umask(022);
  EXPECT_TRUE(writeFileAtomically(dir.file("out.fa"), "new"));
  umask(mask);
  struct stat after {};
  ASSERT_EQ(stat(dir.file("out.fa").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0644u);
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

struct OutcomeCase {
  const char* title;
  std::function<std::string(const TempDir&)> prepare;  // gives the path to write
  WriteOutcome::Failure failure;
  int error;
};

void PrintTo(const OutcomeCase& value, std::ostream* out) { *out << value.title; }

class WriteOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// A failure says which step failed, the open or the write after it, and the
// system's reason.
TEST_P(WriteOutcomeTest, NamesTheStepAndTheReason) {
  const OutcomeCase& c = GetParam();
  TempDir dir;
  const WriteOutcome outcome = writeFileAtomically(c.prepare(dir), ">a\nAC\n");
  EXPECT_FALSE(outcome);
  EXPECT_EQ(outcome.failure, c.failure);
  EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteOutcomeTest,
    ::testing::Values(
        OutcomeCase{"MissingDirectory", [](const TempDir& dir) { return dir.file("missing/out.fa"); },
                    WriteOutcome::Failure::Open, ENOENT},
        OutcomeCase{"DirectoryInTheWay",
                    [](const TempDir& dir) {
                      std::filesystem::create_directory(dir.file("out.fa"));
                      return dir.file("out.fa");
                    },
                    WriteOutcome::Failure::Open, EISDIR},
        OutcomeCase{"NameTooLong", [](const TempDir& dir) { return dir.file(std::string(256, 'x')); },
                    WriteOutcome::Failure::Open, ENAMETOOLONG},
        OutcomeCase{"LinkLoop",
                    [](const TempDir& dir) {
                      std::filesystem::create_symlink("second.fa", dir.file("first.fa"));
                      std::filesystem::create_symlink("first.fa", dir.file("second.fa"));
                      return dir.file("first.fa");
                    },
                    WriteOutcome::Failure::Open, ELOOP},
        OutcomeCase{"DeviceWithoutSpace", [](const TempDir&) { return std::string("/dev/full"); },
                    WriteOutcome::Failure::Write, ENOSPC}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.title); });

TEST(WriteFailureMessageTest, OpenFailureKeepsItsWordsAndWriteFailureGivesTheReason) {
  EXPECT_EQ(writeFailureMessage("out.fa", {WriteOutcome::Failure::Open, ENOENT}),
            "Unable to open file: out.fa for writing. (No such file or directory)\n");
  EXPECT_EQ(writeFailureMessage("out.fa", {WriteOutcome::Failure::Write, ENOSPC}),
            "Error: cannot write out.fa: No space left on device\n");
  EXPECT_EQ(writeFailureMessage("out.fa", {WriteOutcome::Failure::InPlaceUnsafe, EACCES}),
            "Error: cannot write out.fa safely: no temporary file can be made in its folder (Permission denied), and "
            "its file system cannot reserve the space to write over it in place, so a full disk could lose its old "
            "text; write the output elsewhere (-o, in a folder where files can be made) and copy it over this file.\n");
}

// When the output file is the file standard output goes to, the text joins what
// the run printed instead of replacing it, and later lines do not overwrite it.
TEST(WriteFileAtomicallyTest, FileOfStandardOutputGetsTheTextInItsPlace) {
  for (const std::string name : {"/dev/stdout", "/dev/stderr", "/proc/self/fd/1", ""}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string streams = dir.file("streams");
    bool written = false;
    const std::string merged = mergedStreamsOf(streams, [&] {
      std::cout << "before\n";
      written = writeFileAtomically(name.empty() ? streams : name, ">a\nAC\n");
      std::cout << "after\n";
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(merged, "before\n>a\nAC\nafter\n");
  }
}

}  // namespace
}  // namespace pelorine
