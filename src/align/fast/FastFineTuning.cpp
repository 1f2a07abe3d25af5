// Fine-tuning with the fast fill: one sequence at a time, or a batch of lanes swept
// against the profile as it stands, whose recorded tracebacks are folded in only
// while no earlier sequence of the batch has changed the profile.
#include <algorithm>
#include <cassert>

#include "align/fast/SupportIndex.hpp"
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

bool foldTracedPath(Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence, SupportIndex* index,
                    FoldEdits* edits) {
  if (index != nullptr && !index->built()) index = nullptr;
  if (edits != nullptr) {
    edits->changed.clear();
    edits->inserted.clear();
  }
  bool changed = false;
  PendingColumns pending;
  path.forEachFold([&](FineTuneStep::Kind kind, int i, int j) {
    if (kind == FineTuneStep::Insertion) {
      // The traceback meets a run's residues from its last: the first in sequence
      // order is met last and stays.
      pending[i] = residueColumn(codes[j], sequence);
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
  path.forEachFold([&](FineTuneStep::Kind kind, int i, int j) {
    if (changes) return;
    if (kind == FineTuneStep::Insertion) {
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

bool FastAligner::loneSweepFits(const PairScoreTable& table, int length) {
  assert(table.codeCount() <= kComboCodes);
  return table.rows() >= 1 && processorHasAvx2() && length >= kSkewMinLength;
}

void FastAligner::recordPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                              TracedPath* const* paths) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  Sweep sweep;
  sweep.table = &table;
  // A lone sequence: Auto and Avx2Skewed take the skewed kernel where it fits, a
  // kernel for several lanes becomes the scalar one; several: a lone kernel
  // becomes the lanes one.
  FillKernel kernel = kernel_;
  if (laneCount == 1 && (kernel == FillKernel::ScalarLanes || kernel == FillKernel::Avx2Lanes))
    kernel = FillKernel::Scalar;
  if (laneCount > 1 && kernel == FillKernel::Scalar) kernel = FillKernel::Auto;
  prepare(sweep, lanes, laneCount, kernel);
  tracePaths(sweep, lanes, laneCount, paths);
}

}  // namespace pelorine
