// Text renderings of a configuration and of sequence lists, for inspection by hand.
#pragma once

#include <string>
#include <vector>

#include "config/PelorineInitializer.hpp"

namespace pelorine {

std::string dumpSettings(const PelorineInitializer& configuration);
std::string dumpSequenceSection(const PelorineInitializer& configuration);
std::string dumpParameterSection(const PelorineInitializer& configuration);
std::string dumpMatrix(const PelorineInitializer& configuration, const WeightMatrix& matrix);
std::string dumpSequenceList(const std::vector<FSequence>& sequences);
std::string dumpWeightList(const std::vector<FSequence>& sequences);
std::string dumpCodeList(const std::vector<FSequence>& sequences);

}  // namespace pelorine
