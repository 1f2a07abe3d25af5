// The project's version as CMake's project() gives it.
#pragma once

namespace pelorine {

extern const char* const kProgramVersion;

}  // namespace pelorine
