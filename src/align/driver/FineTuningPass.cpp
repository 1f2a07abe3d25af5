#include "align/driver/FineTuningPass.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <new>

#include "align/driver/PassFailure.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/SequenceBlocks.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/SupportIndex.hpp"
#include "align/fast/Tracebacks.hpp"
#include "align/fast/WorkerTeam.hpp"
#include "align/reference/ReferenceFineTuning.hpp"
#include "sequence/Cancellation.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

// Rounds hold about three fifths of the sequences expected before the next change
// of the profile, so that most of each round is folded and few sweeps are filled in
// vain; larger rounds keep more threads busy but throw more sweeps away. On
// 2000 x 1000 and 200 x 1500 at 15 threads three fifths take a sixth fewer steps
// one after the other (lone folds and rounds) than a third does, for 2 to 3 % more
// sweeps.
constexpr double kRoundShare = 0.6;

// The support index is read from the profile once a pass has made this many
// changes: reading every supporter costs about as much as a few folds save.
constexpr int kIndexAfterChanges = 4;
// The most the index's bits may take.
constexpr std::size_t kIndexMaxBytes = std::size_t{256} << 20;

// The next round's size from the pass so far; the previous pass's share of
// changing folds counts as two folds of prior.
int nextRoundSize(int folds, int changes, double previousShare, int limit) {
  const double share = (changes + 2.0 * previousShare) / (folds + 2.0);
  const double size = share > 0.0 ? kRoundShare / share : static_cast<double>(limit);
  return std::max(1, std::min(limit, static_cast<int>(std::min(size, static_cast<double>(limit)))));
}

}  // namespace

const PairScoreTable& FineTuningPass::tableFor(const Profile& mainProfile, const FastEngineState& fast, int group) {
  if (tableGroup_ != group) {
    table_.build(mainProfile, fast.matrix(group), static_cast<int>(fast.threads()));
    tableGroup_ = group;
  }
  return table_;
}

void FineTuningPass::run(const AlignmentTask& task, Profile& mainProfile,
                         const SequenceInputs& sequenceInputs, FastEngineState* fast, int stepNumber) {
  const int n = static_cast<int>(task.sequences.size());
  const int members = fast ? static_cast<int>(fast->threads()) : 1;
  const int limit = plan_.roundLimit > 0 ? plan_.roundLimit : kLanes * members;
  tableGroup_ = -1;
  support_.clear();
  bool indexUsable = true;
  int folds = 0, changes = 0;
  for (std::size_t a = 0; a < task.sequences.size();) {
    stopIfCancelled();
    std::size_t done = 1;
    bool changed = true;
    if (fast && fast->eligible(a)) {
      int count = 0;
      int wanted = nextRoundSize(folds, changes, previousShare_, limit);
      // A sweep large enough to be shared by G threads is as fast shared as G
      // sweeps side by side are (or faster): a round pays only when it is likely
      // to fold more than that.
      const int length = static_cast<int>(fast->codes(a).size());
      const int shared = chooseKernel(FillKernel::Auto, 1, static_cast<int>(mainProfile.columns.size()), length,
                                      processorHasAvx2(),
                                      SweepSharing{members, FastAligner::kWavefrontMinCells, false})
                             .skewGroups;
      if (shared > 1 && wanted < 2 * shared) wanted = 1;
      if (indexUsable && !support_.built() && changes >= kIndexAfterChanges)
        indexUsable = support_.build(mainProfile, n, kIndexMaxBytes);
      while (count < wanted && a + count < task.sequences.size() && fast->eligible(a + count) &&
             fast->group(a + count) == fast->group(a))
        ++count;
      if (count > 1 && !fast->roundFits(mainProfile, a, count, members)) count = 1;
      int folded = 0;
      try {
        if (count > 1) {
          try {
            folded = round(task, mainProfile, *fast, a, count, changed);
          } catch (const std::bad_alloc&) {
            folded = 0;  // the round did not fit after all: the sequence goes alone
          }
        }
        if (folded == 0) {
          fast->checkFineTuning(task, mainProfile, a, 1);
          changed = foldAlone(task, mainProfile, *fast, a);
          folded = 1;
        }
      } catch (const FatalError&) {
        endLine(task.verbose);
        throw;
      }
      done = static_cast<std::size_t>(folded);
      if (changed) {
        // The rows of the columns the fold left alone stay as they are.
        if (tableGroup_ == fast->group(a))
          table_.update(mainProfile, fast->matrix(tableGroup_), edits_.changed, edits_.inserted);
        else
          tableGroup_ = -1;
        fast->profileChanged();
      }
    } else {
      try {
        Profile scratch;
        fineTuneProfile(task.aligners[a], mainProfile, sequenceProfileOf(task, sequenceInputs, a, scratch),
                        static_cast<int>(a));
      } catch (const std::bad_alloc&) {
        endLine(task.verbose);
        throw tablesTooLarge(task.sequences, a, mainProfile, sequenceProfileColumns(task, sequenceInputs, a));
      }
      // The reference fold does not say whether it changed the profile, nor how.
      tableGroup_ = -1;
      support_.clear();
      indexUsable = false;
      if (fast) fast->profileChanged();
    }
    folds += static_cast<int>(done);
    changes += changed ? 1 : 0;
    for (std::size_t k = 0; k < done; ++k, ++a) {
      if (task.verbose) writeProgress(kFineTuningCaption, stepNumber, progressPercent(static_cast<int>(a) + 1, n));
    }
  }
  if (folds > 0) previousShare_ = static_cast<double>(changes) / folds;
}

bool FineTuningPass::foldAlone(const AlignmentTask& task, Profile& mainProfile, FastEngineState& fast, std::size_t a) {
  try {
    if (!fast.pathHolds(a)) {
      const LaneInput lane{&task.aligners[a], fast.codes(a).data(), static_cast<int>(fast.codes(a).size())};
      TracedPath* paths[1] = {&fast.path(a)};
      if (plan_.shareLoneSweeps) fast.teamAligner().setWavefront(static_cast<int>(fast.threads()), 1, 2, true);
      fast.teamAligner().recordPaths(tableFor(mainProfile, fast, fast.group(a)), &lane, 1, paths);
      fast.keepPath(a);
    }
    return foldTracedPath(mainProfile, fast.path(a), fast.codes(a).data(), static_cast<int>(a), &support_, &edits_);
  } catch (const std::bad_alloc&) {
    throw fastOutOfMemory(task, mainProfile, fast, a, 1, true);
  }
}

int FineTuningPass::round(const AlignmentTask& task, Profile& mainProfile, FastEngineState& fast, std::size_t first,
                          int count, bool& lastChanged) {
  WorkerTeam& team = WorkerTeam::shared();
  const int members = std::max(1, std::min(static_cast<int>(fast.threads()), count));
  const PairScoreTable& table = tableFor(mainProfile, fast, fast.group(first));
  // The first sequence, counted from first, whose fold changes the profile: the
  // folds before it change nothing, the sweeps after it are stale. A member stops
  // early once a member on its left has found one before its sequences; that only
  // saves sweeps that would be thrown away.
  std::atomic<int> firstChange{count};
  const Profile& profile = mainProfile;
  team.run(members, [&](int member) {
    const SequenceBlock block = staticBlock(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(member),
                                            static_cast<std::uint32_t>(members));
    FastAligner& aligner = fast.alignerOf(static_cast<std::size_t>(member));
    int k = static_cast<int>(block.first);
    const int end = static_cast<int>(block.first + block.count);
    while (k < end) {
      if (firstChange.load(std::memory_order_relaxed) < k) return;
      const std::size_t at = first + static_cast<std::size_t>(k);
      int lanes = 1;
      if (!fast.pathHolds(at)) {
        // Alone where the skewed kernel takes the sequence (as fast per cell as
        // four lanes, a quarter of the memory), else four to a sweep.
        LaneInput inputs[kLanes];
        TracedPath* paths[kLanes];
        lanes = 0;
        while (lanes < kLanes && k + lanes < end && !fast.pathHolds(at + static_cast<std::size_t>(lanes))) {
          const std::size_t i = at + static_cast<std::size_t>(lanes);
          inputs[lanes] = LaneInput{&task.aligners[i], fast.codes(i).data(), static_cast<int>(fast.codes(i).size())};
          paths[lanes] = &fast.path(i);
          ++lanes;
        }
        if (FastAligner::loneSweepFits(table, inputs[0].length)) lanes = 1;
        aligner.recordPaths(table, inputs, lanes, paths);
        for (int l = 0; l < lanes; ++l) fast.keepPath(at + static_cast<std::size_t>(l));
      }
      for (int l = 0; l < lanes; ++l) {
        const std::size_t i = at + static_cast<std::size_t>(l);
        if (foldWouldChange(profile, fast.path(i), fast.codes(i).data(), static_cast<int>(i), &support_)) {
          int seen = firstChange.load();
          while (k + l < seen && !firstChange.compare_exchange_weak(seen, k + l)) {
          }
          return;
        }
      }
      k += lanes;
    }
  });
  const int change = firstChange.load();
  if (change == count) {
    lastChanged = false;
    return count;
  }
  const std::size_t i = first + static_cast<std::size_t>(change);
  lastChanged =
      foldTracedPath(mainProfile, fast.path(i), fast.codes(i).data(), static_cast<int>(i), &support_, &edits_);
  assert(lastChanged);
  return change + 1;
}

}  // namespace pelorine
