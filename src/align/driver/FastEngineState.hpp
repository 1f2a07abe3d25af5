// The fast engine's state for one driver call: each sequence's codes, the row
// constants of the current profile (one table per matrix the aligners share: the
// run's aligners share one), and one FastAligner per thread whose buffers serve every sequence
// and every pass. A sequence is eligible only where fastEngineTakes it; the others
// take the reference path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/FastAligner.hpp"
#include "align/fast/Tracebacks.hpp"

namespace pelorine {

class FastEngineState {
 public:
  FastEngineState(const AlignmentTask& task, const SequenceInputs& sequenceInputs);

  void buildTables(const Profile& mainProfile);

  // What one thread's sweep of these sequences takes: the sweep's layout at the
  // longest of them, with each lane's traceback text and steps.
  // fineTuning: the sweep runs outside the pass, where a lone one may be shared
  // among the threads.
  std::uint64_t sweepBytes(const Profile& mainProfile, std::size_t first, int count, bool fineTuning) const;
  std::uint64_t sweepBytesAt(const Profile& mainProfile, std::size_t longestLength, int count,
                             bool fineTuning) const;
  // The index of the longest of count sequences from first on (count >= 1).
  std::size_t longestOf(std::size_t first, int count) const;

  // The row constants every thread reads.
  std::uint64_t tableBytes(const Profile& mainProfile) const;

  // Whether an alignment pass goes through its sequences one after the other with
  // every sweep shared by the team, rather than a block of them per thread: where
  // a few long sequences would leave threads idle, or fill their directions twice
  // in the thread's share of the budget, for longer than sharing each costs.
  bool passSharesSweeps(const Profile& mainProfile) const;

  // Refuses, before a pass, one that cannot fit even block by block.
  void checkPass(const AlignmentTask& task, const Profile& mainProfile) const;

  // The same for the fine-tuning of count sequences from first, on the calling thread.
  void checkFineTuning(const AlignmentTask& task, const Profile& mainProfile, std::size_t first, int count) const;

  void refuseIfTooLarge(const AlignmentTask& task, const Profile& mainProfile, std::size_t i, std::uint64_t need,
                        std::uint32_t team) const;

  FastAligner& alignerOf(std::size_t thread);
  // The aligner of the sweeps made one at a time between passes, which the whole
  // team may share: a lone fine-tuning sweep. Its budget is the team's.
  FastAligner& teamAligner();

  std::size_t threads() const { return aligners_.size(); }
  bool eligible(std::size_t i) const { return eligible_[i]; }
  int group(std::size_t i) const { return group_[i]; }
  const std::vector<std::int32_t>& codes(std::size_t i) const { return codes_[i]; }
  const PairScoreTable& table(int group) const { return tables_[group]; }
  const WeightMatrix& matrix(int group) const { return *matrices_[group]; }

  // Whether a fine-tuning round of count sequences from first, shared out among
  // members threads in blocks, fits the machine's memory.
  bool roundFits(const Profile& mainProfile, std::size_t first, int count, int members) const;

  // The whole traceback each sequence was last given, and whether it was traced
  // against the profile as it stands: the version counts the changes of the
  // profile during the run, so a path of this version is what a sweep now would
  // trace, and no sweep is needed (an alignment pass traces what the fine-tuning
  // pass folds, and the other way round). Each entry is written by one thread.
  TracedPath& path(std::size_t i) { return paths_[i]; }
  bool pathHolds(std::size_t i) const { return pathVersion_[i] == version_; }
  void keepPath(std::size_t i) { pathVersion_[i] = version_; }
  void profileChanged() { ++version_; }
  std::array<std::string, kLanes>& textsOf(std::size_t thread) { return texts_[thread]; }

 private:
  std::vector<std::vector<std::int32_t>> codes_;
  std::vector<bool> eligible_;
  std::vector<int> group_;
  std::vector<const WeightMatrix*> matrices_;
  std::vector<PairScoreTable> tables_;
  std::vector<std::unique_ptr<FastAligner>> aligners_;
  std::unique_ptr<FastAligner> teamAligner_;
  std::vector<std::array<std::string, kLanes>> texts_;
  std::vector<TracedPath> paths_;
  std::vector<std::uint64_t> pathVersion_;
  std::uint64_t version_ = 0;
  std::uint64_t physical_ = 0;
  std::size_t budget_ = kDefaultDirectionBudget;      // each thread's in a pass
  std::size_t teamBudget_ = kDefaultDirectionBudget;  // a sweep the team shares
};

}  // namespace pelorine
