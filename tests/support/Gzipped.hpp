// Compressed fixtures for the tests of gzip inputs.
#pragma once

#include <string>

namespace pelorine::test {

// text as one gzip member, the way gzip itself would write it.
std::string gzipped(const std::string& text);

// The text of gzip data, as zcat gives it; a test failure when it is not gzip data.
std::string gunzipped(const std::string& data);

}  // namespace pelorine::test
