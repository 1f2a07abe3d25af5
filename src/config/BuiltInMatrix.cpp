#include "config/BuiltInMatrix.hpp"

#include "align/Blosum62.hpp"

namespace pelorine {
namespace {

// HOXD70 nucleotide substitution scores in the code order A, C, G, T.
constexpr double kHoxd70[4][4] = {
    {91, -114, -31, -123},
    {-114, 100, -125, -31},
    {-31, -125, 100, -114},
    {-123, -31, -114, 91},
};

}  // namespace

WeightMatrix builtInMatrix(double bonusFactor, double coefficient) {
  WeightMatrix matrix(kMatrixSize, std::vector<double>(kMatrixSize, 0.0));
  // The '*' row and column (code 4) are left at 0 rather than scaled, so they stay 0
  // whatever coefficient the user gives (0 * inf would otherwise be NaN).
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      const double x = kHoxd70[a][b] + bonusFactor;
      matrix[a][b] = x * coefficient + x;
    }
  }
  return matrix;
}

WeightMatrix builtInProteinMatrix(double bonusFactor, double coefficient) {
  WeightMatrix matrix(kProteinMatrixSize, std::vector<double>(kProteinMatrixSize, 0.0));
  for (int a = 0; a < kProteinMatrixSize; ++a) {
    for (int b = 0; b < kProteinMatrixSize; ++b) {
      const double x = blosum62(a, b) * kProteinScoreScale + bonusFactor;
      matrix[a][b] = x * coefficient + x;
    }
  }
  return matrix;
}

int matrixSizeOf(ResidueKind residues) { return residues == ResidueKind::Protein ? kProteinMatrixSize : kMatrixSize; }

}  // namespace pelorine
