#include "app/ThreadStart.hpp"

#include <omp.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/Refinement.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/MessageText.hpp"

namespace pelorine {
namespace {

#if !defined(_WIN32)
// A child of a process with threads has only the thread that forked it, and an
// OpenMP runtime that had started a team may wait there for the others forever.
bool aloneInProcess() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return false;
  int count = 0;
  for (const auto& task : tasks) {
    (void)task;
    if (++count > 1) return false;
  }
  return count == 1;
}
#endif

// How many threads the runtime started for a team of `asked`, tried in a child
// process; 0 when it could not start them (it ends the process with its own
// message then, or crashes). `asked` when the check cannot be made.
int threadsGranted(int asked) {
#if defined(_WIN32)
  return asked;
#else
  if (asked <= 1 || !aloneInProcess()) return asked;
  int channel[2];
  if (pipe(channel) != 0) return asked;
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
    // whole team; leaving from there spares the wait at the region's end. The
    // team is the one the passes ask for, whatever OMP_NUM_THREADS says.
#pragma omp parallel num_threads(asked)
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

}  // namespace

int startThreadsOrRefuse(int asked, bool askedByOption) {
  // Only the reference engine's passes run in an OpenMP team; the fast engine, the
  // measures and the polishing stage start their threads themselves, as many as
  // their work can use.
  if (!passesRunInAnOpenMPTeam()) return asked;
  return startTeamOrRefuse(asked, askedByOption);
}

int startTeamOrRefuse(int asked, bool askedByOption) {
  const int granted = threadsGranted(asked);
  if (granted >= asked) return asked;
  if (granted > 0) {
    // A runtime free to adjust the team keeps doing so; the output is the same.
    return omp_get_dynamic() ? asked : granted;
  }
  const char* setting = std::getenv("OMP_NUM_THREADS");
  const std::string source = askedByOption     ? "--threads " + std::to_string(asked)
                             : setting == nullptr ? std::string("OMP_NUM_THREADS is not set")
                                                  : "OMP_NUM_THREADS=" + citedText(setting);
  throw FatalError("Error: cannot start the " + std::to_string(asked) + " threads of the alignment passes (" +
                       source + "); ask for fewer threads, or allow more processes or memory.\n",
                   Stream::Err);
}

}  // namespace pelorine
