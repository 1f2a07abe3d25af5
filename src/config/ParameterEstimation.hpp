// The linear formulas that turn a mean pairwise identity (percent) into penalties,
// a bonus factor and a coefficient.
#pragma once

namespace pelorine {

struct EstimatedParameters {
  double HGOP, HGEP, VGOP, VGEP, TGOP, TGEP, bonusFactor, coefficient;
};

EstimatedParameters estimateParameters(double meanIdentity);

}  // namespace pelorine
