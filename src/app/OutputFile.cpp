#include "app/OutputFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace pelorine {
namespace {

namespace fs = std::filesystem;

bool writeAll(int descriptor, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Truncates and writes the file itself: for devices and pipes, and for a file in a
// directory where no temporary file can be made.
bool writeInPlace(const std::string& path, const std::string& text) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  const bool written = writeAll(descriptor, text);
  return ::close(descriptor) == 0 && written;
}

// The standard stream (1 or 2) that already writes into this file, or -1. Such
// a file gets the text through that stream, after what the run has printed so far:
// replacing or truncating it would lose those lines, and the stream would go on
// writing over the text at its own offset.
int standardStreamOf(const struct stat& file) {
  for (int descriptor : {1, 2}) {
    struct stat stream {};
    if (::fstat(descriptor, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) {
      return descriptor;
    }
  }
  return -1;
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

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& text) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists) {
    const int stream = standardStreamOf(existing);
    if (stream >= 0) {
      std::cout.flush();
      std::cerr.flush();
      return writeAll(stream, text);
    }
  }
  if (isSystemPath(path) || (exists && !S_ISREG(existing.st_mode))) return writeInPlace(path, text);

  const fs::path target = followLinks(path);
  if (target.empty()) return false;
  // A file the user may not write stays as it is, as if written in place.
  if (exists) {
    const int probe = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (probe < 0) return false;
    ::close(probe);
  }

  // A short name of our own beside the target, created exclusively: the target's
  // name may already be as long as a name can be, and no other file is ever taken over.
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (directory / ".pelorine-XXXXXX").string();
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    // A directory the user may not write to can still hold a file the user may
    // write; it is then written in place, without the safety of the rename.
    return exists && writeInPlace(target.string(), text);
  }
  bool written = writeAll(descriptor, text);
  written = ::fchmod(descriptor, exists ? (existing.st_mode & 07777) : newFileMode()) == 0 && written;
  written = ::close(descriptor) == 0 && written;
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace pelorine
