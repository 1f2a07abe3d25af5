#include "app/Help.hpp"

#include <fstream>
#include <iostream>

namespace pelorine {
namespace {

// The stream is tested before each read, so a file ending in a line end gives one
// more, empty, line. False when the file did not open.
bool readLines(const std::string& name, bool addLineEnds, std::string& text) {
  std::ifstream in(name);
  if (!in.is_open()) return false;
  std::string line;
  while (in.good()) {
    std::getline(in, line);
    text += line;
    if (addLineEnds) text += "\n";
  }
  in.close();
  return true;
}

void printUsageSection(const std::string& text) {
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

}  // namespace

std::string readTextFile(const std::string& name, bool addLineEnds) {
  std::string text;
  if (!readLines(name, addLineEnds, text)) {
    std::cerr << "Unable to open file: " << name << " for reading.";
  }
  return text;
}

void printHelp() { printUsageSection(readTextFile("ReadMe.txt", true)); }

void printHelpQuietly() {
  std::string text;
  readLines("ReadMe.txt", true, text);
  printUsageSection(text);
}

}  // namespace pelorine
