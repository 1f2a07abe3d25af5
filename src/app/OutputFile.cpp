#include "app/OutputFile.hpp"

#include <sys/stat.h>

#include <cstring>

namespace pelorine {

int standardStreamOf(const struct stat& file) {
  for (int descriptor : {1, 2}) {
    struct stat stream {};
    if (::fstat(descriptor, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) {
      return descriptor;
    }
  }
  return -1;
}

std::string writeFailureMessage(const std::string& path, const WriteOutcome& outcome) {
  if (outcome.failure == WriteOutcome::Failure::Open) return "Unable to open file: " + path + " for writing.";
  return "Error: cannot write " + path + ": " + std::strerror(outcome.error) + "\n";
}

}  // namespace pelorine
