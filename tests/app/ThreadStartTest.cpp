// A team of threads the system cannot give: the run ends with one line of ours
// instead of the OpenMP runtime's message or a crash.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace {

TEST(ThreadStartTest, ATeamThatCannotStartEndsWithOneLineNamingTheThreadsAskedFor) {
  test::TempDir dir;
  test::writeFile(dir.file("seqs.fa"), ">a\nACGTACGT\n>b\nACGAACGT\n");
  // A million threads overrun the runtime's own stack before the first is made; the
  // stack limit is set so that this holds wherever the test runs. --threads takes
  // no more than 4096, so there the threads' stacks are made too large to fit side
  // by side in any address space.
  const std::vector<std::tuple<std::string, std::string, std::string, int>> cases = {
      {"OMP_NUM_THREADS=1000000 ", "", "OMP_NUM_THREADS=1000000", 1000000},
      {"OMP_NUM_THREADS=2 OMP_STACKSIZE=50000G ", " --threads 4", "--threads 4", 4}};
  for (const auto& [environment, option, source, threads] : cases) {
    SCOPED_TRACE(source);
    const std::string command = "cd '" + dir.path() + "' && ulimit -s 8192 && " + environment + "'" +
                                PELORIN_EXECUTABLE + "'" + option +
                                " -v -i seqs.fa -a seqs.fa -o out.fa -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05"
                                " >stdout 2>stderr";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::readFile(dir.file("stderr")),
              "Error: cannot start the " + std::to_string(threads) + " threads of the alignment passes (" + source +
                  "); ask for fewer threads, or allow more processes or memory.\n");
    EXPECT_EQ(test::readFile(dir.file("stdout")), "");
    EXPECT_FALSE(test::fileExists(dir.file("out.fa")));
  }
}

}  // namespace
}  // namespace pelorine
