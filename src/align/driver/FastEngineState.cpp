#include "align/driver/FastEngineState.hpp"

#include <algorithm>
#include <string>

#include "align/driver/MemoryCheck.hpp"
#include "align/driver/SequenceBlocks.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/driver/SequenceNames.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

FastEngineState::FastEngineState(const AlignmentTask& task, const SequenceInputs& sequenceInputs)
    : codes_(task.sequences.size()),
      eligible_(task.sequences.size(), false),
      group_(task.sequences.size(), -1),
      paths_(task.sequences.size()),
      pathVersion_(task.sequences.size(), ~std::uint64_t{0}) {
  const std::size_t threads = static_cast<std::size_t>(std::max(1, task.threads));
  physical_ = task.machineMemory != 0 ? task.machineMemory : physicalMemoryBytes();
  // The directions of the whole team stay within kTeamDirectionBudget, and within
  // an eighth of the machine: in an alignment pass every thread sweeps with its
  // share, and a sweep the whole team shares (a long sequence fine-tuned alone) may
  // take it all, so that its directions are kept whole rather than filled twice.
  // The budgets are targets, not caps: where blocks that small would need more
  // checkpoint rows than directions, the plan takes larger blocks (the check before
  // each pass counts what the plans really take). A smaller budget only means more
  // blocks filled twice, never other results.
  std::uint64_t team = kTeamDirectionBudget;
  if (physical_ != 0) team = std::min<std::uint64_t>(team, physical_ / 8);
  constexpr std::uint64_t kLeastBudget = std::uint64_t{1} << 20;
  budget_ = static_cast<std::size_t>(
      std::max(kLeastBudget, std::min<std::uint64_t>(kDefaultDirectionBudget, team / threads)));
  teamBudget_ = threads > 1 ? static_cast<std::size_t>(std::max<std::uint64_t>(budget_, team)) : budget_;
  aligners_.resize(threads);
  texts_.resize(threads);
  // The run's aligners share one matrix, so they are one group.
  std::vector<const FNW*> groupAligners;
  for (std::size_t i = 0; i < task.sequences.size(); ++i) {
    const FNW& aligner = task.aligners[i];
    if (sequenceInputs[i].byCodes())
      codes_[i] = task.sequences[i].residueCodes;
    else if (!sequenceCodesOf(*sequenceInputs[i].profile, codes_[i]))
      continue;
    if (!fastEngineTakes(codes_[i], aligner.motifMatrix(), task.alphabet)) continue;
    eligible_[i] = true;
    int group = 0;
    while (group < static_cast<int>(groupAligners.size()) && !groupAligners[group]->sharesMatricesWith(aligner))
      ++group;
    if (group == static_cast<int>(groupAligners.size())) {
      groupAligners.push_back(&aligner);
      matrices_.push_back(&aligner.motifMatrix());
    }
    group_[i] = group;
  }
  tables_.resize(matrices_.size());
}

void FastEngineState::buildTables(const Profile& mainProfile) {
  for (std::size_t g = 0; g < matrices_.size(); ++g)
    tables_[g].build(mainProfile, *matrices_[g], static_cast<int>(threads()));
}

FastAligner& FastEngineState::teamAligner() {
  // One thread is its own team: a second aligner would only hold a second set of buffers.
  if (threads() == 1) return alignerOf(0);
  if (!teamAligner_) {
    teamAligner_ = std::make_unique<FastAligner>(teamBudget_);
    teamAligner_->setWavefront(static_cast<int>(threads()), FastAligner::kWavefrontMinCells);
  }
  return *teamAligner_;
}

FastAligner& FastEngineState::alignerOf(std::size_t thread) {
  if (!aligners_[thread]) {
    aligners_[thread] = std::make_unique<FastAligner>(budget_);
    aligners_[thread]->setWavefront(static_cast<int>(threads()), FastAligner::kWavefrontMinCells);
  }
  return *aligners_[thread];
}

std::size_t FastEngineState::longestOf(std::size_t first, int count) const {
  std::size_t longest = first;
  for (int k = 1; k < count; ++k)
    if (codes_[first + k].size() > codes_[longest].size()) longest = first + k;
  return longest;
}

std::uint64_t FastEngineState::sweepBytes(const Profile& mainProfile, std::size_t first, int count,
                                          bool fineTuning) const {
  if (count <= 0) return 0;
  return sweepBytesAt(mainProfile, codes_[longestOf(first, count)].size(), count, fineTuning);
}

std::uint64_t FastEngineState::sweepBytesAt(const Profile& mainProfile, std::size_t longestLength, int count,
                                            bool fineTuning) const {
  if (mainProfile.columns.empty() || count <= 0) return 0;
  const int rows = static_cast<int>(mainProfile.columns.size());
  const int longest = static_cast<int>(std::max<std::size_t>(1, longestLength));
  const std::uint64_t textChars = static_cast<std::uint64_t>(rows) + static_cast<std::uint64_t>(longest);
  // The kernel the sweep will take, with its AVX2 layouts counted, as they take no
  // less than the portable ones; a lone sweep is shared among the threads only
  // outside the pass.
  const SweepSharing sharing{fineTuning ? static_cast<int>(threads()) : 1, FastAligner::kWavefrontMinCells, false};
  const KernelChoice choice = chooseKernel(FillKernel::Auto, std::min(count, kLanes), rows, longest, true, sharing);
  // Beside the sweep's own buffers, each lane's traceback keeps its texts and its
  // path: counted at 14 bytes a step, well above what they take.
  constexpr std::uint64_t kTracebackBytesPerStep = 14;
  const std::size_t budget = fineTuning && count == 1 ? teamBudget_ : budget_;
  return SweepLayout::of(rows, longest, choice.kernel, choice.skewGroups, budget).bytes() +
         textChars * kLanes * kTracebackBytesPerStep;
}

std::uint64_t FastEngineState::tableBytes(const Profile& mainProfile) const {
  std::uint64_t bytes = 0;
  for (const WeightMatrix* S : matrices_)
    bytes += static_cast<std::uint64_t>(mainProfile.columns.size()) * S->size() * 2 * sizeof(double);
  return bytes;
}

// The choice weighs the fills of the two ways at the longest sequence. A thread's
// own sweep is filled about twice where its directions take more blocks than one
// (the traceback fills each block again); a shared one has the team's budget, and
// fills again only the groups its traceback reaches, about half of them. Shared,
// a sweep of G groups runs at about four fifths of G threads' speed: a group waits
// for the rows of the one on its left, and wide groups come near it (1,000
// positions in four groups: 1.9 times as fast as alone). Shared sweeps
// won on 4 x 30 kb at 4, 8 and 15 threads (6.9 s to 3.6 s, 5.9 s to 2.2 s, 6.8 s
// to 2.4 s), 12 x 8 kb and 50 x 10 kb at 15 threads (1.02 s to 0.67 s, 4.5 s to
// 3.6 s); a thread's own sweeps win where many sequences give every thread several
// whole sweeps of its own.
bool FastEngineState::passSharesSweeps(const Profile& mainProfile) const {
  const std::size_t n = codes_.size();
  if (threads() < 2 || n == 0 || mainProfile.columns.empty()) return false;
  const int rows = static_cast<int>(mainProfile.columns.size());
  const int longest = static_cast<int>(std::max<std::size_t>(1, codes_[longestOf(0, static_cast<int>(n))].size()));
  const SweepSharing team{static_cast<int>(threads()), FastAligner::kWavefrontMinCells, false};
  const KernelChoice choice = chooseKernel(FillKernel::Auto, 1, rows, longest, processorHasAvx2(), team);
  if (choice.skewGroups <= 1) return false;
  constexpr double kSharedSpeed = 0.8;
  const int blocksAlone = SweepLayout::of(rows, longest, FillKernel::Avx2Skewed, 1, budget_).plan.blocks;
  const int blocksShared =
      SweepLayout::of(rows, longest, FillKernel::Avx2Skewed, choice.skewGroups, teamBudget_).plan.blocks;
  const double fillsAlone = 2.0 - 1.0 / blocksAlone;
  const double fillsShared = 1.0 + 0.5 * (1.0 - 1.0 / blocksShared);
  const double sweepsPerThread = static_cast<double>((n + threads() - 1) / threads());
  const double alone = sweepsPerThread * fillsAlone;
  const double shared = static_cast<double>(n) * fillsShared / (kSharedSpeed * choice.skewGroups);
  return shared < alone;
}

// Refuses, before a pass, one that cannot fit even block by block: every thread of
// the team sweeps its block's lanes at once, each at the longest of them; a pass
// that shares its sweeps makes one at a time.
void FastEngineState::checkPass(const AlignmentTask& task, const Profile& mainProfile) const {
  if (physical_ == 0 || mainProfile.columns.empty()) return;
  if (passSharesSweeps(mainProfile)) {
    checkFineTuning(task, mainProfile, longestOf(0, static_cast<int>(codes_.size())), 1);
    return;
  }
  const auto n = static_cast<std::uint32_t>(task.sequences.size());
  const auto team = static_cast<std::uint32_t>(threads());
  std::uint64_t need = tableBytes(mainProfile);
  std::size_t longest = n;
  for (std::uint32_t t = 0; t < team; ++t) {
    const SequenceBlock block = staticBlock(n, t, team);
    int eligibleCount = 0;
    std::size_t blockLongest = n;
    for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
      if (!eligible_[i]) continue;
      ++eligibleCount;
      if (blockLongest == n || codes_[i].size() > codes_[blockLongest].size()) blockLongest = i;
    }
    if (blockLongest == n) continue;
    if (longest == n || codes_[blockLongest].size() > codes_[longest].size()) longest = blockLongest;
    // Counted at the block's longest for every sweep: never less than one takes.
    need += sweepBytesAt(mainProfile, codes_[blockLongest].size(), std::min(eligibleCount, kLanes), false);
  }
  if (longest != n) refuseIfTooLarge(task, mainProfile, longest, need, team);
}

void FastEngineState::checkFineTuning(const AlignmentTask& task, const Profile& mainProfile, std::size_t first,
                                      int count) const {
  if (physical_ == 0 || mainProfile.columns.empty()) return;
  const std::size_t longest = longestOf(first, count);
  refuseIfTooLarge(task, mainProfile, longest,
                   tableBytes(mainProfile) + sweepBytesAt(mainProfile, codes_[longest].size(), count, true), 1);
}

bool FastEngineState::roundFits(const Profile& mainProfile, std::size_t first, int count, int members) const {
  if (physical_ == 0 || mainProfile.columns.empty()) return true;
  members = std::max(1, std::min(members, count));
  std::uint64_t need = 2 * tableBytes(mainProfile);  // the pass's table and the round's
  for (int m = 0; m < members; ++m) {
    const SequenceBlock block = staticBlock(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(m),
                                            static_cast<std::uint32_t>(members));
    // Counted as a sweep of up to four lanes at the longest of the block's first four.
    need += sweepBytes(mainProfile, first + block.first, std::min<int>(kLanes, static_cast<int>(block.count)), false);
  }
  return need <= physical_;
}

void FastEngineState::refuseIfTooLarge(const AlignmentTask& task, const Profile& mainProfile, std::size_t i,
                                       std::uint64_t need, std::uint32_t team) const {
  if (need <= physical_) return;
  throw FatalError("Error: aligning sequence " + std::to_string(i + 1) + " (" + citedText(task.sequences[i].name) + ", " +
                   std::to_string(codes_[i].size()) + " residues) against the profile of " +
                   std::to_string(mainProfile.columns.size()) + " columns" +
                   (team > 1 ? " on " + std::to_string(team) + " threads" : std::string()) + " needs " +
                   megabytes(need) + " of memory; this machine has " + megabytes(physical_) + "\n");
}

}  // namespace pelorine
