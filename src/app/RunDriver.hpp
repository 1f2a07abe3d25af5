// One refinement run of a configuration: initial profile, one-sequence profiles,
// the parallel alignment, removal of all-gap columns and the output file; and where
// the output goes when it is a stream rather than a file to replace.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

#include "app/RunContext.hpp"
#include "config/PelorineInitializer.hpp"

namespace pelorine {

// The output name that means standard output.
inline const std::string kStandardOutputName = "-";

// What a run printed on standard output, on either side of its execution time.
struct RunTranscript {
  std::string beforeTime;
  std::string afterTime;
};

// Runs the configuration. The alignment is saved at its step, or, when keptText is
// given, left there for the caller to save once at the end. When transcript is
// given, it receives a copy of what the run prints on standard output. With polish
// the polishing stage works on the refined alignment before it is saved.
void run(PelorineInitializer& configuration, RunContext& context, std::string* keptText = nullptr,
         RunTranscript* transcript = nullptr, bool polish = false);

// Prints what the run of transcript printed, with the execution time of this
// replay in its place.
void replayRun(const RunTranscript& transcript);

// The polishing stage on a run's refined sequences (their aligned texts), on the
// threads the alignment passes use; with verbose one line per round.
void polishRefinedAlignment(std::vector<FSequence>& sequences, bool verbose);

// Writes each record's own residues, in order, over the letters of its aligned text:
// the aligner spells a residue by its code, which every ambiguity letter shares
// with '*', and the output must show the letter the user gave.
void restoreResidueLetters(std::vector<FSequence>& sequences);

// Deletes every column that is '-' in all aligned texts (they share one length).
void removeGapColumns(std::vector<FSequence>& sequences);

// Writes the alignment text to outputFile ("-": the context's alignment output),
// gzip-compressed when the name ends in ".gz". A failure is reported on standard
// error and ends the run with status 1.
void saveAlignment(const std::string& outputFile, const std::string& text, const RunContext& context);

// Refuses (FatalError, with the reason) an output file that the saving step could
// not write, before anything is read or aligned; changes no file. Standard output
// passes.
void refuseUnwritableOutput(const std::string& outputFile);

// True when outputFile is written into as a stream, not replaced as a file:
// standard output ("-"), a device or pipe, or the file that standard output or
// standard error already goes to. Saved after every run, it would hold the
// records of every run one after the other.
bool outputIsStream(const std::string& outputFile);

// True when outputFile names the existing regular file inputFile, by any path or
// link: writing the alignment there would destroy the input.
bool outputOverwritesInput(const std::string& inputFile, const std::string& outputFile);

// While it lives and is active, whatever the run prints to standard output goes to
// standard error instead, so that standard output carries the alignment alone
// (saved through saveAlignment with "-").
class AlignmentOnStandardOutput {
 public:
  explicit AlignmentOnStandardOutput(bool active);
  AlignmentOnStandardOutput(const AlignmentOnStandardOutput&) = delete;
  AlignmentOnStandardOutput& operator=(const AlignmentOnStandardOutput&) = delete;
  ~AlignmentOnStandardOutput();

  bool active() const { return saved_ != nullptr; }
  // The standard output the alignment goes to while active; null otherwise.
  std::streambuf* alignmentOutput() const { return saved_; }

 private:
  std::streambuf* saved_ = nullptr;
};

}  // namespace pelorine
