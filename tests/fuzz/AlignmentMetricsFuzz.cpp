// The alignment metrics reader of the estimation mode: a measurement that is not a
// number must come with the reason the message gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.hpp"
#include "config/AlignmentMetrics.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::inputFile("aln.fa", data, size);
  try {
    const AlignmentMetrics metrics(path);
    if (std::isfinite(metrics.meanIdentity)) {
      if (metrics.meanIdentity < 0 || metrics.meanIdentity > 100) fuzz::fail("an identity outside 0 .. 100");
    }
  } catch (const FatalError&) {
  }
  return 0;
}
