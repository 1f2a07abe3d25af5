#include "sequence/FatalError.hpp"

#include <iostream>

namespace pelorine {

void writeFatalError(const FatalError& error) {
  std::cout.flush();
  std::ostream& stream = error.stream() == Stream::Out ? std::cout : std::cerr;
  // The whole text: a NUL byte cited from an input file must not cut it short.
  stream.write(error.message().data(), static_cast<std::streamsize>(error.message().size()));
  stream.flush();
}

}  // namespace pelorine
