// How similar the rows of the starting alignment are: the mean of three pairwise
// percent identities, each averaged over all pairs of rows.
#pragma once

#include <string>
#include <vector>

namespace pelorine {

class AlignmentMetrics {
 public:
  explicit AlignmentMetrics(const std::string& alignmentFile);
  virtual ~AlignmentMetrics() = default;

  double meanIdentity = 0;
};

// Over rows already trimmed and upper-cased.
double meanPairwiseIdentity(const std::vector<std::string>& rows);

}  // namespace pelorine
