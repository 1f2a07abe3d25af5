// Saving the output file so that a run that fails while writing never leaves a
// truncated file behind: the old content stays until the new one is complete.
#pragma once

#include <sys/stat.h>

#include <string>

namespace pelorine {

// The standard stream (1 or 2) that already writes into this file, or -1. Such
// a file gets the text through that stream, after what the run has printed so far:
// replacing or truncating it would lose those lines, and the stream would go on
// writing over the text at its own offset.
int standardStreamOf(const struct stat& file);

// What became of a write. It tests as true when the file was written, so callers
// that only need to know whether it worked can keep treating it as a bool.
struct WriteOutcome {
  enum class Failure {
    None,
    // The file could not be opened: its name, its directory or its permissions
    // keep it from being written at all.
    Open,
    // The file opened but its text could not be stored: a full disk, a device
    // that refuses the bytes, an error while closing or replacing it.
    Write,
    // No temporary file can be made beside an existing file (error says why), and
    // its file system cannot promise that a write over it in place finishes: the
    // file is left alone.
    InPlaceUnsafe,
  };
  Failure failure = Failure::None;
  int error = 0;  // the errno value that says why (as std::strerror words it)

  // NOLINTNEXTLINE(google-explicit-constructor): callers test the outcome as a bool, true when saved.
  operator bool() const noexcept { return failure == Failure::None; }
};

// Replaces path with text via a temporary file beside it, so a failed write never
// leaves a truncated file; a link is written through to the file it names. Written
// in place instead: devices and pipes, paths under /dev/ and /proc/, the file that
// standard output or standard error goes to (through that stream), and a writable
// file in a directory where no temporary file can be made. That last one gets the
// space of the whole new text reserved before a byte of it changes, so a full disk
// leaves it as it was; where the file system cannot promise that, it is refused
// (InPlaceUnsafe) and left alone. On POSIX systems a
// termination signal (SIGTERM, SIGINT, SIGHUP) that arrives while the temporary
// file exists removes it before the process ends as the signal says. The
// implementation is the platform's own (OutputFilePosix.cpp, OutputFileWindows.cpp).
WriteOutcome writeFileAtomically(const std::string& path, const std::string& text);

// Whether writeFileAtomically could write path now, found without changing any
// file: a failure it would surely meet at the open (a missing or read-only folder,
// a directory, a file the user may not write, a name too long) or an in-place
// write it would refuse. A temporary file may be made beside path and removed
// again to find out. Devices, pipes and the files of the standard streams are
// taken as writable: opening them could act on them.
WriteOutcome checkOutputWritable(const std::string& path);

// True for an output name ending in ".gz": whatever reads such a name expects gzip data.
bool namesGzipFile(const std::string& path);

// text as one gzip member. The header carries no time and no system, so the same
// text gives the same bytes on every run and platform.
std::string gzipCompressed(const std::string& text);

// The message for a failed write of path, one line: "Unable to open file: X for
// writing." with the reason in brackets when it did not open, "Error: cannot write
// X: reason" when it failed after that, and what to do when writing it in place
// was not safe.
std::string writeFailureMessage(const std::string& path, const WriteOutcome& outcome);

}  // namespace pelorine
