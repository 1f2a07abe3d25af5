/*
 * Gives each fuzzing process a scratch directory of its own and writes the inputs there as files.
 * The directory is made on the first request for a path and removed at normal exit, whereas fail
 * aborts, which skips that removal and keeps the input.
 */
#include "FuzzFiles.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace pelorine::fuzz {
namespace {

// Removed at exit; a crash leaves it behind under the temporary directory, named
// after the process, together with the input that caused it.
class ProcessDirectory {
 public:
  ProcessDirectory() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    path_ = (base / ("pelorine-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path_);
  }
  ~ProcessDirectory() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& directory() {
  static const ProcessDirectory instance;
  return instance.path();
}

}  // namespace

std::string inputFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchPath(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so the check comes after it and also catches a write that fails
  // only then.
  out.close();
  if (!out) fail("cannot write the fuzz input to " + path);
  return path;
}

std::string inputFile(const std::string& name, const std::string& text) {
  return inputFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string scratchPath(const std::string& name) { return directory() + "/" + name; }

void fail(const std::string& why) {
  std::cerr << "fuzz check failed: " << why << std::endl;
  std::abort();
}

}  // namespace pelorine::fuzz
