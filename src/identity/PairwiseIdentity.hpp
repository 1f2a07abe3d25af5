// The mean pairwise identity of alignment rows as written to be read: the mean of
// three pairwise percent identities, each averaged over all pairs of rows.
#pragma once

#include <string>
#include <vector>

namespace pelorine {

// The readable measure, over rows already trimmed and upper-cased. Where Rb ends
// before Ra, the missing positions count as gaps in Rb. The run measures with
// fastMeanPairwiseIdentity, which gives the same number.
double meanPairwiseIdentity(const std::vector<std::string>& rows);

}  // namespace pelorine
