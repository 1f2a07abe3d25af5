// The linear formulas that turn a mean pairwise identity (percent) into penalties,
// a bonus factor and a coefficient.
#pragma once

#include "align/Scoring.hpp"

namespace pelorine {

struct EstimatedParameters {
  GapPenalties penalties;
  double bonusFactor, coefficient;
};

EstimatedParameters estimateParameters(double meanIdentity);

// The values for proteins, whose scores are the built-in protein matrix's: one
// choice whatever the identity.
EstimatedParameters estimateProteinParameters();

}  // namespace pelorine
