#include "app/CommandLine.hpp"

namespace pelorine {

int runPelorine(const std::vector<std::string>&) { return 0; }

}  // namespace pelorine
