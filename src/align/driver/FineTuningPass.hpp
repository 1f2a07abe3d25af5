// The fine-tuning pass of the driver, run after an alignment pass asked for
// insertions: every sequence folded into the main profile in turn, each along its
// best alignment to the profile as the folds before it left it, with a progress
// line numbered stepNumber.
//
// The fast engine sweeps the next few sequences at once (a round) on the team of
// the work between passes, all against the profile as it stands; then, in order,
// the folds that would change nothing are passed over (they change nothing), the
// first that changes the profile is made, and the sweeps after it are filled again
// in the next round. So every fold is the one a sequence-by-sequence pass makes,
// and which sweeps are used depends only on where the profile changes, never on
// the threads or their timing.
#pragma once

#include <cstddef>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/PairScoreTable.hpp"
#include "align/fast/SupportIndex.hpp"
#include "profile/Profile.hpp"

namespace pelorine {

// How a pass plans its rounds where the engine's choice is not wanted: the largest
// round (0: four sequences per thread), and lone sweeps shared by every thread in
// skewed groups of any width, however small (false: where sharing pays).
struct FineTuningPlan {
  int roundLimit = 0;
  bool shareLoneSweeps = false;
};

class FineTuningPass {
 public:
  explicit FineTuningPass(FineTuningPlan plan = FineTuningPlan{}) : plan_(plan) {}

  // fast is null for the reference engine. Kept across the passes of a run: a
  // round's size follows how often folds have changed the profile so far in the
  // pass, starting from the previous pass's share.
  void run(const AlignmentTask& task, Profile& mainProfile, const SequenceInputs& sequenceInputs,
           FastEngineState* fast, int stepNumber);


 private:
  // Sweeps count sequences from first on the team and folds them in order up to
  // and including the first that changes the profile; returns how many were folded
  // and whether the last of them changed it.
  int round(const AlignmentTask& task, Profile& mainProfile, FastEngineState& fast, std::size_t first, int count,
            bool& lastChanged);
  // Folds sequence a alone, sweeping it first unless its traceback still holds;
  // returns whether the profile changed. Running out of memory is reported as such.
  bool foldAlone(const AlignmentTask& task, Profile& mainProfile, FastEngineState& fast, std::size_t a);
  const PairScoreTable& tableFor(const Profile& mainProfile, const FastEngineState& fast, int group);

  PairScoreTable table_;
  int tableGroup_ = -1;  // -1: stale
  // Who supports what in the profile, once the pass has changed it a few times,
  // and what the last fold changed, for the table.
  SupportIndex support_;
  FoldEdits edits_;
  double previousShare_ = 0.5;
  FineTuningPlan plan_;
};

}  // namespace pelorine
