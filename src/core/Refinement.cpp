/*
 * Picks a run mode from the settings and carries it through. The estimation mode is handed whole
 * to iterateRefinement, which builds a configuration for each run it makes; the other two modes
 * build one configuration here and run it once. Either way the caller gets the sequences of the
 * last run.
 */
#include "core/Refinement.hpp"

#include <omp.h>

#include <algorithm>

#include "align/driver/AlignmentDriver.hpp"
#include "config/PelorineInitializer.hpp"
#include "core/Iteration.hpp"
#include "core/RunDriver.hpp"

namespace pelorine {

// A negative number counts as none asked for, and the result is at least 1.
int threadsOrDefault(int asked) { return asked > 0 ? asked : std::max(1, omp_get_max_threads()); }

// The order decides when both are set: parameter files win over explicit values.
RunMode chooseRunMode(const RefineSettings& settings) {
  if (settings.parameterFiles) return RunMode::ParametersFile;
  if (settings.explicitValues) return RunMode::Explicit;
  return RunMode::Estimation;
}

namespace {

std::unique_ptr<PelorineInitializer> configurationOf(const RefineSettings& settings) {
  switch (chooseRunMode(settings)) {
    case RunMode::ParametersFile: {
      // A copy, since the settings are const and the names are filled in below. With only one
      // matrix named, both end up with that name; with neither, both stay empty.
      ParameterFiles files = *settings.parameterFiles;
      if (files.aligningMatrixFile.empty()) files.aligningMatrixFile = files.motifMatrixFile;
      if (files.motifMatrixFile.empty()) files.motifMatrixFile = files.aligningMatrixFile;
      return std::make_unique<PelorineInitializer>(settings.sequences, settings.outputFile, files.parametersFile,
                                                   files.motifMatrixFile, files.aligningMatrixFile, settings.start,
                                                   settings.verbose, settings.residues);
    }
    case RunMode::Explicit: {
      const ExplicitValues& values = *settings.explicitValues;
      return std::make_unique<PelorineInitializer>(settings.sequences, settings.outputFile, settings.start,
                                                   settings.verbose, values.penalties, values.bonusFactor,
                                                   values.coefficient, settings.residues);
    }
    case RunMode::Estimation: break;
  }
  return std::make_unique<PelorineInitializer>(settings.sequences, settings.outputFile, settings.start,
                                               settings.verbose, settings.residues);
}

}  // namespace

std::unique_ptr<PelorineInitializer> buildConfiguration(const RefineSettings& settings) {
  std::unique_ptr<PelorineInitializer> configuration = configurationOf(settings);
  // The constructors used above take no thread count, so it has to be set before the configuration
  // is run.
  configuration->threads = settings.threads;
  return configuration;
}

std::vector<FSequence> refine(const RefineSettings& settings, RunContext& context) {
  if (chooseRunMode(settings) == RunMode::Estimation) {
    return iterateRefinement(settings, context);
  }
  std::string unsaved;
  const std::unique_ptr<PelorineInitializer> configuration = buildConfiguration(settings);
  // Polishing is asked of the run itself here, while the estimation mode does it after its loop.
  run(*configuration, context, settings.save ? nullptr : &unsaved, nullptr, settings.polish);
  // The configuration ends with this call, so its sequences can be moved out; a member is not
  // moved without the explicit std::move.
  return std::move(configuration->sequences);
}

bool passesRunInAnOpenMPTeam() { return defaultAlignmentEngine() == AlignmentEngine::Reference; }

}  // namespace pelorine
