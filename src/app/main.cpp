#include <omp.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/MessageText.hpp"

namespace {

// The OpenMP runtime ends the process with its own message, or a crash, when it
// cannot start the team an alignment pass asks for. A child process starts that
// team first, before this process has any thread, and reports how many threads it
// got. 0 when it could not start them.
int threadsGranted(int asked) {
#if defined(_WIN32)
  return asked;
#else
  if (asked <= 1) return asked;
  int channel[2];
  if (pipe(channel) != 0) return asked;  // no probe, the run tries as it always did
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return 0;  // not even one more task can be had, let alone a team
  }
  if (child == 0) {
    close(channel[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    // Once the first thread runs the region's body, the runtime has started the
    // whole team; leaving from there spares the wait at the region's end.
#pragma omp parallel
    if (omp_get_thread_num() == 0) {
      const int granted = omp_get_num_threads();
      const bool sent = write(channel[1], &granted, sizeof granted) == static_cast<ssize_t>(sizeof granted);
      _exit(sent ? 0 : 1);
    }
    _exit(1);
  }
  close(channel[1]);
  int granted = 0;
  const bool received = read(channel[0], &granted, sizeof granted) == static_cast<ssize_t>(sizeof granted);
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return received && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? granted : 0;
#endif
}

// Ends the run with a line of ours when the team cannot start at all; a runtime
// that grants fewer threads than asked gets that many asked of it, which changes
// nothing in the output.
void startThreadsOrRefuse() {
  const int asked = omp_get_max_threads();
  const int granted = threadsGranted(asked);
  if (granted >= asked) return;
  if (granted > 0) {
    // A runtime free to adjust the team keeps doing so.
    if (!omp_get_dynamic()) omp_set_num_threads(granted);
    return;
  }
  const char* setting = std::getenv("OMP_NUM_THREADS");
  const std::string source =
      setting == nullptr ? "OMP_NUM_THREADS is not set" : "OMP_NUM_THREADS=" + pelorine::citedText(setting);
  throw pelorine::FatalError("Error: cannot start the " + std::to_string(asked) +
                                 " threads of the alignment passes (" + source +
                                 "); set OMP_NUM_THREADS to fewer threads, or allow more processes or memory.\n",
                             pelorine::Stream::Err);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  try {
    startThreadsOrRefuse();
    return pelorine::runPelorine(arguments);
  } catch (const pelorine::FatalError& error) {
    // An empty text means the message was written where it belongs already.
    std::cout.flush();
    std::ostream& stream = error.stream() == pelorine::Stream::Out ? std::cout : std::cerr;
    // The whole text: a NUL byte cited from an input file must not cut it short.
    stream.write(error.message().data(), static_cast<std::streamsize>(error.message().size()));
    stream.flush();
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
