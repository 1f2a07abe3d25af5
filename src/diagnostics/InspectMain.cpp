// pelorine-inspect: shows what one refinement run starts from, for a person
// looking into a run by hand. It takes Pelorin's own options and builds the same
// configuration, then prints the settings, the initial profile and, for one
// sequence, the dynamic-programming tables of its alignment against that profile.
// It writes no alignment file.
//
//   pelorine-inspect [-s SEQUENCE] PELORIN-OPTIONS
//
// SEQUENCE is the 0-based sequence index (default 0); -s must come first.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "config/PelorineInitializer.hpp"
#include "diagnostics/MatrixDumps.hpp"
#include "diagnostics/ProfileDumps.hpp"
#include "diagnostics/SettingsDumps.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/SequenceProfile.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

struct InspectRequest {
  int sequenceIndex = 0;
  std::vector<std::string> pelorinArguments;  // program name first, as Pelorin gets them
};

InspectRequest splitArguments(const std::vector<std::string>& arguments) {
  InspectRequest request;
  std::size_t next = 1;
  if (arguments.size() > 1 && arguments[1] == "-s") {
    if (arguments.size() < 3) throw FatalError("Error: pelorine-inspect: -s needs a sequence index\n");
    const std::string& text = arguments[2];
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000000L) {
      throw FatalError("Error: pelorine-inspect: -s " + text + " is not a sequence index (0, 1, 2, ...)\n");
    }
    request.sequenceIndex = static_cast<int>(value);
    next = 3;
  }
  request.pelorinArguments.push_back(arguments.empty() ? "pelorine-inspect" : arguments[0]);
  if (next < arguments.size()) {
    request.pelorinArguments.insert(request.pelorinArguments.end(), arguments.begin() + static_cast<long>(next),
                                    arguments.end());
  }
  return request;
}

// The configuration Pelorin would build for these options; in the estimation
// mode that is the one of the first iteration.
std::unique_ptr<PelorineInitializer> inspectedConfiguration(CommandLineOptions options) {
  if (options.inputFile.empty()) throw FatalError("Error: pelorine-inspect: no input file given (-i)\n");
  if (options.startingAlignmentFile.empty()) {
    throw FatalError("Error: pelorine-inspect: no starting alignment file given (-a)\n");
  }
  // Nothing is written, so the default name is only shown, never warned about.
  if (options.outputFile.empty()) options.outputFile = defaultOutputName(options.inputFile);
  return buildConfiguration(options);
}

// The reference fill expects every code to index the scoring matrix; a code
// outside it is reported instead of read.
void checkCodes(const Profile& profile, const WeightMatrix& S, const std::string& what) {
  const std::size_t scorable = scorableCodes(S);
  for (std::size_t i = 0; i < profile.columns.size(); ++i) {
    for (const auto& [code, site] : profile.columns[i].sites) {
      if (!isScorable(code, scorable)) {
        throw FatalError("Error: pelorine-inspect: " + what + " column " + std::to_string(i + 1) +
                         " holds residue code " + std::to_string(code) +
                         ", which has no entry in the residue weight matrix\n");
      }
    }
  }
}

int inspect(const std::vector<std::string>& arguments) {
  InspectRequest request = splitArguments(arguments);
  std::unique_ptr<PelorineInitializer> configuration =
      inspectedConfiguration(parseCommandLine(request.pelorinArguments));
  std::cout << dumpSettings(*configuration);

  Profile mainProfile;
  buildInitialProfile(mainProfile, configuration->startingAlignmentFile, configuration->alphabet);
  std::cout << "\n\t\tINITIAL PROFILE\n\t\t===============\n\n" << profileReport(mainProfile, configuration->alphabet);

  const int sequenceCount = static_cast<int>(configuration->sequences.size());
  const int k = request.sequenceIndex;
  if (k >= sequenceCount) {
    throw FatalError("Error: pelorine-inspect: sequence " + std::to_string(k) + " asked for, but " +
                     configuration->inputFile + " holds " + std::to_string(sequenceCount) +
                     " sequences (indices start at 0)\n");
  }
  const FSequence& sequence = configuration->sequences[static_cast<std::size_t>(k)];
  const FNW& aligner = configuration->aligners[static_cast<std::size_t>(k)];
  Profile sequenceProfile;
  buildSequenceProfile(sequenceProfile, sequence, k);
  if (mainProfile.columns.empty()) {
    throw FatalError("Error: pelorine-inspect: " + configuration->startingAlignmentFile + " gives an empty profile\n");
  }
  if (sequenceProfile.columns.empty()) {
    throw FatalError("Error: pelorine-inspect: sequence " + std::to_string(k) + " (" + sequence.name + ") of " +
                     configuration->inputFile + " has no residues\n");
  }
  checkCodes(mainProfile, aligner.motifMatrix(), configuration->startingAlignmentFile + ":");
  checkCodes(sequenceProfile, aligner.motifMatrix(), "sequence " + std::to_string(k) + " (" + sequence.name + "):");

  const std::size_t rows = mainProfile.columns.size() + 1;
  const std::size_t columns = sequenceProfile.columns.size() + 1;
  ScoreTable M(rows, std::vector<double>(columns, 0.0));
  ScoreTable V = M;
  ScoreTable H = M;
  DirectionTable DM(rows, std::vector<std::uint64_t>(columns, 0));
  DirectionTable DV = DM;
  DirectionTable DH = DM;
  double endState =
      aligner.fillScoreMatrices(mainProfile, sequenceProfile, M, V, H, DM, DV, DH, aligner.motifMatrix());

  std::cout << "\n\t\tSEQUENCE " << k << ": " << sequence.name << "\n";
  std::cout << dumpParameters(aligner, configuration->alphabet);
  std::cout << "\nRows are profile columns, columns are the sequence's residues (row and column 0: "
               "terminal gaps).\nEach cell: horizontal-gap state and match state on top, vertical-gap state "
               "below.\n";
  std::cout << dumpAllValues(M, V, H) << dumpAllDirections(DM, DV, DH);
  std::cout << "\nEnd state: " << static_cast<unsigned>(endState) << " (1 match, 2 vertical gap, 3 horizontal gap)\n";
  return 0;
}

}  // namespace
}  // namespace pelorine

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  try {
    return pelorine::inspect(arguments);
  } catch (const pelorine::FatalError& error) {
    pelorine::writeFatalError(error);
    return 1;
  } catch (const std::out_of_range& error) {
    // The matrix dumps look letters up with a bounds test.
    std::cout.flush();
    std::cerr << "Error: pelorine-inspect: a residue weight matrix has more rows than the alphabet has letters ("
              << error.what() << ")\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "Error: pelorine-inspect ran out of memory\n";
    return 1;
  }
}
