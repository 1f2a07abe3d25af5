/*
 * Builds an average linkage tree and records its cuts as row masks while it grows. Each cluster
 * lives in the slot of its lowest row: a join merges two slots, updates the distances and retires
 * the higher slot. A cached nearest neighbour per slot spares a search over all pairs at each
 * join.
 */
#include "polish/GuideTree.hpp"

#include <cstddef>

namespace pelorine::polish {

std::vector<std::vector<char>> treeSplits(const std::vector<std::vector<float>>& distances) {
  const std::size_t rows = distances.size();
  std::vector<std::vector<char>> splits;
  if (rows < 2) return splits;
  std::vector<std::vector<double>> d(rows, std::vector<double>(rows, 0.0));
  for (std::size_t a = 0; a < rows; ++a) {
    for (std::size_t b = 0; b < rows; ++b) d[a][b] = static_cast<double>(distances[a][b]);
  }
  std::vector<std::vector<std::size_t>> members(rows);
  std::vector<double> size(rows, 1.0);
  std::vector<bool> active(rows, true);
  for (std::size_t a = 0; a < rows; ++a) members[a] = {a};
  std::vector<std::size_t> nearest(rows, 0);
  auto findNearest = [&](std::size_t a) {
    // rows stands for "none found yet". The strict comparison keeps the lower index on a tie.
    std::size_t best = rows;
    for (std::size_t b = 0; b < rows; ++b) {
      if (b == a || !active[b]) continue;
      if (best == rows || d[a][b] < d[a][best]) best = b;
    }
    nearest[a] = best;
  };
  for (std::size_t a = 0; a < rows; ++a) findNearest(a);

  auto splitOf = [&](const std::vector<std::size_t>& cluster) {
    std::vector<char> inFirst(rows, 0);
    for (const std::size_t row : cluster) inFirst[row] = 1;
    return inFirst;
  };
  for (std::size_t a = 0; a < rows; ++a) splits.push_back(splitOf(members[a]));

  // After this many joins, rows - joins clusters remain. Four rows give 4 single cuts and 1 from
  // the first join, so 5 in all, or 2 * rows - 3.
  for (std::size_t joins = 1; joins < rows; ++joins) {
    std::size_t pick = rows;
    for (std::size_t a = 0; a < rows; ++a) {
      if (!active[a]) continue;
      if (pick == rows || d[a][nearest[a]] < d[pick][nearest[pick]]) pick = a;
    }
    const std::size_t a = pick < nearest[pick] ? pick : nearest[pick];
    const std::size_t b = pick < nearest[pick] ? nearest[pick] : pick;
    for (std::size_t k = 0; k < rows; ++k) {
      if (!active[k] || k == a || k == b) continue;
      // A mean weighted by cluster size: sizes 2 and 1 at distances 0.3 and 0.6 give (0.6 + 0.6) /
      // 3 = 0.4. It needs the old size[a], so the sizes are added only after this loop.
      const double joined = (size[a] * d[a][k] + size[b] * d[b][k]) / (size[a] + size[b]);
      d[a][k] = joined;
      d[k][a] = joined;
    }
    size[a] += size[b];
    active[b] = false;
    members[a].insert(members[a].end(), members[b].begin(), members[b].end());
    members[b].clear();
    for (std::size_t k = 0; k < rows; ++k) {
      if (!active[k]) continue;
      // A slot whose nearest was a or b has lost that distance and must search again. For the
      // others only the distance to a has changed, so one comparison is enough.
      if (k == a || nearest[k] == a || nearest[k] == b) {
        findNearest(k);
      } else if (d[k][a] < d[k][nearest[k]] || (d[k][a] == d[k][nearest[k]] && a < nearest[k])) {
        nearest[k] = a;
      }
    }
    // The last join gives the whole set; the join that leaves two clusters gives
    // the complement of the other one, the same cut again.
    if (rows - joins > 2) splits.push_back(splitOf(members[a]));
  }
  // Two rows: the two single rows are one cut.
  if (rows == 2) splits.pop_back();
  return splits;
}

}  // namespace pelorine::polish
