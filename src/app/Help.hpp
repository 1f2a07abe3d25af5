// Help: the usage section of ReadMe.txt, from "PROGRAM EXECUTION" up to "BUG REPORTS".
#pragma once

#include <string>

namespace pelorine {

std::string readTextFile(const std::string& name, bool addLineEnds);
void printHelp();

// The same section for --help, which is asked for on purpose: no ReadMe.txt in the
// working directory is no fault, so the built-in copy follows without a message.
void printHelpQuietly();

// The usage section compiled into the binary from the project's ReadMe.txt.
extern const char* const kBuiltInReadMe;

}  // namespace pelorine
