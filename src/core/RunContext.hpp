// What one invocation of the program, or one call of the library, carries across
// the runs it makes. The caller owns it; nothing of it is shared with a run on
// another thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/AlignmentMetrics.hpp"
#include "sequence/InputText.hpp"
#include "sequence/Warnings.hpp"

namespace pelorine {

struct RunContext {
  RunContext() = default;
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The input files, as the readers on the owner's thread see them from now on.
  InputFiles inputs;
  ReadingFrom reading{inputs};
  // The starting alignment's measures, taken once for each distinct text.
  AlignmentMeasures measures;
  MeasuresInUse measuring{measures};
  // The estimation mode runs on the same files several times; the starting
  // alignment's mismatch with the sequences is said once.
  bool mismatchWarned = false;
  // How a run saves its alignment text under the output name: true when saved,
  // else the reason is out on standard error. The program gives its file saving;
  // a library call keeps the text and gives none.
  std::function<bool(const std::string& outputFile, const std::string& text)> saveText;
  // Whether the output is written into as a stream (saved once, at the end);
  // none: it is not.
  std::function<bool(const std::string& outputFile)> outputIsStream;
  // A verbose run's lines may be copied while they go to standard output (to be
  // replayed for a run that is not needed); the copy redirects the process's
  // standard output, which a library call leaves alone.
  bool mayCopyStandardOutput = true;
  // The warnings of the runs, printed on standard error unless warnings.print is
  // turned off, and kept in any case.
  Warnings warnings;
  WarningsTo warningsTo{warnings};
};

}  // namespace pelorine
