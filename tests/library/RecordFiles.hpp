// The records of a FASTA file as a library caller hands them over, read plainly:
// a header line starts a record, every other line adds to its text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pelorine/Refine.hpp"
#include "support/TestFiles.hpp"

namespace pelorine::test {

inline std::vector<Record> readRecords(const std::string& path) {
  std::vector<Record> records;
  const std::string text = readFile(path);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '>') {
      records.push_back({line.substr(1), ""});
    } else if (!records.empty()) {
      records.back().text += line;
    }
    at = end + 1;
  }
  return records;
}

}  // namespace pelorine::test
