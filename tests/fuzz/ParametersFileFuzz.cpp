// The parameters file of the parameters-file mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.hpp"
#include "config/ParametersFile.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::inputFile("params.txt", data, size);
  try {
    // The result is dropped: a FatalError is an ordinary refusal, and only another exception, a
    // crash or a sanitizer report ends the fuzzing.
    readParametersFile(path);
  } catch (const FatalError&) {
  }
  return 0;
}
