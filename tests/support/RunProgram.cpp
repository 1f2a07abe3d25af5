/*
 * Starts the program in a child process and gathers its exit status and output. Both public run
 * functions go through runWith, which differs for them only in whether a pipe or /dev/null becomes
 * standard input. The child writes its output to files in a temporary directory, which the parent
 * reads once the child has ended. Unlike pipes, the files cannot fill up and stall the child while
 * the parent is still feeding it.
 */
#include "support/RunProgram.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/TestFiles.hpp"

namespace pelorine::test {

namespace {

ProgramResult runWith(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                      const std::string* standardInput, int threads) {
  TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");

  int feed[2] = {-1, -1};
  if (standardInput != nullptr && pipe(feed) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = standardInput != nullptr ? feed[0] : open("/dev/null", O_RDONLY);
    // While the child held its own copy of the write end, its standard input would never reach end
    // of file.
    if (standardInput != nullptr) close(feed[1]);
    // _exit skips the exit handlers and stream buffers copied from the test process; 127 is also
    // the shell's status for a command it cannot find.
    if (out < 0 || err < 0 || in < 0 || chdir(workingDirectory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (threads > 0) setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    std::vector<char*> argv;
    std::string program = PELORIN_EXECUTABLE;
    argv.push_back(program.data());
    // execv takes pointers to non-const characters, so argv points into these copies, which must
    // stay alive until the call.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  if (standardInput != nullptr) {
    close(feed[0]);
    // A program that stops reading early must not stop the test: the rest is dropped.
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < standardInput->size()) {
      const ssize_t written = write(feed[1], standardInput->data() + done, standardInput->size() - done);
      // A write interrupted by a signal before any byte went out is simply repeated.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    // Closing gives the child its end of file; it must come before waitpid, or a child reading to
    // the end would wait forever.
    close(feed[1]);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  ProgramResult result;
  // A child killed by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.standardOutput = readFile(outPath);
  result.standardError = readFile(errPath);
  return result;
}

}  // namespace

ProgramResult runPelorin(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         int threads) {
  return runWith(arguments, workingDirectory, nullptr, threads);
}

ProgramResult runPelorinWithInput(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                  const std::string& standardInput, int threads) {
  return runWith(arguments, workingDirectory, &standardInput, threads);
}

std::string maskExecutionTime(const std::string& standardOutput) {
  const std::string lead = "Execution Time: ";
  std::string masked = standardOutput;
  // Masks each occurrence, so "Execution Time: 12 seconds." becomes "Execution Time: # seconds.";
  // a figure with no space after it stays as it is.
  for (std::size_t at = masked.find(lead); at != std::string::npos; at = masked.find(lead, at + 1)) {
    std::size_t figure = at + lead.size();
    std::size_t end = masked.find(' ', figure);
    if (end == std::string::npos) break;
    masked.replace(figure, end - figure, "#");
  }
  return masked;
}

}  // namespace pelorine::test
