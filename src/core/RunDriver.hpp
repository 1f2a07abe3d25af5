// One refinement run of a configuration: initial profile, one-sequence profiles,
// the parallel alignment, removal of all-gap columns and the output text, saved
// the way the run's context says.
#pragma once

#include <string>
#include <vector>

#include "config/PelorineInitializer.hpp"
#include "core/RunContext.hpp"

namespace pelorine {

// What a run printed on standard output, on either side of its execution time.
struct RunTranscript {
  std::string beforeTime;
  std::string afterTime;
};

// Runs the configuration. The alignment is saved at its step, or, when keptText is
// given, left there for the caller to save once at the end. When transcript is
// given, it receives a copy of what the run prints on standard output. With polish
// the polishing stage works on the refined alignment before it is saved. Gives
// the text saved (empty when it was kept).
std::string run(PelorineInitializer& configuration, RunContext& context, std::string* keptText = nullptr,
                RunTranscript* transcript = nullptr, bool polish = false);

// Prints what the run of transcript printed, with the execution time of this
// replay in its place.
void replayRun(const RunTranscript& transcript);

// The polishing stage on a run's refined sequences (their aligned texts), on the
// run's threads (0: the OpenMP default), with the pair model of its residues; with
// verbose one line per round.
void polishRefinedAlignment(std::vector<FSequence>& sequences, bool verbose, int threads, ResidueKind residues);

// Writes each record's own residues, in order, over the letters of its aligned text:
// the aligner spells a residue by its code, which every ambiguity letter shares
// with '*', and the output must show the letter the user gave.
void restoreResidueLetters(std::vector<FSequence>& sequences);

// Deletes every column that is '-' in all aligned texts (they share one length).
void removeGapColumns(std::vector<FSequence>& sequences);

// Saves the alignment text through the context (RunContext::saveText). A failure
// is reported there and ends the run with status 1.
void saveAlignment(const std::string& outputFile, const std::string& text, const RunContext& context);

}  // namespace pelorine
