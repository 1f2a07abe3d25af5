// Runs the built Pelorin as a user would and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace pelorine::test {

struct ProgramResult {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
};

// Runs Pelorin with arguments (not including the program name) in workingDirectory,
// with OMP_NUM_THREADS set to threads when threads > 0.
ProgramResult runPelorin(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         int threads = 0);

// As runPelorin, with standardInput fed to the program through a pipe (so
// /dev/stdin is a pipe, read once) instead of /dev/null.
ProgramResult runPelorinWithInput(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                  const std::string& standardInput, int threads = 0);

// The execution-time figure differs from run to run; this replaces the number in
// "Execution Time: N seconds." with "#".
std::string maskExecutionTime(const std::string& standardOutput);

}  // namespace pelorine::test
