// The polishing stage (--polish): moves blocks of rows against the rest of the
// alignment wherever that raises a consistency objective (the library weight of
// the residue pairs that share a column), and never where it does not, so the
// alignment it returns scores at least as high as the one it was given. Rows keep
// their letters, names and order; no column of gaps only is made. The result is
// the same for every number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "polish/ResidueLibrary.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine::polish {

// The library's settings for amino acids, tuned on protein reference alignments.
LibrarySettings proteinLibrarySettings();

struct PolishSettings {
  // One line per round on standard output.
  bool verbose = false;
  // Rounds over every cut of the tree; the stage also ends after a round that kept
  // no move.
  int roundLimit = 8;
  // The run passes its own count; 0: the OpenMP default (OMP_NUM_THREADS or the
  // processor count).
  int threads = 0;
  // Rows of amino acids rather than nucleotides: the library follows
  // proteinLibrary instead of library.
  bool protein = false;
  LibrarySettings library;
  LibrarySettings proteinLibrary = proteinLibrarySettings();
  // Realignments of two groups larger than this many cells follow a band of at
  // most moveHalfWidth columns either side of the groups' present arrangement.
  std::int64_t moveCellLimit = 1 << 18;
  std::int32_t moveHalfWidth = 128;
};

struct PolishOutcome {
  std::int64_t objectiveBefore = 0;
  std::int64_t objectiveAfter = 0;
  int rounds = 0;
  std::int64_t movesTried = 0;
  std::int64_t movesKept = 0;
};

// Polishes equally long gapped rows ('-' is the gap) in place.
PolishOutcome polishRows(std::vector<std::string>& rows, const PolishSettings& settings);

// Polishes the aligned texts of a run's sequences in place.
PolishOutcome polishAlignment(std::vector<FSequence>& sequences, const PolishSettings& settings);

// The objective of the rows as polishRows scores them (its library is built from
// the rows themselves).
std::int64_t polishObjective(const std::vector<std::string>& rows, const PolishSettings& settings);

}  // namespace pelorine::polish
