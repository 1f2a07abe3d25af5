// The starting alignment as a run reads it, once: its bytes and its records by the
// FASTA line rules, rows in upper case with '.' read as '-', nothing trimmed. The
// measures, the input checks, the mismatch warning and the initial profile all take
// their view of the file from here, each refusing what it refuses in its own words.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sequence/FastaRecords.hpp"

namespace pelorine {

struct StartingAlignment {
  // The name the messages cite.
  std::string file;
  // The bytes read; null when the file could not be opened.
  std::shared_ptr<const std::string> text;
  // At least one record when opened (a text without a header line gives its
  // whole text as one record without a name).
  std::vector<FastaRecord> records;
  // Whether the text holds a header line at all.
  bool hasHeader = false;

  bool opened() const { return text != nullptr; }
};

// Reads file as the run's first reader of it does. A file that does not open gives a
// StartingAlignment that says so, for each reader to refuse in its words; one that
// opens but cannot be read, or shows that it is no FASTA text, ends the run with a
// message naming fileRole ("alignment file") and file.
std::shared_ptr<const StartingAlignment> readStartingAlignment(const std::string& file, const std::string& fileRole);

// The starting alignment that file holds now because text was just written to it
// (uncompressed, as a reader gets it): what readStartingAlignment would give.
std::shared_ptr<const StartingAlignment> startingAlignmentWritten(const std::string& file,
                                                                  std::shared_ptr<const std::string> text);

}  // namespace pelorine
