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
      : std::runtime_error(message), stream_(stream) {}

  Stream stream() const { return stream_; }

 private:
  Stream stream_;
};

}  // namespace pelorine
