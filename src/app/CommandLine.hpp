// The command line: options, the default output name, the choice of run mode, and
// the entry point that carries a whole invocation to its exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "align/Scoring.hpp"
#include "core/Refinement.hpp"

namespace pelorine {

class PelorineInitializer;

struct CommandLineOptions {
  std::string inputFile;
  std::string outputFile;
  std::string startingAlignmentFile;
  std::string parametersFile;
  std::string motifMatrixFile;
  std::string aligningMatrixFile;
  // -q -w -e -r; the explicit mode's terminal penalties are always 0.
  GapPenalties penalties = defaultExplicitValues().penalties;
  double bonusFactor = defaultExplicitValues().bonusFactor;
  double coefficient = defaultExplicitValues().coefficient;
  int iterationLimit = 5;
  bool verbose = false;
  // --threads; 0: the OpenMP default (OMP_NUM_THREADS or the processor count).
  int threadCount = 0;
  // --polish: the polishing stage runs on the refined alignment before it is written.
  bool polish = false;
  // --protein: the sequences are proteins (without it, nucleotides).
  bool protein = false;
  // --help or --version was answered: the invocation ends there with status 0.
  bool answered = false;
  // Presence flags: the mode choice looks only at these, never at the values.
  bool hasParametersFile = false;
  bool hasMotifMatrixFile = false;
  bool hasAligningMatrixFile = false;
  bool hasHGOP = false;
  bool hasHGEP = false;
  bool hasVGOP = false;
  bool hasVGEP = false;
  bool hasBonusFactor = false;
  bool hasCoefficient = false;
  // Words that are neither options nor option arguments, in order; they are ignored.
  std::vector<std::string> operands;
};

// Parses with getopt semantics; arguments[0] is the program name. -h, an unknown
// option and a missing argument print the help text and parsing goes on. Words
// that start with "--" are the long options --help, --version, --polish, --protein
// and --threads N (also --threads=N); --help and --version stop the parse. Any other such word,
// a bad thread count, and a NaN, infinite or too large number option end the run
// (FatalError), as does -t with text that holds no number at all. A number option
// whose text is not a number as a whole keeps what the C library reads of it, with
// a warning on standard error. An unknown long option close to a known one is
// refused with a hint at that one.
CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments);

RunMode chooseRunMode(const CommandLineOptions& options);

// A single -m or -l names both matrix files of the parameters-file mode: an empty
// aligning-matrix name takes the motif-matrix name, then an empty motif-matrix name
// takes the aligning-matrix name.
void fillMatrixFileNames(CommandLineOptions& options);

// The settings of the refinement the options ask for: the mode chosen from the
// presence flags, the values only of what that mode uses, and the threads of
// --threads or else the OpenMP default.
RefineSettings settingsOf(const CommandLineOptions& options);

// The configuration the options' run mode builds (fillMatrixFileNames applied in the
// parameters-file mode); in the estimation mode, that of the first iteration.
std::unique_ptr<PelorineInitializer> buildConfiguration(const CommandLineOptions& options);

// The directory of the input file (last '/' or '\') joined with "/Pelorine.fasta".
std::string defaultOutputName(const std::string& inputFile);

// The whole invocation; returns the exit status. Fatal errors travel up as
// FatalError and are reported by main.
int runPelorine(const std::vector<std::string>& arguments);

}  // namespace pelorine
