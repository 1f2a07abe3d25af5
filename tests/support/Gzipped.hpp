// Compressed fixtures for the tests of gzip inputs.
#pragma once

#include <string>

namespace pelorine::test {

// text as one gzip member, the way gzip itself would write it.
std::string gzipped(const std::string& text);

}  // namespace pelorine::test
