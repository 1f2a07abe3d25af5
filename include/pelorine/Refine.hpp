// Pelorine as a library: the refinement that Pelorin runs, over records in memory
// instead of files, with the result handed back instead of written.
//
//   #include <pelorine/Refine.hpp>
//   pelorine::RefineResult result = pelorine::refine(sequences, start);
//
// find_package(Pelorine) gives the target Pelorine::pelorine. A call reads and
// changes no state of the process: calls on several threads at once give the
// results they give one after the other.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorine {

// One FASTA record: the name (the header line after '>') and the residues, or for
// a starting alignment the row with '-' for gaps. Neither may hold a line end.
struct Record {
  std::string name;
  std::string text;
};

// The six values of Pelorin's explicit mode (-q -w -e -r -f -c), with its defaults.
// Scores are maximised and penalties added, so the four gap penalties are negative
// to discourage gaps: HGOP and HGEP open and extend a horizontal gap (residues of a
// sequence against no column of the profile), VGOP and VGEP a vertical one (a
// profile column against a gap in the sequence); each is divided by the sequence's
// length relative to the longest. bonusFactor is added to every nucleotide score of
// the built-in matrix, which coefficient then scales by (1 + coefficient). Each
// must be finite and within 1e100 in size, as on the command line.
struct Penalties {
  double HGOP = -200;
  double HGEP = -20;
  double VGOP = -150;
  double VGEP = -10;
  double bonusFactor = 375;
  double coefficient = 0.05;
};

// What the sequences are: nucleotides (DNA or RNA, as the first record shows), or
// proteins, as Pelorin's --protein, which is never guessed.
enum class Alphabet { Nucleotide, Protein };

// The mode follows Pelorin's rule: a parameters file together with a matrix file
// gives the parameters-file mode (a single matrix file names both, as a single
// -m or -l does); else the penalties give the explicit mode; else the parameters
// are estimated from the starting alignment, with at most `iterations` runs.
struct RefineOptions {
  std::optional<Penalties> penalties;
  std::optional<std::string> parametersFile;
  std::optional<std::string> motifMatrixFile;
  std::optional<std::string> aligningMatrixFile;
  // Alphabet::Protein reads the sequences as proteins and scores them with the
  // built-in BLOSUM62 (or 24-row matrix files); the suggested explicit values for
  // proteins are those of Penalties with bonusFactor 150.
  Alphabet alphabet = Alphabet::Nucleotide;
  // At least 1.
  int iterations = 5;
  // The engine's threads for this call, at most 4096 (as Pelorin's --threads); 0:
  // the OpenMP default of the calling thread (OMP_NUM_THREADS or the processor
  // count). The result is the same for any count.
  int threads = 0;
  // The polishing stage on the refined alignment, as Pelorin's --polish.
  bool polish = false;
  // Pelorin's progress lines on standard output and its warnings on standard error.
  bool verbose = false;
  // With verbose, false keeps the warnings in RefineResult::warnings only, for a
  // caller that reports them in its own way.
  bool printWarnings = true;
  // Asked between steps of the engine (between the sequences of a pass, the sweeps
  // of a fine-tuning pass, the moves of the polishing stage), on the calling thread
  // or the engine's; when it returns true the call ends with RefineError of kind
  // Cancelled. It must be safe to call from several threads at once.
  std::function<bool()> cancelled;
};

struct RefineResult {
  // The refined alignment, one record per input sequence, in input order.
  std::vector<Record> records;
  // The warnings Pelorin would print on standard error, each a whole line.
  std::vector<std::string> warnings;
};

// What ends a refinement: the very text Pelorin writes on standard error (or, for
// options only a library caller can give, a text in the same manner).
class RefineError : public std::runtime_error {
 public:
  enum class Kind {
    Input,  // refused input, options or results (Pelorin's other errors)
    File,       // a file that cannot be opened or read
    Cancelled,  // the options' cancelled hook asked the call to end
  };
  RefineError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// In messages the sequences are named "<sequences>" and the starting alignment
// "<start>", as Pelorin names files of those names; options are named as Pelorin's
// (-q for HGOP, --threads for threads), so each refusal reads as Pelorin's does.
// Throws RefineError; an allocation failure stays std::bad_alloc.
RefineResult refine(const std::vector<Record>& sequences, const std::vector<Record>& start,
                    const RefineOptions& options = {});

// The FASTA text Pelorin writes for these records.
std::string formatRecords(const std::vector<Record>& records);

// "0.1.0": the version of Pelorin this library matches.
const char* version();

}  // namespace pelorine
