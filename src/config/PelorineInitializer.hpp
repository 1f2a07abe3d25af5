// The run configuration: file names, alphabet, the run's scoring (the six gap
// penalties and both residue weight matrices), the built-in matrix shape values,
// the sequences and one aligner per sequence (aligner k belongs to sequence k),
// which all share the scoring's matrices. Never changed after construction except
// for the sequences' aligned texts, which the run writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/FNW.hpp"
#include "align/Scoring.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FSequence.hpp"
#include "sequence/StartingAlignment.hpp"

namespace pelorine {

// The sequences and the starting alignment come from a file of that name or, given
// in memory, under that name (InputSource); the names are what the messages cite.
class PelorineInitializer {
 public:
  // Explicit values (-q -w -e -r -f -c): built-in matrices; the terminal penalties
  // of this mode are 0 whatever penalties holds.
  PelorineInitializer(const InputSource& inputFile, const std::string& outputFile,
                      const InputSource& startingAlignmentFile, bool verbose, const GapPenalties& penalties,
                      double bonusFactor, double coefficient, ResidueKind residues = ResidueKind::Nucleotide);
  // Parameters file (-p) and substitution-matrix files (-m, -l).
  PelorineInitializer(const InputSource& inputFile, const std::string& outputFile,
                      const std::string& parametersFile, const std::string& motifMatrixFile,
                      const std::string& aligningMatrixFile, const InputSource& startingAlignmentFile,
                      bool verbose, ResidueKind residues = ResidueKind::Nucleotide);
  // Estimated from the mean pairwise identity of the starting alignment.
  PelorineInitializer(const InputSource& inputFile, const std::string& outputFile,
                      const InputSource& startingAlignmentFile, bool verbose,
                      ResidueKind residues = ResidueKind::Nucleotide);
  // The same, from the starting alignment as the caller has just read it, its pairs
  // counted on the run's threads.
  PelorineInitializer(const InputSource& inputFile, const std::string& outputFile,
                      std::shared_ptr<const StartingAlignment> startingAlignment, bool verbose, int threads,
                      ResidueKind residues = ResidueKind::Nucleotide);

  PelorineInitializer(const PelorineInitializer&) = delete;
  PelorineInitializer& operator=(const PelorineInitializer&) = delete;
  virtual ~PelorineInitializer() = default;

  // One FNW per sequence, the four non-terminal penalties scaled by 1.0 / weight,
  // reading the scoring's matrices.
  void createAligners();

  // The pieces of the configuration the parallel driver works on.
  AlignmentTask alignmentTask() const;

  std::string inputFile;
  std::string outputFile;
  std::string parametersFile;
  std::string motifMatrixFile;
  std::string aligningMatrixFile;
  std::string startingAlignmentFile;
  std::string alphabet;
  // Nucleotides, whose alphabet the sequences reader detects, or proteins, chosen
  // by the caller: it decides the matrices' size and the built-in scores.
  ResidueKind residues = ResidueKind::Nucleotide;
  // HGOP .. TGEP, motifMatrix and aligningMatrix.
  Scoring scoring;
  double bonusFactor = 0;
  double coefficient = 0;
  std::vector<FSequence> sequences;
  std::vector<FNW> aligners;
  bool verbose = false;
  // The run's threads, for the alignment passes, the measures and the polishing
  // stage; set by whoever runs the configuration (0: the OpenMP default).
  int threads = 0;
  // The starting alignment as read once for the run, by the constructor or its
  // caller: the checks, the mismatch warning and the initial profile all read it.
  std::shared_ptr<const StartingAlignment> startingAlignment;
};

}  // namespace pelorine
