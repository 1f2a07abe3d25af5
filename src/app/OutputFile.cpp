#include "app/OutputFile.hpp"

#include <cstring>

namespace pelorine {

std::string writeFailureMessage(const std::string& path, const WriteOutcome& outcome) {
  if (outcome.failure == WriteOutcome::Failure::Open) return "Unable to open file: " + path + " for writing.";
  return "Error: cannot write " + path + ": " + std::strerror(outcome.error) + "\n";
}

}  // namespace pelorine
