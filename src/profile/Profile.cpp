/*
 * Answers questions about one column's weights and adds or withdraws a sequence's support there.
 * Totals are summed from the Sites on each call and nothing is cached, so code that edits columns
 * directly has no total to refresh. The queries leave the map unchanged, while addSupport and
 * removeSupport go through siteFor and may insert a Site.
 */
#include "profile/Profile.hpp"

#include <algorithm>
#include <cassert>

namespace pelorine {

bool Profile::Column::columnHasResidue(int code) const {
  return !sites.empty() && sites.count(code) != 0;
}

const Profile::Site* Profile::Column::findSite(int code) const {
  auto it = sites.find(code);
  return it == sites.end() ? nullptr : &it->second;
}

Profile::Site& Profile::Column::siteFor(int code) { return sites[code]; }

int Profile::columnWeight(int column) const {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  int total = 0;
  for (const auto& [code, site] : columns[column].sites) total += site.weight;
  return total;
}

double Profile::maxWeightRatio(int column) const {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  int largest = 0;
  for (const auto& [code, site] : columns[column].sites) largest = std::max(largest, site.weight);
  // An empty column gives 0.0 / 0.0: callers rely on the NaN comparing false.
  return static_cast<double>(largest) / static_cast<double>(columnWeight(column));
}

bool Profile::hasResidue(int column, int code) const {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  return columns[column].columnHasResidue(code);
}

double Profile::residueFraction(int column, int code) const {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  const Site* site = columns[column].findSite(code);
  const int weight = site != nullptr ? site->weight : 0;
  // With weights 3 and 1 in the column, the first code gives 0.75 and an absent code 0.0; an empty
  // column gives NaN.
  return static_cast<double>(weight) / static_cast<double>(columnWeight(column));
}

void Profile::addSupport(int column, int code, int weightDelta, int sequence) {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  Site& site = columns[column].siteFor(code);
  // Repeating a sequence raises weight again but leaves one supporters entry, so the two stay
  // equal only with one call per sequence and a weightDelta of 1.
  site.weight += weightDelta;
  site.supporters[sequence] = 1;
}

void Profile::removeSupport(int column, int code, int weightDelta, int sequence) {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  Site& site = columns[column].siteFor(code);
  // The Site stays in the map even at weight 0, and columnHasResidue still reports its code.
  site.weight -= weightDelta;
  site.supporters.erase(sequence);
}

bool Profile::isSupporter(int column, int code, int sequence) const {
  assert(column >= 0 && column < static_cast<int>(columns.size()));
  const Site* site = columns[column].findSite(code);
  return site != nullptr && site->supporters.count(sequence) != 0;
}

}  // namespace pelorine
