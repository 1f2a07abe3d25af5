// The starting alignment as a run reads it, once: its bytes and its records by the
// FASTA line rules, rows in upper case with '.' read as '-', nothing trimmed. The
// measures, the input checks, the mismatch warning and the initial profile all take
// their view of the file from here, each refusing what it refuses in its own words.
#pragma once

#include <memory>
#include <string>

#include "sequence/FastaInput.hpp"

namespace pelorine {

using StartingAlignment = FastaInput;

// Reads the source's file as the run's first reader of it does; records in hand are
// given as they are. A file that does not open gives a StartingAlignment that says
// so, for each reader to refuse in its words; one that opens but cannot be read, or
// shows that it is no FASTA text, ends the run with a message naming fileRole
// ("alignment file") and the file.
std::shared_ptr<const StartingAlignment> readStartingAlignment(const InputSource& source, const std::string& fileRole);

// The starting alignment that file holds now because text was just written to it
// (uncompressed, as a reader gets it): what readStartingAlignment would give.
std::shared_ptr<const StartingAlignment> startingAlignmentWritten(const std::string& file,
                                                                  std::shared_ptr<const std::string> text);

}  // namespace pelorine
