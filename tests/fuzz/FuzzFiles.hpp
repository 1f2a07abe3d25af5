// The readers take file names, so every fuzz input goes through a file of its own
// in a directory private to the fuzzing process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelorine::fuzz {

// Writes size bytes to the file called name in the process's directory and gives
// its path. The same name is overwritten by the next input.
std::string inputFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string inputFile(const std::string& name, const std::string& text);

// A path in the same directory that no input has written (for output files).
std::string scratchPath(const std::string& name);

// Ends the process the way libFuzzer reports a crash, with the reason on
// standard error: for results the readers must never give.
[[noreturn]] void fail(const std::string& why);

}  // namespace pelorine::fuzz
