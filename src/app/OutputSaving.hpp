// How the program's runs save their alignment: the output file replaced safely,
// gzip-compressed for a ".gz" name, or standard output for "-"; and the checks of
// the output made before the work.
#pragma once

#include <streambuf>
#include <string>

#include "core/RunContext.hpp"

namespace pelorine {

// The output name that means standard output.
inline const std::string kStandardOutputName = "-";

// Writes the alignment text to outputFile ("-": alignmentOutput, or standard output
// when that is null), gzip-compressed when the name ends in ".gz". A failure is
// reported on standard error and gives false.
bool saveText(const std::string& outputFile, const std::string& text, std::streambuf* alignmentOutput);

// Lets the context's runs save as the program does, with "-" going to
// alignmentOutput (null: standard output as it stands).
void saveAsTheProgram(RunContext& context, std::streambuf* alignmentOutput = nullptr);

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
// (saved through saveText with "-").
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
