/*
 * Keeps each warning before deciding whether to print, so a silent caller still receives it.
 */
#include "sequence/Warnings.hpp"

#include <iostream>

namespace pelorine {

void warn(const std::string& line) {
  Warnings& warnings = WarningsTo::current();
  warnings.lines.push_back(line);
  if (!warnings.print) return;
  std::cout.flush();
  std::cerr << line << std::flush;
}

}  // namespace pelorine
