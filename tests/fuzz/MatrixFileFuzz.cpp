// The substitution-matrix files: whatever they hold, the run gets a square table
// with a row for every code of a nucleotide alphabet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.hpp"
#include "config/BuiltInMatrix.hpp"
#include "config/ParametersFile.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::inputFile("scores.mat", data, size);
  try {
    const WeightMatrix matrix = readMatrixFile(path);
    if (matrix.size() != static_cast<std::size_t>(kMatrixSize)) fuzz::fail("not five rows");
    for (const auto& row : matrix) {
      if (row.size() != matrix.size()) fuzz::fail("a row of another length");
    }
  } catch (const FatalError&) {
  }
  return 0;
}
