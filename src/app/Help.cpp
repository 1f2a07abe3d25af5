#include "app/Help.hpp"

#include <fstream>
#include <iostream>

namespace pelorine {

std::string readTextFile(const std::string& name, bool addLineEnds) {
  std::string text;
  std::ifstream in(name);
  if (!in.is_open()) {
    std::cerr << "Unable to open file: " << name << " for reading.";
    return text;
  }
  // The stream is tested before each read, so a file ending in a line end gives one
  // more, empty, line.
  std::string line;
  while (in.good()) {
    std::getline(in, line);
    text += line;
    if (addLineEnds) text += "\n";
  }
  in.close();
  return text;
}

void printHelp() {
  const std::string text = readTextFile("ReadMe.txt", true);
  const std::size_t start = text.find("PROGRAM EXECUTION");
  if (start == std::string::npos) {
    // No usable read-me here: the same section as it was when the program was built.
    std::cout << kBuiltInReadMe;
  } else {
    const std::size_t end = text.find("BUG REPORTS");
    if (end == std::string::npos || end < start) {
      std::cout << text.substr(start);
    } else {
      std::cout << text.substr(start, end - start);
    }
  }
  std::cout << "\n" << std::flush;
  std::cout << "\n" << std::flush;
}

}  // namespace pelorine
