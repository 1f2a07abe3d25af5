#include "config/PelorineInitializer.hpp"

#include <cmath>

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
// run could score: the messages name the file, record and position.
void readUsableSequences(PelorineInitializer& configuration) {
  configuration.sequences.clear();
  readSequencesFile(configuration.inputFile, configuration.sequences, configuration.alphabet);
  checkNucleotideAlphabet(configuration.inputFile, configuration.sequences, configuration.alphabet);
  checkSequencesUsable(configuration.inputFile, configuration.sequences, kMatrixSize);
  try {
    checkStartingAlignmentUsable(configuration.startingAlignmentFile, configuration.alphabet, kMatrixSize);
  } catch (const FileNotOpened&) {
    // An alignment that cannot be opened is the run's to report, after its banner:
    // it reads the file again and refuses it with this same line.
  }
}

}  // namespace

PelorineInitializer::PelorineInitializer(const std::string& inputFile_, const std::string& outputFile_,
                                         const std::string& startingAlignmentFile_, bool verbose_, double HGOP_,
                                         double HGEP_, double VGOP_, double VGEP_, double bonusFactor_,
                                         double coefficient_) {
  inputFile = inputFile_;
  outputFile = outputFile_;
  startingAlignmentFile = startingAlignmentFile_;
  // Replaced by the alphabet the sequences reader detects.
  alphabet = dnaAlphabet;
  HGOP = HGOP_;
  HGEP = HGEP_;
  VGOP = VGOP_;
  VGEP = VGEP_;
  TGOP = 0;
  TGEP = 0;
  bonusFactor = bonusFactor_;
  coefficient = coefficient_;
  verbose = verbose_;
  // Built before the sequences are read, so they do not depend on the alphabet.
  motifMatrix = builtInMatrix(bonusFactor, coefficient);
  aligningMatrix = builtInMatrix(bonusFactor, coefficient);
  readUsableSequences(*this);
  createAligners();
}

PelorineInitializer::PelorineInitializer(const std::string& inputFile_, const std::string& outputFile_,
                                         const std::string& parametersFile_, const std::string& motifMatrixFile_,
                                         const std::string& aligningMatrixFile_,
                                         const std::string& startingAlignmentFile_, bool verbose_) {
  inputFile = inputFile_;
  outputFile = outputFile_;
  parametersFile = parametersFile_;
  motifMatrixFile = motifMatrixFile_;
  aligningMatrixFile = aligningMatrixFile_;
  startingAlignmentFile = startingAlignmentFile_;
  alphabet = dnaAlphabet;
  verbose = verbose_;
  // The file replaces all six penalties; the bonus factor and coefficient only
  // show in the settings dump in this mode.
  HGOP = -394.022939886315;
  HGEP = -191.612476671029;
  VGOP = -276.993627921082;
  VGEP = -126.071721004077;
  TGOP = 0;
  TGEP = 0;
  bonusFactor = 268.738034793977;
  coefficient = 0.2182;

  const GapPenalties penalties = readParametersFile(parametersFile);
  HGOP = penalties.HGOP;
  HGEP = penalties.HGEP;
  VGOP = penalties.VGOP;
  VGEP = penalties.VGEP;
  TGOP = penalties.TGOP;
  TGEP = penalties.TGEP;

  motifMatrix = readMatrixFile(motifMatrixFile);
  // One name for both matrices means one file, read once.
  if (aligningMatrixFile == motifMatrixFile) {
    aligningMatrix = motifMatrix;
  } else {
    aligningMatrix = readMatrixFile(aligningMatrixFile);
  }

  readUsableSequences(*this);
  createAligners();
}

PelorineInitializer::PelorineInitializer(const std::string& inputFile_, const std::string& outputFile_,
                                         const std::string& startingAlignmentFile_, bool verbose_) {
  inputFile = inputFile_;
  outputFile = outputFile_;
  startingAlignmentFile = startingAlignmentFile_;
  alphabet = dnaAlphabet;
  verbose = verbose_;

  if (startingAlignmentFile.empty() || startingAlignmentFile == "None") {
    throw FatalError("No starting alignment is defined and thus Pelorine will now terminate!\n", Stream::Out);
  }

  // Measured before the sequences are read, so its failures are reported first.
  double m = 0;
  {
    const AlignmentMetrics metrics(startingAlignmentFile);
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
                           startingAlignmentFile + ": " + why + ".\n",
                       Stream::Err);
    }
  }

  const EstimatedParameters estimate = estimateParameters(m);
  TGOP = estimate.TGOP;
  TGEP = estimate.TGEP;
  coefficient = estimate.coefficient;
  bonusFactor = estimate.bonusFactor;
  HGOP = estimate.HGOP;
  HGEP = estimate.HGEP;
  VGOP = estimate.VGOP;
  VGEP = estimate.VGEP;

  motifMatrix = builtInMatrix(bonusFactor, coefficient);
  aligningMatrix = builtInMatrix(bonusFactor, coefficient);
  readUsableSequences(*this);
  createAligners();
}

void PelorineInitializer::createAligners() {
  aligners.reserve(aligners.size() + sequences.size());
  for (const FSequence& sequence : sequences) {
    const double w = 1.0 / sequence.weight;
    aligners.emplace_back(HGOP * w, HGEP * w, VGOP * w, VGEP * w, TGOP, TGEP, motifMatrix, aligningMatrix);
  }
}

AlignmentTask PelorineInitializer::alignmentTask() { return AlignmentTask{sequences, aligners, alphabet, verbose}; }

}  // namespace pelorine
