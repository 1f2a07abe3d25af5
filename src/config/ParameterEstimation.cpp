#include "config/ParameterEstimation.hpp"

namespace pelorine {

// Each value is one multiplication followed by one addition or subtraction, in
// that order, so that the results round the same way on every build.
EstimatedParameters estimateParameters(double meanIdentity) {
  const double m = meanIdentity;
  EstimatedParameters p{};
  p.penalties.TGOP = 0;
  p.penalties.TGEP = 0;
  p.coefficient = 0.224;
  p.bonusFactor = 0.334 * m + 317.206;
  p.penalties.HGOP = 0.002 * m - 435.566;
  p.penalties.HGEP = 0.026 * m - 217.305;
  p.penalties.VGOP = 0.1 * m - 301.969;
  p.penalties.VGEP = -0.14 * m - 139.698;
  return p;
}

// Measured on protein reference alignments, a rule from the identity does not pay:
// over bonus factors of 100 to 300 and gap penalties of half to twice these, the
// mean scores moved by less than 0.01, and this one choice was within 0.005 of the
// best in each identity range. So one fixed choice.
EstimatedParameters estimateProteinParameters() {
  EstimatedParameters p{};
  p.penalties = GapPenalties{-200, -20, -150, -10, 0, 0};
  p.bonusFactor = 150;
  p.coefficient = 0.05;
  return p;
}

}  // namespace pelorine
