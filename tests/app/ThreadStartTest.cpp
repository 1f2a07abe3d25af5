// A team of threads the system cannot give: where the alignment passes start an
// OpenMP team, the run ends with one line of ours instead of the OpenMP runtime's
// message or a crash; where nothing starts one, no team is tried and the count is
// the run's.
#include "app/ThreadStart.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/Refinement.hpp"
#include "sequence/FatalError.hpp"
#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

// A million threads overrun the runtime's own stack before the first is made; the
// stack limit is set so that this holds wherever the test runs. --threads takes no
// more than 4096, so there the threads' stacks are made too large to fit side by
// side in any address space.
const std::vector<std::tuple<std::string, std::string, std::string, int>> kUnstartable = {
    {"OMP_NUM_THREADS=1000000 ", "", "OMP_NUM_THREADS=1000000", 1000000},
    {"OMP_NUM_THREADS=2 OMP_STACKSIZE=50000G ", " --threads 4", "--threads 4", 4}};

std::string refusal(const std::string& source, int threads) {
  return "Error: cannot start the " + std::to_string(threads) + " threads of the alignment passes (" + source +
         "); ask for fewer threads, or allow more processes or memory.\n";
}

TEST(ThreadStartTest, ATeamThatCannotStartEndsTheRunOnlyWhereThePassesStartOne) {
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">a\nACGTACGT\n>b\nACGAACGT\n");
  const std::string run = " -v -i seqs.fa -a seqs.fa -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05";
  const std::string program = "'" + std::string(PELORIN_EXECUTABLE) + "'";
  const std::string inDir = "cd '" + dir.path() + "' && ulimit -s 8192 && ";
  ASSERT_EQ(std::system((inDir + program + " --threads 1" + run + " -o one.fa >/dev/null 2>&1").c_str()), 0);
  const bool teamStarted = passesRunInAnOpenMPTeam();
  for (const auto& [environment, option, source, threads] : kUnstartable) {
    SCOPED_TRACE(source);
    const std::string command = inDir + environment + program + option + run + " -o out.fa >stdout 2>stderr";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (teamStarted) {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(test::readFile(dir.file("stderr")), refusal(source, threads));
      EXPECT_EQ(test::readFile(dir.file("stdout")), "");
      EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
    } else {
      // The fast engine, the measures and the polishing stage start no more
      // threads than their work can use.
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(test::readFile(dir.file("stderr")), "");
      EXPECT_EQ(test::readFile(dir.file("out.fa")), test::readFile(dir.file("one.fa")));
    }
  }
}

// The team the reference engine's passes would start, tried as the program tries
// it: in a child of this test, which is alone in its process as the program is.
TEST(ThreadStartTest, ATeamThatCannotStartIsRefusedInOneLine) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    const rlimit stack{8192 * 1024, 8192 * 1024};
    setrlimit(RLIMIT_STACK, &stack);
    setenv("OMP_NUM_THREADS", "1000000", 1);
    std::string said = "no refusal";
    try {
      startTeamOrRefuse(1000000, false);
    } catch (const FatalError& error) {
      said = error.message();
    }
    const bool sent = write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(said, refusal("OMP_NUM_THREADS=1000000", 1000000));
}

}  // namespace
}  // namespace pelorine
