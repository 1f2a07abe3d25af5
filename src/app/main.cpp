#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/CommandLine.hpp"
#include "sequence/FatalError.hpp"

namespace {

// glibc raises its threshold for serving a block from the system each time such a
// block is freed, after which the engine's large buffers come from the threads'
// heaps, where freed ones stay with the process: the peak would grow with every
// pass and thread. A fixed threshold keeps large blocks with the system. It is the
// whole process's allocator, so the program sets it, never the library.
void keepLargeBlocksWithTheSystem() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

int runAndReport(const std::vector<std::string>& arguments) {
  try {
    return pelorine::runPelorine(arguments);
  } catch (const pelorine::FatalError& error) {
    // An empty text means the message was written where it belongs already.
    pelorine::writeFatalError(error);
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "Error: Pelorine ran out of memory.\n";
    return 1;
  } catch (const std::exception& error) {
    // Whatever else goes wrong ends the run with a message instead of an abort.
    std::cout.flush();
    std::cerr << "Error: " << error.what() << "\n";
    return 1;
  }
}

// Progress and summary lines that never reached standard output (a full disk, a
// closed device) make the run fail, as the core utilities do, instead of ending 0
// with nothing shown.
int checkStandardOutput(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  if (flushed && std::ferror(stdout) == 0 && std::cout.good()) return status;
  // The stream stops writing at its first failure, so nothing may be left to
  // flush and the reason is gone; one line end more, on output that is already
  // incomplete, finds it again.
  if (flushed) {
    std::clearerr(stdout);
    errno = 0;
    flushed = std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  }
  const int error = errno;
  std::cerr << "Error: cannot write standard output";
  if (!flushed && error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << "\n" << std::flush;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  keepLargeBlocksWithTheSystem();
  const std::vector<std::string> arguments(argv, argv + argc);
  return checkStandardOutput(runAndReport(arguments));
}
