// The built-in matrices: for nucleotides HOXD70 scores plus a bonus factor, scaled
// by (1 + coefficient), over the codes A C G T * (the '*' row and column stay 0);
// for proteins BLOSUM62 in the same manner.
#pragma once

#include "align/Scoring.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {

constexpr int kMatrixSize = 5;
// The protein alphabet's codes, each with a row and a column of the protein matrix.
constexpr int kProteinMatrixSize = 24;
// BLOSUM62's half bits in the built-in matrices' units.
constexpr double kProteinScoreScale = 20;

WeightMatrix builtInMatrix(double bonusFactor, double coefficient);

// The built-in protein matrix over the protein alphabet's 24 codes: BLOSUM62's
// score times kProteinScoreScale plus the bonus factor, scaled by (1 + coefficient)
// as the nucleotide one is. Every code is scored, the ambiguity codes and '*' as
// BLOSUM62 scores them.
WeightMatrix builtInProteinMatrix(double bonusFactor, double coefficient);

// The matrix size of a run's residues: kMatrixSize or kProteinMatrixSize.
int matrixSizeOf(ResidueKind residues);

}  // namespace pelorine
