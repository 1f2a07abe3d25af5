// A condition that ends the run. It carries the exact text the user sees and the
// stream it belongs on; the entry point writes it there and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace pelorine {

enum class Stream { Out, Err };

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message, Stream stream = Stream::Err)
      : std::runtime_error(message), message_(message), stream_(stream) {}

  // The whole text, byte for byte. what() is a C string and stops at the first
  // NUL byte, so this is what gets written.
  const std::string& message() const { return message_; }
  Stream stream() const { return stream_; }

 private:
  std::string message_;
  Stream stream_;
};

// Writes the message whole on its stream, after whatever standard output holds, as
// every entry point does with a FatalError before it exits with status 1.
void writeFatalError(const FatalError& error);

// A file that cannot be opened or read, as opposed to one whose content is refused:
// a caller of the library tells the two apart by this type.
class FileError : public FatalError {
 public:
  using FatalError::FatalError;
};

// A file that could not be opened. A check that reads a file ahead of the reader
// that reports it tells this refusal from the others by its type.
class FileNotOpened : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace pelorine
