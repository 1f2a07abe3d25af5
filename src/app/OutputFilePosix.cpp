#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <system_error>

#include "app/OutputFile.hpp"

namespace pelorine {
namespace {

namespace fs = std::filesystem;

WriteOutcome notOpened(int error) { return {WriteOutcome::Failure::Open, error}; }
WriteOutcome notWritten(int error) { return {WriteOutcome::Failure::Write, error != 0 ? error : EIO}; }

// On failure errno says why.
bool writeAll(int descriptor, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Truncates and writes the file itself: for devices and pipes, which have no old
// text to lose.
WriteOutcome writeInPlace(const std::string& path, const std::string& text) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return notOpened(errno);
  if (!writeAll(descriptor, text)) {
    const int error = errno;
    ::close(descriptor);
    return notWritten(error);
  }
  if (::close(descriptor) != 0) return notWritten(errno);
  return {};
}

// On these file systems every write goes to new blocks, also over blocks the file
// already has, so no space reserved beforehand keeps a write over the old text
// from running out of it half-way.
bool overwritesNeedNewSpace(int descriptor) {
#if defined(__linux__)
  struct statfs system {};
  if (::fstatfs(descriptor, &system) != 0) return false;
  constexpr unsigned long kBtrfs = 0x9123683EUL;
  constexpr unsigned long kZfs = 0x2FC12FC1UL;
  constexpr unsigned long kBcachefs = 0xCA451A4EUL;
  constexpr unsigned long kNilfs = 0x3434UL;
  const auto type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFUL;
  return type == kBtrfs || type == kZfs || type == kBcachefs || type == kNilfs;
#else
  (void)descriptor;
  return false;
#endif
}

WriteOutcome unsafeInPlace(int temporaryError) { return {WriteOutcome::Failure::InPlaceUnsafe, temporaryError}; }

// An existing regular file in a folder where no temporary file can be made
// (temporaryError says why) is written over in place, the one write without the
// rename's safety. Its blocks for the whole new text are reserved first, without
// touching a byte of it: a full disk then refuses the reservation and the old
// text stays as it was. Only then is the new text written over the old one and
// the file cut to its length; overwriting blocks the file has needs no space.
WriteOutcome writeOverReserved(const std::string& path, const std::string& text, int temporaryError) {
  // The C library may reserve by reading each block and writing where it reads
  // zeros (a file system without its own call), which needs the file open for reading.
  int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0 && errno == EACCES) descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return notOpened(errno);
  struct stat file {};
  if (::fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode)) {
    const int error = errno != 0 ? errno : EINVAL;
    ::close(descriptor);
    return notOpened(error);
  }
  if (overwritesNeedNewSpace(descriptor)) {
    ::close(descriptor);
    return unsafeInPlace(temporaryError);
  }
  const auto oldSize = file.st_size;
  if (!text.empty()) {
    const int reserved = ::posix_fallocate(descriptor, 0, static_cast<off_t>(text.size()));
    if (reserved != 0) {
      // A failed reservation may have grown the file by zeros; its text is untouched.
      if (::ftruncate(descriptor, oldSize) != 0) {
        // Nothing more can be done: the old bytes are there, followed by zeros.
      }
      ::close(descriptor);
      // Without a way to reserve, a write over the old text could lose it half-way.
      if (reserved == EOPNOTSUPP || reserved == ENOSYS || reserved == EINVAL || reserved == EBADF)
        return unsafeInPlace(temporaryError);
      return notWritten(reserved);
    }
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::pwrite(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written == 0 ? EIO : errno;
      ::close(descriptor);
      return notWritten(error);
    }
    done += static_cast<std::size_t>(written);
  }
  if (::ftruncate(descriptor, static_cast<off_t>(text.size())) != 0) {
    const int error = errno;
    ::close(descriptor);
    return notWritten(error);
  }
  if (::close(descriptor) != 0) return notWritten(errno);
  return {};
}

// Special files are named by these paths; they are written as they are, never
// replaced (-o /dev/stdout, /dev/fd/3, /proc/self/fd/3).
bool isSystemPath(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// The file a chain of links ends at, existing or not, so that a link, dangling or
// not, is written through instead of being replaced by a plain file. Empty when
// the chain does not end.
fs::path followLinks(fs::path path) {
  constexpr int kMaximumLinks = 40;  // the kernel's own limit
  std::error_code error;
  for (int hop = 0; hop < kMaximumLinks; ++hop) {
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A temporary file that a termination signal must not leave behind. Its name is
// kept where a signal handler may read it; the handler removes the file, puts the
// signal's default action back and raises it again, so the run ends with the
// status the signal gives. The handlers are in place only while the file exists;
// a signal the run was started with ignored (nohup) stays ignored.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
char temporaryName[PATH_MAX];
volatile std::sig_atomic_t temporaryExists = 0;
pthread_t writerThread;

// Any thread may receive a signal sent to the process: another one hands it to
// the writing thread, which blocks it while the file is being created or renamed,
// so the file and its recorded name never disagree when the handler runs.
extern "C" void removeTemporaryAndEnd(int signal) {
  if (pthread_equal(pthread_self(), writerThread) == 0) {
    const int saved = errno;
    pthread_kill(writerThread, signal);
    errno = saved;
    return;
  }
  if (temporaryExists != 0) ::unlink(temporaryName);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

class TemporaryFile {
 public:
  // Creates a new file from a mkstemp template; descriptor() is -1 and errno says
  // why when it could not be made.
  explicit TemporaryFile(const std::string& nameTemplate) {
    // Longer names fail in the kernel all the same.
    if (nameTemplate.size() >= sizeof temporaryName) {
      errno = ENAMETOOLONG;
      return;
    }
    guarding_ = true;
    std::memcpy(temporaryName, nameTemplate.c_str(), nameTemplate.size() + 1);
    writerThread = pthread_self();
    sigemptyset(&signals_);
    for (int signal : kTerminationSignals) sigaddset(&signals_, signal);
    struct sigaction removing {};
    removing.sa_handler = removeTemporaryAndEnd;
    removing.sa_mask = signals_;
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
      sigaction(kTerminationSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kTerminationSignals[i], &removing, nullptr);
    }
    block();
    descriptor_ = ::mkstemp(temporaryName);
    const int error = errno;
    temporaryExists = descriptor_ >= 0 ? 1 : 0;
    unblock();
    errno = error;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Removes the file unless it was renamed, then puts the handlers back; a signal
  // that came meanwhile is then acted on as it would have been without them.
  ~TemporaryFile() {
    if (!guarding_) return;
    if (descriptor_ >= 0 && !closed_) ::close(descriptor_);
    block();
    if (temporaryExists != 0) ::unlink(temporaryName);
    temporaryExists = 0;
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
      sigaction(kTerminationSignals[i], &previous_[i], nullptr);
    }
    unblock();
  }

  int descriptor() const { return descriptor_; }

  bool close() {
    closed_ = true;
    return ::close(descriptor_) == 0;
  }

  bool renameTo(const std::string& target) {
    block();
    const bool renamed = ::rename(temporaryName, target.c_str()) == 0;
    const int error = errno;
    if (renamed) temporaryExists = 0;
    unblock();
    errno = error;
    return renamed;
  }

 private:
  void block() { pthread_sigmask(SIG_BLOCK, &signals_, &mask_); }
  void unblock() { pthread_sigmask(SIG_SETMASK, &mask_, nullptr); }

  sigset_t signals_{};
  sigset_t mask_{};
  struct sigaction previous_[std::size(kTerminationSignals)] {};
  int descriptor_ = -1;
  bool guarding_ = false;
  bool closed_ = false;
};

// The file path names, behind its links, into target; an existing one is opened
// for appending and closed again, so that one the user may not write is refused
// while not a byte of it changes.
WriteOutcome reachTarget(const std::string& path, bool exists, fs::path& target) {
  target = followLinks(path);
  if (target.empty()) return notOpened(ELOOP);
  if (exists) {
    const int probe = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (probe < 0) return notOpened(errno);
    ::close(probe);
  }
  return {};
}

// A short name of our own beside the target, created exclusively: the target's
// name may already be as long as a name can be, and no other file is ever taken over.
std::string temporaryBeside(const fs::path& target) {
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return (directory / ".pelorine-XXXXXX").string();
}

}  // namespace

WriteOutcome writeFileAtomically(const std::string& path, const std::string& text) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // A name that cannot even be looked up (too long, a loop of links, a file taken
  // for a directory, a directory that may not be searched) cannot be opened either.
  // A file too large for this build's stat is there all the same and is replaced.
  if (!exists && errno != ENOENT && errno != EOVERFLOW) return notOpened(errno);
  if (exists) {
    const int stream = standardStreamOf(existing);
    if (stream >= 0) {
      std::cout.flush();
      std::cerr.flush();
      if (!writeAll(stream, text)) return notWritten(errno);
      return {};
    }
  }
  if (isSystemPath(path) || (exists && !S_ISREG(existing.st_mode))) return writeInPlace(path, text);

  fs::path target;
  if (const WriteOutcome refused = reachTarget(path, exists, target); !refused) return refused;
  TemporaryFile temporary(temporaryBeside(target));
  if (temporary.descriptor() < 0) {
    const int error = errno;
    // Lack of space is no reason to try the file itself: the old text would go.
    if (error == ENOSPC || error == EDQUOT) return notWritten(error);
    // A directory the user may not write to can still hold a file the user may
    // write; it is then written in place, without the safety of the rename.
    if (exists) return writeOverReserved(target.string(), text, error);
    return notOpened(error);
  }
  if (!writeAll(temporary.descriptor(), text)) return notWritten(errno);
  if (::fchmod(temporary.descriptor(), exists ? (existing.st_mode & 07777) : newFileMode()) != 0) {
    return notWritten(errno);
  }
  if (!temporary.close()) return notWritten(errno);
  if (!temporary.renameTo(target.string())) return notWritten(errno);
  return {};
}

WriteOutcome checkOutputWritable(const std::string& path) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT && errno != EOVERFLOW) return notOpened(errno);
  if (exists && S_ISDIR(existing.st_mode)) return notOpened(EISDIR);
  if (exists && (!S_ISREG(existing.st_mode) || standardStreamOf(existing) >= 0)) return {};
  if (isSystemPath(path)) return {};

  fs::path target;
  if (const WriteOutcome refused = reachTarget(path, exists, target); !refused) return refused;
  const TemporaryFile temporary(temporaryBeside(target));
  if (temporary.descriptor() >= 0) return {};
  const int error = errno;
  // Space may be freed while the run works; the write says so if it is not.
  if (error == ENOSPC || error == EDQUOT) return {};
  if (!exists) return notOpened(error);
  const int file = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (file < 0) return notOpened(errno);
  const bool unsafe = overwritesNeedNewSpace(file);
  ::close(file);
  return unsafe ? unsafeInPlace(error) : WriteOutcome{};
}

}  // namespace pelorine
