#include "app/CommandLine.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "app/Help.hpp"
#include "app/Iteration.hpp"
#include "app/RunDriver.hpp"
#include "config/PelorineInitializer.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

const char* const kOptionString = "bvhi:o:p:m:l:a:q:w:e:r:f:c:t:";
constexpr int kUnknownOption = '?';

// One option as the scanner reports it: its letter, or kUnknownOption for a letter
// not in the option string and for an option whose argument is missing.
struct ScannedOption {
  int letter;
  std::string argument;
};

// The only place that knows about getopt, so a stand-in can replace it where the C
// library has none. The leading '-' makes getopt hand back every word that is not
// an option (code 1) instead of stopping there, whatever POSIXLY_CORRECT says; those
// words are dropped here.
std::vector<ScannedOption> scanOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string optionString = std::string("-") + kOptionString;
  opterr = 0;
  optind = 0;  // glibc: start afresh, so the scanner can be used more than once
  std::vector<ScannedOption> scanned;
  int letter = 0;
  while ((letter = getopt(static_cast<int>(words.size()), argv.data(), optionString.c_str())) != -1) {
    if (letter == 1) continue;
    scanned.push_back({letter, optarg != nullptr && letter != kUnknownOption ? optarg : ""});
  }
  optind = 0;
  return scanned;
}

double toNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

void runChosenMode(CommandLineOptions& options);

const char* const kNoInputFile =
    "**Error: Input file was not defined.\nPlease type Pelorin -h for usage instructions\n"
    "******** Pelorine will now terminate\n";
const char* const kNoStartingAlignment =
    "**Error: Starting Alignmnet file was not defined.\nPlease type Pelorin -h for usage instructions\n"
    "******** Pelorine will now terminate\n";

}  // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  for (const ScannedOption& option : scanOptions(arguments)) {
    const std::string& value = option.argument;
    switch (option.letter) {
      case 'i': options.inputFile = value; break;
      case 'o': options.outputFile = value; break;
      case 'a': options.startingAlignmentFile = value; break;
      case 'p': options.parametersFile = value; options.hasParametersFile = true; break;
      case 'm': options.motifMatrixFile = value; options.hasMotifMatrixFile = true; break;
      case 'l': options.aligningMatrixFile = value; options.hasAligningMatrixFile = true; break;
      case 'q': options.HGOP = toNumber(value); options.hasHGOP = true; break;
      case 'w': options.HGEP = toNumber(value); options.hasHGEP = true; break;
      case 'e': options.VGOP = toNumber(value); options.hasVGOP = true; break;
      case 'r': options.VGEP = toNumber(value); options.hasVGEP = true; break;
      case 'f': options.bonusFactor = toNumber(value); options.hasBonusFactor = true; break;
      case 'c': options.coefficient = toNumber(value); options.hasCoefficient = true; break;
      // Wraps as a 32-bit value like the C library's long-to-int conversion does.
      case 't': options.iterationLimit = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10)); break;
      case 'v': options.verbose = true; break;
      case 'b': break;
      case 'h':
      default: printHelp(); break;
    }
  }
  return options;
}

RunMode chooseRunMode(const CommandLineOptions& options) {
  if (options.hasParametersFile && (options.hasMotifMatrixFile || options.hasAligningMatrixFile)) {
    return RunMode::ParametersFile;
  }
  if (options.hasHGOP && options.hasHGEP && options.hasVGOP && options.hasVGEP && options.hasBonusFactor &&
      options.hasCoefficient) {
    return RunMode::Explicit;
  }
  return RunMode::Estimation;
}

void fillMatrixFileNames(CommandLineOptions& options) {
  if (options.aligningMatrixFile.empty()) options.aligningMatrixFile = options.motifMatrixFile;
  if (options.motifMatrixFile.empty()) options.motifMatrixFile = options.aligningMatrixFile;
}

// A backslash ends a folder too, as in Windows names (D:\in\seqs.fa); the '/'
// written after it is a separator for Windows as well.
std::string defaultOutputName(const std::string& inputFile) {
  const std::size_t separator = inputFile.find_last_of("/\\");
  if (separator == std::string::npos) return "Pelorine.fasta";
  return inputFile.substr(0, separator) + "/Pelorine.fasta";
}

int runPelorine(const std::vector<std::string>& arguments) {
  CommandLineOptions options = parseCommandLine(arguments);

  if (options.inputFile.empty()) throw FatalError(kNoInputFile, Stream::Err);
  if (options.outputFile.empty()) {
    options.outputFile = defaultOutputName(options.inputFile);
    std::cout << "**Warning:The output file has not been specified. The default output filename: "
              << options.outputFile
              << " will be used.\nNote:If the output file exists, it will be automatically overwritten.";
  }
  if (options.startingAlignmentFile.empty()) throw FatalError(kNoStartingAlignment, Stream::Err);
  // Before anything is read or written: the sequences would be lost.
  if (outputOverwritesInput(options.inputFile, options.outputFile)) {
    throw FatalError("Error: output file " + options.outputFile + " is the sequences file " + options.inputFile +
                         " itself; Pelorine never writes over its input. Name another output file with -o.\n",
                     Stream::Err);
  }

  // With -o - standard output carries the alignment alone, and a message meant
  // for it goes to standard error with the rest.
  const AlignmentOnStandardOutput alignmentOnly(options.outputFile == kStandardOutputName);
  try {
    runChosenMode(options);
  } catch (const FatalError& error) {
    if (alignmentOnly.active() && error.stream() == Stream::Out) throw FatalError(error.message(), Stream::Err);
    throw;
  }
  return 0;
}

namespace {

void runChosenMode(CommandLineOptions& options) {
  switch (chooseRunMode(options)) {
    case RunMode::ParametersFile: {
      fillMatrixFileNames(options);
      PelorineInitializer configuration(options.inputFile, options.outputFile, options.parametersFile,
                                        options.motifMatrixFile, options.aligningMatrixFile,
                                        options.startingAlignmentFile, options.verbose);
      run(configuration);
      break;
    }
    case RunMode::Explicit: {
      PelorineInitializer configuration(options.inputFile, options.outputFile, options.startingAlignmentFile,
                                        options.verbose, options.HGOP, options.HGEP, options.VGOP, options.VGEP,
                                        options.bonusFactor, options.coefficient);
      run(configuration);
      break;
    }
    case RunMode::Estimation:
      iterateRefinement(options.inputFile, options.outputFile, options.startingAlignmentFile,
                        options.iterationLimit, options.verbose);
      break;
  }
}

}  // namespace

}  // namespace pelorine
