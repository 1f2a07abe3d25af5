#include "align/FastEngineState.hpp"

#include <omp.h>

#include <algorithm>

#include "align/PassMemoryCheck.hpp"
#include "align/SequenceStandIns.hpp"

namespace pelorine {

FastEngineState::FastEngineState(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles)
    : codes_(task.sequences.size()), eligible_(task.sequences.size(), false), group_(task.sequences.size(), -1) {
  const std::size_t threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
  physical_ = physicalMemoryBytes();
  // Aims to keep every thread's directions within an eighth of the machine shared
  // out among the threads. It is a target, not a cap: where blocks that small would
  // need more checkpoint rows than directions, the plan takes larger blocks (the
  // check before each pass counts what the plans really take). A smaller budget
  // only means more blocks filled twice, never other results.
  budget_ = kDefaultDirectionBudget;
  if (physical_ != 0) {
    budget_ = static_cast<std::size_t>(
        std::max<std::uint64_t>(std::uint64_t{1} << 20, std::min<std::uint64_t>(budget_, physical_ / (8 * threads))));
  }
  aligners_.resize(threads);
  texts_.resize(threads);
  for (std::size_t i = 0; i < task.sequences.size(); ++i) {
    const WeightMatrix& S = task.aligners[i].motifMatrix;
    if (standsForCodes(task, sequenceProfiles, i))
      codes_[i] = task.sequences[i].residueCodes;
    else if (!sequenceCodesOf(sequenceProfiles[i], codes_[i]))
      continue;
    if (codes_[i].empty()) continue;
    bool valid = true;
    for (std::int32_t code : codes_[i]) {
      // Codes without a letter go to the reference path, whose traceback reports
      // them; codes without a matrix row were refused before any pass.
      if (code < 0 || static_cast<std::size_t>(code) >= S.size() ||
          static_cast<std::size_t>(code) >= task.alphabet.size())
        valid = false;
    }
    if (!valid) continue;
    eligible_[i] = true;
    int group = 0;
    while (group < static_cast<int>(matrices_.size()) && !sameBits(*matrices_[group], S)) ++group;
    if (group == static_cast<int>(matrices_.size())) matrices_.push_back(&S);
    group_[i] = group;
  }
  tables_.resize(matrices_.size());
}

void FastEngineState::buildTables(const Profile& mainProfile) {
  for (std::size_t g = 0; g < matrices_.size(); ++g) tables_[g].build(mainProfile, *matrices_[g]);
}

FastAligner& FastEngineState::alignerOf(std::size_t thread) {
  if (!aligners_[thread]) aligners_[thread] = std::make_unique<FastAligner>(budget_);
  return *aligners_[thread];
}

}  // namespace pelorine
