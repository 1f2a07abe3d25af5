// Fine-tuning with the fast fill: a whole recorded traceback folded into the main
// profile as fineTuneProfile folds, or read for whether folding it would change the
// profile, so that sweeps made ahead of their turn are used only while the profile
// they were filled against still stands.
#include "align/fast/Tracebacks.hpp"

namespace pelorine {

bool foldTracedPath(Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence) {
  bool changed = false;
  PendingColumns pending;
  path.forEachFold([&](std::uint8_t move, int i, int j) {
    if (move == kHorizontalGap) {
      pendResidueAgainstGap(pending, i, residueColumn(codes[j], sequence));
      changed = true;
    } else {
      changed = foldResidue(P, i, codes[j], sequence) || changed;
    }
  });
  insertPendingColumns(P, pending);
  return changed;
}

bool foldWouldChange(const Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence) {
  // A path matches each main column at most once, so no step of it sees what an
  // earlier step of it would have changed.
  bool changes = false;
  path.forEachFold([&](std::uint8_t move, int i, int j) {
    if (changes) return;
    if (move == kHorizontalGap) {
      changes = true;
      return;
    }
    const Site* site = P.columns[static_cast<std::size_t>(i)].findSite(codes[j]);
    if (site == nullptr || site->supporters.count(sequence) == 0) changes = true;
  });
  return changes;
}

}  // namespace pelorine
