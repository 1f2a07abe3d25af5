// Prints the penalties, bonus factor and coefficient that the estimation mode
// derives from a starting alignment, as explicit-mode options to the last bit, so
// that an explicit run can do exactly the work of an estimating one:
//   estimated-options ALIGNMENT  ->  -q ... -w ... -e ... -r ... -f ... -c ...
#include <cstdio>
#include <exception>

#include "config/AlignmentMetrics.hpp"
#include "config/ParameterEstimation.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: estimated-options ALIGNMENT\n");
    return 2;
  }
  try {
    const pelorine::AlignmentMetrics metrics(argv[1]);
    const pelorine::EstimatedParameters p = pelorine::estimateParameters(metrics.meanIdentity);
    std::printf("-q %.17g -w %.17g -e %.17g -r %.17g -f %.17g -c %.17g\n", p.penalties.HGOP, p.penalties.HGEP,
                p.penalties.VGOP, p.penalties.VGEP, p.bonusFactor, p.coefficient);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "estimated-options: %s\n", error.what());
    return 1;
  }
  return 0;
}
