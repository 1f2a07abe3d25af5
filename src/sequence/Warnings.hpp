// The warnings of one invocation or one library call: each a whole line, kept in
// order for the caller and printed on standard error as it arises where the caller
// wants them printed (the program always, the library only when asked to).
#pragma once

#include <string>
#include <vector>

#include "sequence/ScopedOnThread.hpp"

namespace pelorine {

struct Warnings {
  bool print = true;
  std::vector<std::string> lines;
};

// While it lives, warn() on the calling thread adds to the Warnings it was handed.
// Outside every such scope a thread keeps its own, which prints.
using WarningsTo = ScopedOnThread<Warnings>;

// Adds line (ending in a line end) to the thread's Warnings, and prints it there
// after whatever standard output holds, when they print.
void warn(const std::string& line);

}  // namespace pelorine
