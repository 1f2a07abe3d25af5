/*
 * Turns the PELORINE_VERSION macro into one linkable constant.
 */
#include "core/Version.hpp"

namespace pelorine {

// External only through the header's extern; const alone stays file-local.
const char* const kProgramVersion = PELORINE_VERSION;

}  // namespace pelorine
