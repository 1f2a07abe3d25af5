// Fine-tuning with the fast fill: a whole recorded traceback folded into the main
// profile as fineTuneProfile folds, or read for whether folding it would change the
// profile, so that sweeps made ahead of their turn are used only while the profile
// they were filled against still stands.
#include <algorithm>

#include "align/fast/SupportIndex.hpp"
#include "align/fast/Tracebacks.hpp"

namespace pelorine {

bool foldTracedPath(Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence, SupportIndex* index,
                    FoldEdits* edits) {
  if (index != nullptr && !index->built()) index = nullptr;
  if (edits != nullptr) {
    edits->changed.clear();
    edits->inserted.clear();
  }
  bool changed = false;
  PendingColumns pending;
  path.forEachFold([&](std::uint8_t move, int i, int j) {
    if (move == kHorizontalGap) {
      pendResidueAgainstGap(pending, i, residueColumn(codes[j], sequence));
      changed = true;
      return;
    }
    if (index != nullptr && index->supports(sequence, i, codes[j])) return;
    if (foldResidue(P, i, codes[j], sequence)) {
      changed = true;
      if (edits != nullptr) edits->changed.push_back(i);
    }
    if (index != nullptr) index->add(sequence, i, codes[j]);
  });
  insertPendingColumns(P, pending);
  if (index != nullptr)
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
      index->insertColumn(it->first, sequence, it->second.sites.begin()->first);
  if (edits != nullptr) {
    // The walk meets the columns from the last.
    std::reverse(edits->changed.begin(), edits->changed.end());
    for (const auto& entry : pending) edits->inserted.push_back(entry.first);
  }
  return changed;
}

bool foldWouldChange(const Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence,
                     const SupportIndex* index) {
  if (index != nullptr && !index->built()) index = nullptr;
  // A path matches each main column at most once, so no step of it sees what an
  // earlier step of it would have changed.
  bool changes = false;
  path.forEachFold([&](std::uint8_t move, int i, int j) {
    if (changes) return;
    if (move == kHorizontalGap) {
      changes = true;
      return;
    }
    if (index != nullptr) {
      changes = !index->supports(sequence, i, codes[j]);
      return;
    }
    const Site* site = P.columns[static_cast<std::size_t>(i)].findSite(codes[j]);
    if (site == nullptr || site->supporters.count(sequence) == 0) changes = true;
  });
  return changes;
}

}  // namespace pelorine
