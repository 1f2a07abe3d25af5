// Fine-tuning with the fast fill: one sequence at a time, or a batch of lanes swept
// against the profile as it stands, whose recorded tracebacks are folded in only
// while no earlier sequence of the batch has changed the profile.
#include <cassert>

#include "align/fast/Sweep.hpp"

namespace pelorine {

bool FastAligner::fineTune(const FNW& aligner, Profile& P, const std::vector<std::int32_t>& codes,
                           int sequenceIndex) {
  ownTable_.build(P, aligner.motifMatrix);
  const LaneInput lane{&aligner, codes.data(), static_cast<int>(codes.size())};
  Sweep sweep;
  sweep.table = &ownTable_;
  // A lone sequence: Auto and Avx2Skewed take the skewed kernel where it fits; a
  // kernel for several lanes becomes the scalar one.
  const bool lanesKernel = kernel_ == FillKernel::ScalarLanes || kernel_ == FillKernel::Avx2Lanes;
  prepare(sweep, &lane, 1, lanesKernel ? FillKernel::Scalar : kernel_);
  PendingColumns pending;
  FineTuneWalker walker;
  walker.P = &P;
  walker.codes = codes.data();
  walker.sequenceIndex = sequenceIndex;
  walker.pending = &pending;
  sweepAndTrace(sweep, &walker);
  insertPendingColumns(P, pending);
  return walker.changed || !pending.empty();
}

int FastAligner::fineTuneBatch(Profile& P, const FineTuneInput* inputs, int count, bool* lastChanged) {
  assert(count >= 1 && count <= kLanes);
  bool changedLast = false;
  if (lastChanged == nullptr) lastChanged = &changedLast;
  if (count == 1) {
    *lastChanged = fineTune(*inputs[0].aligner, P, *inputs[0].codes, inputs[0].sequenceIndex);
    return 1;
  }
  ownTable_.build(P, inputs[0].aligner->motifMatrix);
  LaneInput lanes[kLanes] = {};
  for (int k = 0; k < count; ++k) {
    assert(sameBits(inputs[k].aligner->motifMatrix, inputs[0].aligner->motifMatrix));
    lanes[k] = LaneInput{inputs[k].aligner, inputs[k].codes->data(), static_cast<int>(inputs[k].codes->size())};
  }
  Sweep sweep;
  sweep.table = &ownTable_;
  prepare(sweep, lanes, count, kernel_ == FillKernel::Scalar ? FillKernel::Auto : kernel_);
  RecordingWalker walkers[kLanes];
  for (int k = 0; k < count; ++k) {
    steps_[k].clear();
    walkers[k].steps = &steps_[k];
  }
  sweepAndTrace(sweep, walkers);

  for (int k = 0; k < count; ++k) {
    const std::vector<std::int32_t>& codes = *inputs[k].codes;
    const int sequence = inputs[k].sequenceIndex;
    bool changed = false;
    PendingColumns pending;
    for (const FineTuneStep& step : steps_[k]) {
      const std::int32_t code = codes[static_cast<std::size_t>(step.j)];
      if (step.kind == FineTuneStep::Insertion) {
        pending[step.i] = residueColumn(code, sequence);
        changed = true;
      } else {
        changed = foldResidue(P, step.i, code, sequence) || changed;
      }
    }
    insertPendingColumns(P, pending);
    *lastChanged = changed;
    if (changed) return k + 1;
  }
  return count;
}

}  // namespace pelorine
