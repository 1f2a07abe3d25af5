#include "config/PelorineInitializer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/AlignmentMetrics.hpp"
#include "config/BuiltInMatrix.hpp"
#include "config/InputChecks.hpp"
#include "config/ParameterEstimation.hpp"
#include "config/ParametersFile.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

// Reads the input sequences and refuses, before any aligner exists, input that no
// run could score: the messages name the file, record and position. The starting
// alignment is read from its source unless the configuration holds it already.
void readUsableSequences(PelorineInitializer& configuration, const InputSource& input,
                         const InputSource& startingAlignment, std::size_t scorable) {
  configuration.sequences.clear();
  const std::shared_ptr<const FastaInput> records = readSequencesInput(input);
  sequencesFrom(*records, configuration.sequences, configuration.alphabet, configuration.residues);
  if (configuration.residues == ResidueKind::Nucleotide) {
    checkNucleotideAlphabet(*records, configuration.sequences, configuration.alphabet);
  }
  checkSequencesUsable(*records, configuration.sequences, scorable, configuration.alphabet);
  if (configuration.startingAlignment == nullptr) {
    configuration.startingAlignment = readStartingAlignment(startingAlignment, "alignment file");
  }
  // An alignment that cannot be opened is the run's to report, after its banner.
  if (configuration.startingAlignment->opened()) {
    checkStartingAlignmentUsable(*configuration.startingAlignment, configuration.alphabet, scorable);
  }
}

// What every constructor starts from: the run's files, the nucleotide alphabet
// (replaced by the one the sequences reader detects, or by the protein alphabet),
// the kind of residues and the verbose flag.
void startWith(PelorineInitializer& configuration, const std::string& inputFile, const std::string& outputFile,
               const std::string& startingAlignmentFile, bool verbose, ResidueKind residues) {
  configuration.inputFile = inputFile;
  configuration.outputFile = outputFile;
  configuration.startingAlignmentFile = startingAlignmentFile;
  configuration.alphabet = dnaAlphabet;
  configuration.verbose = verbose;
  configuration.residues = residues;
}

WeightMatrix builtInMatrixFor(ResidueKind residues, double bonusFactor, double coefficient) {
  return residues == ResidueKind::Protein ? builtInProteinMatrix(bonusFactor, coefficient)
                                          : builtInMatrix(bonusFactor, coefficient);
}

// Both matrices built in. Built before the sequences are read, so they do not
// depend on the detected alphabet, only on the kind of residues asked for.
Scoring builtInScoring(ResidueKind residues, const GapPenalties& penalties, double bonusFactor, double coefficient) {
  return Scoring(penalties, builtInMatrixFor(residues, bonusFactor, coefficient),
                 builtInMatrixFor(residues, bonusFactor, coefficient));
}

// "None" is how a caller says that there is no starting alignment.
void refuseMissingStartingAlignment(const std::string& startingAlignmentFile) {
  if (startingAlignmentFile.empty() || startingAlignmentFile == "None") {
    throw FatalError("No starting alignment is defined and thus Pelorine will now terminate!\n", Stream::Out);
  }
}

// The estimating constructors' work once the starting alignment is in hand.
void estimateFromStartingAlignment(PelorineInitializer& configuration, const InputSource& input) {
  // Read before the sequences, so its failures are reported first; the pairs are
  // counted after every check of the two files, which the other modes make before
  // any work too.
  double m = 0;
  {
    AlignmentMetrics metrics(*configuration.startingAlignment, AlignmentMetrics::Counting::Later);
    if (std::isfinite(metrics.meanIdentity)) {
      // Every code of a built-in matrix has its row, whatever the values.
      readUsableSequences(configuration, input, configuration.startingAlignmentFile,
                          static_cast<std::size_t>(matrixSizeOf(configuration.residues)));
      metrics.count(std::max(1, configuration.threads));
    }
    m = metrics.meanIdentity;
    // NaN or infinite penalties would make every score NaN and the run would ask
    // for insertions forever.
    if (!std::isfinite(m)) {
      const std::string why =
          metrics.unmeasurableBecause.empty()
              ? "its mean pairwise identity is not a number; estimation needs at least two aligned sequences, each "
                "with residues"
              : metrics.unmeasurableBecause;
      throw FatalError("Error: the parameters cannot be estimated from starting alignment file " +
                           configuration.startingAlignmentFile + ": " + why + ".\n",
                       Stream::Err);
    }
  }

  const EstimatedParameters estimate = configuration.residues == ResidueKind::Protein
                                           ? estimateProteinParameters()
                                           : estimateParameters(m);
  configuration.coefficient = estimate.coefficient;
  configuration.bonusFactor = estimate.bonusFactor;
  configuration.scoring =
      builtInScoring(configuration.residues, estimate.penalties, estimate.bonusFactor, estimate.coefficient);
  configuration.createAligners();
}

}  // namespace

PelorineInitializer::PelorineInitializer(const InputSource& inputFile_, const std::string& outputFile_,
                                         const InputSource& startingAlignmentFile_, bool verbose_,
                                         const GapPenalties& penalties, double bonusFactor_, double coefficient_,
                                         ResidueKind residues_) {
  startWith(*this, inputFile_.name(), outputFile_, startingAlignmentFile_.name(), verbose_, residues_);
  bonusFactor = bonusFactor_;
  coefficient = coefficient_;
  scoring = builtInScoring(residues, GapPenalties{penalties.HGOP, penalties.HGEP, penalties.VGOP, penalties.VGEP, 0, 0},
                           bonusFactor, coefficient);
  readUsableSequences(*this, inputFile_, startingAlignmentFile_, scoring.scorableCodes());
  createAligners();
}

PelorineInitializer::PelorineInitializer(const InputSource& inputFile_, const std::string& outputFile_,
                                         const std::string& parametersFile_, const std::string& motifMatrixFile_,
                                         const std::string& aligningMatrixFile_,
                                         const InputSource& startingAlignmentFile_, bool verbose_,
                                         ResidueKind residues_) {
  startWith(*this, inputFile_.name(), outputFile_, startingAlignmentFile_.name(), verbose_, residues_);
  parametersFile = parametersFile_;
  motifMatrixFile = motifMatrixFile_;
  aligningMatrixFile = aligningMatrixFile_;
  // The file gives all six penalties; the bonus factor and coefficient only show
  // in the settings dump in this mode.
  bonusFactor = 268.738034793977;
  coefficient = 0.2182;

  const GapPenalties penalties = readParametersFile(parametersFile);
  const int size = matrixSizeOf(residues);
  WeightMatrix motifMatrix = readMatrixFile(motifMatrixFile, size);
  // One name for both matrices means one file, read once.
  WeightMatrix aligningMatrix =
      aligningMatrixFile == motifMatrixFile ? motifMatrix : readMatrixFile(aligningMatrixFile, size);
  scoring = Scoring(penalties, std::move(motifMatrix), std::move(aligningMatrix));

  readUsableSequences(*this, inputFile_, startingAlignmentFile_, scoring.scorableCodes());
  createAligners();
}

PelorineInitializer::PelorineInitializer(const InputSource& inputFile_, const std::string& outputFile_,
                                         const InputSource& startingAlignmentFile_, bool verbose_,
                                         ResidueKind residues_) {
  startWith(*this, inputFile_.name(), outputFile_, startingAlignmentFile_.name(), verbose_, residues_);
  refuseMissingStartingAlignment(startingAlignmentFile);
  startingAlignment = readStartingAlignment(startingAlignmentFile_, "starting alignment file");
  estimateFromStartingAlignment(*this, inputFile_);
}

PelorineInitializer::PelorineInitializer(const InputSource& inputFile_, const std::string& outputFile_,
                                         std::shared_ptr<const StartingAlignment> startingAlignment_, bool verbose_,
                                         int threads_, ResidueKind residues_) {
  startWith(*this, inputFile_.name(), outputFile_, startingAlignment_->file, verbose_, residues_);
  threads = threads_;
  refuseMissingStartingAlignment(startingAlignmentFile);
  startingAlignment = std::move(startingAlignment_);
  estimateFromStartingAlignment(*this, inputFile_);
}

void PelorineInitializer::createAligners() {
  aligners.reserve(aligners.size() + sequences.size());
  for (const FSequence& sequence : sequences) {
    const double w = 1.0 / sequence.weight;
    aligners.emplace_back(scoring.penalties.scaledBy(w), scoring.matrices());
  }
}

AlignmentTask PelorineInitializer::alignmentTask() const {
  AlignmentTask task{sequences, aligners, alphabet, verbose};
  task.threads = threads;
  return task;
}

}  // namespace pelorine
