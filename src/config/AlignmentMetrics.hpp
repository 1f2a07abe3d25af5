// How similar the rows of the starting alignment are: the mean of three pairwise
// percent identities, each averaged over all pairs of rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelorine {

class AlignmentMetrics {
 public:
  explicit AlignmentMetrics(const std::string& alignmentFile);
  virtual ~AlignmentMetrics() = default;

  double meanIdentity = 0;
  // When meanIdentity is not a finite number: the record that makes it so and why
  // that stops the estimate, in words a message can use ("record 2 (b) has only
  // gaps, so ..."); empty otherwise.
  std::string unmeasurableBecause;
};

// The pairs of each distinct text of an alignment file are counted once in a
// process: a file whose bytes were measured before gives that measure again. This
// is how many texts were counted.
std::size_t alignmentTextsCounted();

// The readable measure, over rows already trimmed and upper-cased. Where Rb ends
// before Ra, the missing positions count as gaps in Rb. The run measures with
// fastMeanPairwiseIdentity, which gives the same number.
double meanPairwiseIdentity(const std::vector<std::string>& rows);

}  // namespace pelorine
