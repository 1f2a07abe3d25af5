// Saving the output file so that a run that fails while writing never leaves a
// truncated file behind: the old content stays until the new one is complete.
#pragma once

#include <string>

namespace pelorine {

// Replaces path with text via a temporary file beside it, so a failed write never
// leaves a truncated file; a link is written through to the file it names. Written
// in place instead: devices and pipes, paths under /dev/ and /proc/, the file that
// standard output or standard error goes to (through that stream), and a writable
// file in a directory where no temporary file can be made. False when the file
// could not be written.
bool writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace pelorine
