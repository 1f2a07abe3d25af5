#include "pelorine/Refine.hpp"

#if !defined(_WIN32)
#include <locale.h>
#endif

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "core/OptionChecks.hpp"
#include "core/Refinement.hpp"
#include "core/RunContext.hpp"
#include "core/Version.hpp"
#include "sequence/AlignmentWriter.hpp"
#include "sequence/Cancellation.hpp"
#include "sequence/FastaInput.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

// The names the run's messages give the two inputs; angle brackets keep them
// apart from the names of real files beside them (a parameters file, a matrix).
const char* const kSequencesName = "<sequences>";
const char* const kStartName = "<start>";
// Named in the verbose lines, never written.
const char* const kResultName = "<result>";

RefineError inputError(const std::string& message) { return RefineError(RefineError::Kind::Input, message); }

// A line end would split the record into other records than the caller gave.
void checkRecords(const std::vector<Record>& records, const std::string& what) {
  for (std::size_t k = 0; k < records.size(); ++k) {
    const bool inName = records[k].name.find_first_of("\r\n") != std::string::npos;
    if (inName || records[k].text.find_first_of("\r\n") != std::string::npos) {
      throw inputError("Error: " + what + ", record " + std::to_string(k + 1) + ": its " + (inName ? "name" : "text") +
                       " holds a line end, which no FASTA record can hold.\n");
    }
    // So would a text that the reader takes for the next record's header line.
    const std::string& text = records[k].text;
    if (!text.empty() && (text[0] == '>' || text[0] == ';')) {
      throw inputError("Error: " + what + ", record " + std::to_string(k + 1) + ": its text begins with '" + text[0] +
                       "', which would start another FASTA record.\n");
    }
  }
}

// The checks the command line makes of the same values, with its messages.
void checkOptions(const RefineOptions& options) {
  checkedIterationCount(std::to_string(options.iterations));
  if (options.threads != 0) checkedThreadCount(std::to_string(options.threads));
  if (options.penalties) {
    const ExplicitValues values = explicitValuesOf(*options.penalties);
    checkExplicitValues(values.penalties, values.bonusFactor, values.coefficient);
  }
}

// The numbers of the parameters and matrix files as Pelorin reads them: the C
// library converts them by the numeric locale, which a host process may have set
// to one with a decimal comma. The calling thread reads in the "C" locale for the
// call, whatever the process's is.
class ClassicNumbersForThisCall {
 public:
  ClassicNumbersForThisCall() {
#if !defined(_WIN32)
    classic_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (classic_ != static_cast<locale_t>(0)) previous_ = uselocale(classic_);
#endif
  }
  ~ClassicNumbersForThisCall() {
#if !defined(_WIN32)
    if (classic_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(classic_);
#endif
  }
  ClassicNumbersForThisCall(const ClassicNumbersForThisCall&) = delete;
  ClassicNumbersForThisCall& operator=(const ClassicNumbersForThisCall&) = delete;

 private:
#if !defined(_WIN32)
  locale_t classic_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
#endif
};

// The caller's records as the run would read them from a FASTA text of one header
// line and one text line each, which is what Pelorin would read from the file of
// formatRecords.
InputSource inputOf(const char* name, const std::vector<Record>& records, Gaps gaps) {
  std::vector<FastaRecord> parsed;
  parsed.reserve(records.size());
  for (const Record& record : records) parsed.push_back(FastaRecord{record.name, record.text});
  return InputSource(fastaInputOf(name, std::move(parsed), gaps));
}

// Pelorin's three modes, chosen by its rule: a parameters file with a matrix file,
// else the penalties, else the estimate.
RefineSettings settingsOf(const RefineOptions& options, const std::vector<Record>& sequences,
                          const std::vector<Record>& start) {
  RefineSettings settings;
  settings.sequences = inputOf(kSequencesName, sequences, Gaps::AsWritten);
  settings.outputFile = kResultName;
  settings.start = inputOf(kStartName, start, Gaps::DotsAsDashes);
  if (options.parametersFile && (options.motifMatrixFile || options.aligningMatrixFile)) {
    settings.parameterFiles = ParameterFiles{*options.parametersFile, options.motifMatrixFile.value_or(""),
                                             options.aligningMatrixFile.value_or("")};
  } else if (options.penalties) {
    settings.explicitValues = explicitValuesOf(*options.penalties);
  }
  settings.iterationLimit = options.iterations;
  settings.verbose = options.verbose;
  settings.polish = options.polish;
  settings.residues = options.alphabet == Alphabet::Protein ? ResidueKind::Protein : ResidueKind::Nucleotide;
  settings.save = false;
  settings.threads = threadsOrDefault(options.threads);
  return settings;
}

}  // namespace

std::string formatRecords(const std::vector<Record>& records) {
  return formatFastaRecords(
      records, [](const Record& record) -> const std::string& { return record.name; },
      [](const Record& record) -> const std::string& { return record.text; });
}

const char* version() { return kProgramVersion; }

RefineResult refine(const std::vector<Record>& sequences, const std::vector<Record>& start,
                    const RefineOptions& options) {
  // The numbers of the options are cited as the C library writes them, the files'
  // read as it reads them.
  const ClassicNumbersForThisCall numbers;
  RunContext context;
  Cancellation cancellation(options.cancelled);
  const CancellationFrom cancelling(cancellation);
  context.warnings.print = options.verbose && options.printWarnings;
  context.mayCopyStandardOutput = false;

  RefineResult result;
  try {
    checkOptions(options);
    checkRecords(sequences, "sequences");
    checkRecords(start, "start");
    for (FSequence& sequence : refine(settingsOf(options, sequences, start), context)) {
      result.records.push_back({std::move(sequence.name), std::move(sequence.alignedText)});
    }
  } catch (const RefineError&) {
    throw;
  } catch (const RunCancelled&) {
    throw RefineError(RefineError::Kind::Cancelled, "Error: the refinement was cancelled by its caller.\n");
  } catch (const FileError& error) {
    throw RefineError(RefineError::Kind::File, error.message());
  } catch (const FatalError& error) {
    throw inputError(error.message());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    // As Pelorin reports whatever else ends a run.
    throw inputError(std::string("Error: ") + error.what() + "\n");
  }
  result.warnings = std::move(context.warnings.lines);
  return result;
}

}  // namespace pelorine
