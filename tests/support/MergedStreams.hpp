// Capturing what the process itself writes to standard output and standard error.
#pragma once

#include <functional>
#include <string>

namespace pelorine::test {

// Runs body with standard output and standard error sent into the file at path, as
// "> path 2>&1" does, and gives what both wrote there, in order.
std::string mergedStreamsOf(const std::string& path, const std::function<void()>& body);

}  // namespace pelorine::test
