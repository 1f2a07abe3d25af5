#include "app/CommandLine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <utility>

#include "app/Help.hpp"
#include "app/OutputSaving.hpp"
#include "app/ThreadStart.hpp"
#include "config/NumberLimits.hpp"
#include "config/PelorineInitializer.hpp"
#include "core/OptionChecks.hpp"
#include "core/Version.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"

namespace pelorine {
namespace {

const char* const kOptionString = "bvhi:o:p:m:l:a:q:w:e:r:f:c:t:";
constexpr int kUnknownOption = '?';
// Codes beyond every option letter for the words that start with "--".
constexpr int kHelpWord = 0x100;
constexpr int kVersionWord = 0x101;
constexpr int kThreadsWord = 0x102;
constexpr int kUnknownWord = 0x103;
constexpr int kPolishWord = 0x104;
// A word that is neither an option nor an option's argument.
constexpr int kOperand = 0x105;
constexpr int kProteinWord = 0x106;

// The long options, for the hint at a misspelt one.
const char* const kLongOptionNames[] = {"help", "version", "threads", "polish", "protein"};

const char* const kBlanks = " \t\n\v\f\r";

// One option as the scanner reports it: its letter, or kUnknownOption for a letter
// not in the option string and for an option whose argument is missing, or one of
// the long-option codes.
struct ScannedOption {
  int letter;
  std::string argument;
  // False only for --threads as the last word.
  bool hasArgument = true;
};

bool isLongOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

// The long option at words[at]; returns the index of the word after it (and after
// its argument, when that is the next word, as getopt takes an argument).
std::size_t scanLongOption(const std::vector<std::string>& words, std::size_t at, std::vector<ScannedOption>& scanned) {
  const std::string& word = words[at];
  const std::size_t equals = word.find('=');
  const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  if (equals == std::string::npos && name == "help") {
    scanned.push_back({kHelpWord, ""});
  } else if (equals == std::string::npos && name == "version") {
    scanned.push_back({kVersionWord, ""});
  } else if (equals == std::string::npos && name == "polish") {
    scanned.push_back({kPolishWord, ""});
  } else if (equals == std::string::npos && name == "protein") {
    scanned.push_back({kProteinWord, ""});
  } else if (name == "threads" && equals != std::string::npos) {
    scanned.push_back({kThreadsWord, word.substr(equals + 1)});
  } else if (name == "threads") {
    if (at + 1 >= words.size()) {
      scanned.push_back({kThreadsWord, "", false});
      return at + 1;
    }
    scanned.push_back({kThreadsWord, words[at + 1]});
    return at + 2;
  } else {
    scanned.push_back({kUnknownWord, word});
  }
  return at + 1;
}

// How getopt reads word as an option cluster: "-polish" as "-p olish", "-version"
// as "-v -e rsion" (a letter taking an argument takes the rest of the word).
std::string asGetoptReads(const std::string& word) {
  std::string reading;
  for (std::size_t at = 1; at < word.size(); ++at) {
    if (!reading.empty()) reading += ' ';
    reading += std::string("-") + word[at];
    const char* const letter = std::strchr(kOptionString, word[at]);
    if (letter != nullptr && letter[1] == ':' && at + 1 < word.size()) {
      reading += ' ' + word.substr(at + 1);
      break;
    }
  }
  return reading;
}

// A long option written with one dash is a cluster of short options to getopt, and
// "-polish" or "-version" would run as something else than meant without a word;
// the run still goes on as getopt reads it. "-threads" is refused by -t itself.
void warnAboutOneDashLongOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word[1] == '-') return;
  const std::string name = word.substr(1);
  if (name == "threads") return;
  for (const char* known : kLongOptionNames) {
    if (name != known) continue;
    std::cerr << "Warning: " << word << " reads as " << asGetoptReads(word) << "; did you mean --" << name << "?\n";
    return;
  }
}

// The only place that knows about getopt, so a stand-in can replace it where the C
// library has none. The leading '-' makes getopt hand back every word that is not
// an option (code 1) instead of stopping there, whatever POSIXLY_CORRECT says; those
// words are dropped here. getopt would read "--threads" as the letters of a short
// option cluster, so a word starting with "--" is taken out of its hands whenever it
// is about to start one: it never stands inside a cluster, and an option argument
// ("-o --x") has been consumed before. An empty word after the program name lets the
// first call set getopt up afresh before any word is stepped over that way.
std::vector<ScannedOption> scanOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  if (words.empty()) words.emplace_back();
  words.insert(words.begin() + 1, std::string());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string optionString = std::string("-") + kOptionString;
  opterr = 0;
  optind = 0;  // glibc: start afresh, so the scanner can be used more than once
  std::vector<ScannedOption> scanned;
  // getopt leaves optind at a cluster's word until it has read the whole word, so
  // a new index is a word it is about to start.
  int wordStarted = 0;
  while (true) {
    if (optind > wordStarted && static_cast<std::size_t>(optind) < words.size()) {
      wordStarted = optind;
      warnAboutOneDashLongOption(words[static_cast<std::size_t>(optind)]);
    }
    if (optind > 0 && static_cast<std::size_t>(optind) < words.size() &&
        isLongOption(words[static_cast<std::size_t>(optind)])) {
      optind = static_cast<int>(scanLongOption(words, static_cast<std::size_t>(optind), scanned));
      continue;
    }
    const int letter = getopt(static_cast<int>(words.size()), argv.data(), optionString.c_str());
    if (letter == -1) break;
    if (letter == 1) {
      // Not the empty word put in above.
      if (optarg != argv[1]) scanned.push_back({kOperand, optarg});
      continue;
    }
    scanned.push_back({letter, optarg != nullptr && letter != kUnknownOption ? optarg : ""});
  }
  // The words after "--".
  for (std::size_t at = static_cast<std::size_t>(optind); optind > 0 && at < words.size(); ++at) {
    scanned.push_back({kOperand, words[at]});
  }
  optind = 0;
  return scanned;
}

// The number of single-character edits (insertions, deletions, substitutions and
// swaps of neighbours) that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The long option that name (without its dashes and any "=value") is most likely a
// slip for: at most one edit away from a name of four letters, two from a longer
// one, the nearest winning and the first listed on a tie. Empty when none is that close.
std::string nearestLongOption(const std::string& name) {
  std::string nearest;
  std::size_t best = 0;
  for (const char* known : kLongOptionNames) {
    const std::string option = known;
    const std::size_t limit = option.size() <= 4 ? 1 : 2;
    const std::size_t distance = editDistance(name, option);
    if (distance <= limit && (nearest.empty() || distance < best)) {
      nearest = option;
      best = distance;
    }
  }
  return nearest;
}

// "--thread" and "--thread=4" are both the name "thread".
std::string longOptionName(const std::string& word) {
  const std::size_t equals = word.find('=');
  return word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
}

std::string unknownLongOptionMessage(const std::string& word) {
  const std::string name = longOptionName(word);
  const std::string nearest = nearestLongOption(name);
  // An exact name in a form it does not take (--help=all) is refused as it stands.
  if (!nearest.empty() && nearest != name) {
    return "Error: unknown option " + citedText(word) + "; did you mean --" + nearest + "?\n";
  }
  return "Error: unknown option " + citedText(word) +
         "; Pelorin's options are single letters (Pelorin -h lists them)\n";
}

std::string optionName(int letter) { return std::string("option -") + static_cast<char>(letter); }

// Text after a number is ignored, as strtod ignores it, but it is most likely a typing slip
// ("0,05" for 0.05), so the user hears which part was read. Blanks around the number
// are harmless.
void warnUnlessWholeNumber(int letter, const std::string& text, std::size_t readLength) {
  if (readLength > 0 && text.find_first_not_of(kBlanks, readLength) == std::string::npos) return;
  std::cerr << "Warning: " << optionName(letter) << ": \"" << citedText(text) << "\" ";
  if (readLength == 0) {
    std::cerr << "is not a number; it counts as 0.\n";
  } else {
    const std::size_t first = text.find_first_not_of(kBlanks);
    std::cerr << "is not a number as a whole; only \"" << citedText(text.substr(first, readLength - first))
              << "\" is read.\n";
  }
}

double toNumber(int letter, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  checkScoreNumber(value, optionName(letter), text);
  warnUnlessWholeNumber(letter, text, static_cast<std::size_t>(end - text.c_str()));
  return value;
}

// Text without a number at all is no iteration limit: read as 0 it would end the run
// at once without a run and with status 0, as if it had done what was asked.
// "-threads 4" reaches here as -t with the text "hreads".
int toIterationLimit(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  const bool outOfRange = errno == ERANGE;
  if (end == text.c_str()) {
    std::string message = "Error: option -t needs a number of iterations; \"" + citedText(text) + "\" is not one.";
    const std::string nearest = nearestLongOption(longOptionName("--t" + text));
    if (!nearest.empty()) {
      message += " With one dash, -" + citedText("t" + text) + " reads as -t " + citedText(text) + ": did you mean --" +
                 nearest + "?";
    }
    throw FatalError(message + "\n", Stream::Err);
  }
  warnUnlessWholeNumber('t', text, static_cast<std::size_t>(end - text.c_str()));
  // Wraps as a 32-bit value like the C library's long-to-int conversion does.
  const auto limit = static_cast<std::int32_t>(value);
  if (outOfRange || value != limit) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    const std::size_t read = static_cast<std::size_t>(end - text.c_str()) - first;
    std::cerr << "Warning: option -t: \"" << citedText(text.substr(first, read)) << "\" is beyond the range of -t ("
              << std::numeric_limits<std::int32_t>::min() << " to " << std::numeric_limits<std::int32_t>::max()
              << "); it reads as " << limit << (limit <= 0 ? ", so no run takes place.\n" : ".\n");
  }
  return limit;
}

int toThreadCount(const ScannedOption& option) { return checkedThreadCount(option.argument, option.hasArgument); }

const char* const kNoInputFile =
    "**Error: Input file was not defined.\nPlease type Pelorin -h for usage instructions\n"
    "******** Pelorine will now terminate\n";
const char* const kNoStartingAlignment =
    "**Error: Starting Alignmnet file was not defined.\nPlease type Pelorin -h for usage instructions\n"
    "******** Pelorine will now terminate\n";

}  // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  const std::vector<ScannedOption> scanned = scanOptions(arguments);
  // With -o - standard output carries the alignment alone, so -h prints to standard
  // error; the last -o counts, wherever it stands.
  bool alignmentOnStandardOutput = false;
  for (const ScannedOption& option : scanned) {
    if (option.letter == 'o') alignmentOnStandardOutput = option.argument == kStandardOutputName;
  }
  for (const ScannedOption& option : scanned) {
    const std::string& value = option.argument;
    const int letter = option.letter;
    switch (letter) {
      case 'i': options.inputFile = value; break;
      case 'o': options.outputFile = value; break;
      case 'a': options.startingAlignmentFile = value; break;
      case 'p': options.parametersFile = value; options.hasParametersFile = true; break;
      case 'm': options.motifMatrixFile = value; options.hasMotifMatrixFile = true; break;
      case 'l': options.aligningMatrixFile = value; options.hasAligningMatrixFile = true; break;
      case 'q': options.penalties.HGOP = toNumber(letter, value); options.hasHGOP = true; break;
      case 'w': options.penalties.HGEP = toNumber(letter, value); options.hasHGEP = true; break;
      case 'e': options.penalties.VGOP = toNumber(letter, value); options.hasVGOP = true; break;
      case 'r': options.penalties.VGEP = toNumber(letter, value); options.hasVGEP = true; break;
      case 'f': options.bonusFactor = toNumber(letter, value); options.hasBonusFactor = true; break;
      case 'c': options.coefficient = toNumber(letter, value); options.hasCoefficient = true; break;
      case 't': options.iterationLimit = toIterationLimit(value); break;
      case 'v': options.verbose = true; break;
      case 'b': break;
      case kThreadsWord: options.threadCount = toThreadCount(option); break;
      case kPolishWord: options.polish = true; break;
      case kProteinWord: options.protein = true; break;
      case kHelpWord:
        printHelpQuietly();
        options.answered = true;
        return options;
      case kVersionWord:
        std::cout << "Pelorin " << kProgramVersion << "\n" << std::flush;
        options.answered = true;
        return options;
      case kUnknownWord: throw FatalError(unknownLongOptionMessage(value), Stream::Err);
      case kOperand: options.operands.push_back(value); break;
      case 'h':
      default: {
        const AlignmentOnStandardOutput helpOnStandardError(alignmentOnStandardOutput);
        printHelp();
        break;
      }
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

RefineSettings settingsOf(const CommandLineOptions& options) {
  RefineSettings settings;
  settings.sequences = options.inputFile;
  settings.outputFile = options.outputFile;
  settings.start = options.startingAlignmentFile;
  switch (chooseRunMode(options)) {
    case RunMode::ParametersFile:
      settings.parameterFiles =
          ParameterFiles{options.parametersFile, options.motifMatrixFile, options.aligningMatrixFile};
      break;
    case RunMode::Explicit:
      settings.explicitValues = ExplicitValues{options.penalties, options.bonusFactor, options.coefficient};
      break;
    case RunMode::Estimation:
      break;
  }
  settings.iterationLimit = options.iterationLimit;
  settings.verbose = options.verbose;
  settings.polish = options.polish;
  settings.residues = options.protein ? ResidueKind::Protein : ResidueKind::Nucleotide;
  // --threads, or else the OpenMP default (OMP_NUM_THREADS or the processor count).
  settings.threads = threadsOrDefault(options.threadCount);
  return settings;
}

std::unique_ptr<PelorineInitializer> buildConfiguration(const CommandLineOptions& options) {
  return buildConfiguration(settingsOf(options));
}

namespace {

const char* modeName(RunMode mode) {
  switch (mode) {
    case RunMode::ParametersFile: return "the parameters-file mode";
    case RunMode::Explicit: return "the explicit mode";
    case RunMode::Estimation: break;
  }
  return "the estimation mode";
}

// "-a", "-a and -b", "-a, -b and -c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) text += k + 1 == items.size() ? " and " : ", ";
    text += items[k];
  }
  return text;
}

// Standard input can be read as one file only; the files of the parameters-file
// mode count only in that mode, where they are read.
void refuseStandardInputTwice(const CommandLineOptions& options, RunMode mode) {
  std::vector<std::string> naming;
  if (options.inputFile == kStandardInputName) naming.push_back("-i");
  if (options.startingAlignmentFile == kStandardInputName) naming.push_back("-a");
  if (mode == RunMode::ParametersFile) {
    if (options.parametersFile == kStandardInputName) naming.push_back("-p");
    if (options.motifMatrixFile == kStandardInputName) naming.push_back("-m");
    if (options.aligningMatrixFile == kStandardInputName) naming.push_back("-l");
  }
  if (naming.size() < 2) return;
  throw FatalError("Error: " + listed(naming) + (naming.size() == 2 ? " both" : " all") +
                       " name standard input (-), which can carry only one input file.\n",
                   Stream::Err);
}

// Options the chosen mode does not use are no error (the mode rules say so), but
// they are most likely a slip: the user hears which ones and what runs instead.
void warnAboutUnusedModeOptions(const CommandLineOptions& options, RunMode mode) {
  const std::vector<std::pair<const char*, bool>> numbers = {
      {"-q", options.hasHGOP}, {"-w", options.hasHGEP},        {"-e", options.hasVGOP},
      {"-r", options.hasVGEP}, {"-f", options.hasBonusFactor}, {"-c", options.hasCoefficient}};
  std::vector<std::string> given;
  std::vector<std::string> missing;
  for (const auto& [name, present] : numbers) (present ? given : missing).push_back(name);
  // In the parameters-file mode the six numbers are not used even all together.
  if (mode == RunMode::Estimation && !given.empty()) {
    std::cerr << "Warning: " << listed(given) << (given.size() == 1 ? " is" : " are") << " given without "
              << listed(missing)
              << "; the explicit mode needs all six of -q -w -e -r -f -c, so the estimation mode runs and "
              << (given.size() == 1 ? "that value is" : "those values are") << " not used.\n";
  }
  if (options.hasParametersFile && mode != RunMode::ParametersFile) {
    std::cerr << "Warning: -p is not used without -m or -l (the substitution matrix files); " << modeName(mode)
              << " runs.\n";
  }
  if (!options.hasParametersFile && (options.hasMotifMatrixFile || options.hasAligningMatrixFile)) {
    const bool both = options.hasMotifMatrixFile && options.hasAligningMatrixFile;
    const std::string matrices = both ? "-m and -l are" : options.hasMotifMatrixFile ? "-m is" : "-l is";
    std::cerr << "Warning: " << matrices << " not used without -p (the parameters file); " << modeName(mode)
              << " runs.\n";
  }
}

void warnAboutOperands(const CommandLineOptions& options) {
  for (const std::string& operand : options.operands) {
    std::cerr << "Warning: \"" << citedText(operand)
              << "\" is neither an option nor an option's argument; it is ignored.\n";
  }
}

}  // namespace

int runPelorine(const std::vector<std::string>& arguments) {
  CommandLineOptions options = parseCommandLine(arguments);
  if (options.answered) return 0;
  // Before any refusal: a forgotten -i or -a often leaves its file name as one.
  warnAboutOperands(options);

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

  const RunMode mode = chooseRunMode(options);
  refuseStandardInputTwice(options, mode);
  warnAboutUnusedModeOptions(options, mode);
  std::cerr << std::flush;
  // An output that cannot be written is refused before the work that would be
  // lost. Not when nothing is to be written (-t 0), nor when the sequences file is
  // missing: its reader says so at once, and a default output beside it would be
  // missing for that reason only.
  std::error_code noInput;
  if ((mode != RunMode::Estimation || options.iterationLimit > 0) &&
      (options.inputFile == kStandardInputName || std::filesystem::exists(options.inputFile, noInput))) {
    refuseUnwritableOutput(options.outputFile);
  }

  // Once the command line has been found usable, before anything is read: the run's
  // threads, decided here once and passed down to every stage.
  RefineSettings settings = settingsOf(options);
  settings.threads = startThreadsOrRefuse(settings.threads, options.threadCount > 0);

  // With -o - standard output carries the alignment alone, and a message meant
  // for it goes to standard error with the rest.
  const AlignmentOnStandardOutput alignmentOnly(options.outputFile == kStandardOutputName);
  RunContext context;
  saveAsTheProgram(context, alignmentOnly.alignmentOutput());
  try {
    refine(settings, context);
  } catch (const FatalError& error) {
    if (alignmentOnly.active() && error.stream() == Stream::Out) throw FatalError(error.message(), Stream::Err);
    throw;
  }
  return 0;
}

}  // namespace pelorine
