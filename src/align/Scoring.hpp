// The run's scoring: the six gap penalties and the two residue weight matrices,
// with the residue codes a matrix can score. The configuration makes it once; the
// run's aligners share its matrices, so that every fill, fast or reference, the
// diagnostics and the input checks read one copy of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pelorine {

// Indexed [row code][column code].
using WeightMatrix = std::vector<std::vector<double>>;

// The six gap penalties: horizontal, vertical and terminal, each opening and
// extending a gap. Penalties are added to scores, so discouraging ones are negative.
struct GapPenalties {
  double HGOP = 0;
  double HGEP = 0;
  double VGOP = 0;
  double VGEP = 0;
  double TGOP = 0;
  double TGEP = 0;

  // One sequence's penalties: the four non-terminal ones times w (1 / the sequence's
  // weight), the terminal ones as they are.
  GapPenalties scaledBy(double w) const { return {HGOP * w, HGEP * w, VGOP * w, VGEP * w, TGOP, TGEP}; }
};

// How many leading codes every row and column of S has: the codes a fill may
// score with S (row = one code, column = the other).
std::size_t scorableCodes(const WeightMatrix& S);
inline bool isScorable(std::int32_t code, std::size_t scorable) {
  return code >= 0 && static_cast<std::size_t>(code) < scorable;
}

// The two matrices of a run: both tracebacks score with motifMatrix; aligningMatrix
// is carried and shown by the dumps.
struct ResidueMatrices {
  WeightMatrix motifMatrix;
  WeightMatrix aligningMatrix;
};

class Scoring {
 public:
  Scoring() : matrices_(std::make_shared<const ResidueMatrices>()) {}
  Scoring(const GapPenalties& penalties_, WeightMatrix motifMatrix, WeightMatrix aligningMatrix)
      : penalties(penalties_),
        matrices_(std::make_shared<const ResidueMatrices>(
            ResidueMatrices{std::move(motifMatrix), std::move(aligningMatrix)})) {}

  const WeightMatrix& motifMatrix() const { return matrices_->motifMatrix; }
  const WeightMatrix& aligningMatrix() const { return matrices_->aligningMatrix; }
  // The codes the run can score: those of the motif matrix, which the fills read.
  std::size_t scorableCodes() const { return pelorine::scorableCodes(motifMatrix()); }
  // The matrices themselves, for the aligners of the run to share.
  const std::shared_ptr<const ResidueMatrices>& matrices() const { return matrices_; }

  GapPenalties penalties;

 private:
  std::shared_ptr<const ResidueMatrices> matrices_;
};

}  // namespace pelorine
