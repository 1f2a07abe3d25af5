// The refinement below every entrance: one settings value, the run mode it
// chooses, the configuration that mode builds and the runs it makes. The program
// fills the settings from its command line, the library from its caller's options;
// both call down into refine().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "align/Scoring.hpp"
#include "core/RunContext.hpp"
#include "pelorine/Refine.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FSequence.hpp"
#include "sequence/FastaInput.hpp"

namespace pelorine {

class PelorineInitializer;

// The explicit mode's values: the four non-terminal penalties (the terminal ones
// are 0 in this mode), the bonus factor and the coefficient of the built-in matrix.
struct ExplicitValues {
  GapPenalties penalties;
  double bonusFactor = 0;
  double coefficient = 0;
};

// The explicit mode's values of the installed header's Penalties (the terminal
// penalties 0, as in that mode).
inline ExplicitValues explicitValuesOf(const Penalties& given) {
  return {GapPenalties{given.HGOP, given.HGEP, given.VGOP, given.VGEP, 0, 0}, given.bonusFactor, given.coefficient};
}

// The values of the explicit mode when none is given: those of the installed
// header's Penalties, so that the program and the library share them.
inline ExplicitValues defaultExplicitValues() { return explicitValuesOf(Penalties{}); }

// The threads a caller asks for, or where it asks for none (0), the OpenMP
// default of the calling thread: decided once at an entrance, passed down to every
// stage.
int threadsOrDefault(int asked);

// The parameters-file mode's files; an empty matrix name takes the other one.
struct ParameterFiles {
  std::string parametersFile;
  std::string motifMatrixFile;
  std::string aligningMatrixFile;
};

enum class RunMode { ParametersFile, Explicit, Estimation };

struct RefineSettings {
  // The sequences and the starting alignment: files the runs read, or records in
  // hand; the names the messages cite either way.
  InputSource sequences{std::string()};
  InputSource start{std::string()};
  // The name the run writes and cites.
  std::string outputFile;
  // The parameters-file mode when given; else the explicit mode when these are
  // given; else the estimation mode.
  std::optional<ParameterFiles> parameterFiles;
  std::optional<ExplicitValues> explicitValues;
  // Nucleotides (the alphabet detected from the first record) or proteins.
  ResidueKind residues = ResidueKind::Nucleotide;
  // The estimation mode's limit on its runs.
  int iterationLimit = 5;
  bool verbose = false;
  // The polishing stage on the refined alignment before it is saved.
  bool polish = false;
  // False: nothing is saved, the alignment is only given back.
  bool save = true;
  // The run's threads, for the alignment passes, the measures and the polishing
  // stage alike; the caller decides the number, at least 1.
  int threads = 1;
};

RunMode chooseRunMode(const RefineSettings& settings);

// The configuration the settings' run mode builds (the matrix names completed in
// the parameters-file mode); in the estimation mode, that of the first iteration.
std::unique_ptr<PelorineInitializer> buildConfiguration(const RefineSettings& settings);

// Runs the chosen mode: one run of the first two modes, the estimation mode's
// runs up to its limit. Gives the sequences of the last run, their aligned texts
// the refined alignment (none when the limit is below 1).
std::vector<FSequence> refine(const RefineSettings& settings, RunContext& context);

// Whether the alignment passes run in an OpenMP team (the reference engine), whose
// threads the program makes sure it can start before the run. Nothing else of a
// run starts one.
bool passesRunInAnOpenMPTeam();

}  // namespace pelorine
