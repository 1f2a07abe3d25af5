// The groups the polishing moves split the rows into: the clusters of an average
// linkage tree over the rows' distances, each cut from the rest of the rows.
#pragma once

#include <vector>

namespace pelorine::polish {

// One entry per edge of the tree (for every cluster but the whole set, and for only
// one of the two clusters under the root): inFirst[row] is 1 for the cluster's rows.
// Single rows come first, in row order, then the clusters in the order they formed;
// ties in distance join the lower row numbers first.
std::vector<std::vector<char>> treeSplits(const std::vector<std::vector<float>>& distances);

}  // namespace pelorine::polish
