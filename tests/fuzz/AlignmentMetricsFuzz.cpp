// The alignment metrics reader of the estimation mode: a measurement that is not a
// number must come with the reason the message gives; and the wide, shared count
// must give the readable measure's number to the bit, over the input's lines as rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.hpp"
#include "config/AlignmentMetrics.hpp"
#include "identity/IdentityCounts.hpp"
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

  std::vector<std::string> rows(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n') {
      rows.emplace_back();
    } else {
      rows.back().push_back(static_cast<char>(data[k]));
    }
  }
  const double readable = meanPairwiseIdentity(rows);
  for (IdentityKernel kernel : {IdentityKernel::Words, IdentityKernel::Avx2}) {
    const double fast = fastMeanPairwiseIdentity(rows, 1, IdentitySharing{kernel, 7, 1, 1});
    if (std::memcmp(&fast, &readable, sizeof fast) != 0) fuzz::fail("the wide count differs from the readable one");
  }
  return 0;
}
