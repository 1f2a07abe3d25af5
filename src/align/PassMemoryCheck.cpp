/*
 * Estimates the memory an alignment pass or a fine-tuning sweep needs and throws a FatalError
 * before the work starts if that exceeds physical_. Both checks add the score tables to the sweep
 * buffers, then hand the sum to refuseIfTooLarge. The sweep estimate relies on planFill, given the
 * same budget_, for the fill itself, and adds the buffers around it. A memory size of 0 means
 * unknown and turns the checks off.
 */
#include "align/PassMemoryCheck.hpp"

#include <algorithm>
#include <atomic>
#include <string>

#include "align/FastEngineState.hpp"
#include "sequence/FatalError.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace pelorine {

namespace {

// Zero means no override, so the real size is asked for.
std::atomic<std::uint64_t> physicalMemoryForTesting{0};

// Rounds up, so a need just over the limit does not print as equal to a whole number below it:
// 1048577 bytes give 2 MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

void setPhysicalMemoryForTesting(std::uint64_t bytes) { physicalMemoryForTesting.store(bytes); }

std::uint64_t physicalMemoryBytes() {
  if (const std::uint64_t bytes = physicalMemoryForTesting.load(); bytes != 0) return bytes;
#if defined(_WIN32)
  return 0;  // unknown: the check below is skipped
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure; cast to unsigned, that would pass for a huge memory.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

std::uint64_t FastEngineState::sweepBytes(const Profile& mainProfile, std::size_t first, int count,
                                          bool fineTuning) const {
  // Starts at 1 so that empty sequences still count as one position.
  std::size_t longest = 1;
  for (int k = 0; k < count; ++k) longest = std::max(longest, codes_[first + k].size());
  return sweepBytesAt(mainProfile, longest, count, fineTuning);
}

std::uint64_t FastEngineState::sweepBytesAt(const Profile& mainProfile, std::size_t longestLength, int count,
                                            bool fineTuning) const {
  if (mainProfile.columns.empty() || count <= 0) return 0;
  const int rows = static_cast<int>(mainProfile.columns.size());
  const int longest = static_cast<int>(std::max<std::size_t>(1, longestLength));
  const std::uint64_t positions = static_cast<std::uint64_t>(longest);
  // Upper bound on a path's length, as each step uses up a main column, a residue or both: 100
  // columns and 40 residues give at most 140 steps.
  const std::uint64_t textChars = static_cast<std::uint64_t>(rows) + positions;
  FillPlan plan{};
  std::uint64_t skewExtras = 0;
  if (count > 1) {
    // Any batch of two or more is planned at the full kLanes width, even when some lanes stay
    // empty.
    plan = planFill(rows, longest, kLanes, budget_);
  } else if (longest < kSkewMinLength) {
    plan = planFill(rows, longest, 1, budget_);
  } else {
    // A lone sequence spreads over all lanes, in groups shared among the threads
    // when fine-tuning; each group's rows are padded to a cache line, and each but
    // the last hands its edge over per row of a block.
    const int groups = fineTuning ? skewGroupsOf(rows, longest, static_cast<int>(threads()),
                                                 FastAligner::kWavefrontMinCells, false)
                                  : 1;
    plan = planFill(rows + kLanes * groups - 1, groups * skewWidthFor(longest, groups), kLanes, budget_);
    // Three rows of doubles per group, each padded by 8 doubles: 192 bytes per group, taken once
    // for each block.
    const std::uint64_t padding = 3 * sizeof(double) * 8 * static_cast<std::uint64_t>(groups);
    // The last group has no successor, hence groups - 1. With 100 block rows and 3 groups this is
    // 24 * 109 * 2 = 5232 bytes.
    const std::uint64_t handOver = 3 * sizeof(double) * (static_cast<std::uint64_t>(plan.blockRows) + 1 + 8) *
                                   static_cast<std::uint64_t>(groups - 1);
    skewExtras = padding * static_cast<std::uint64_t>(plan.blocks) + handOver;
  }
  return plan.totalBytes() + skewExtras +
         positions * kLanes * (sizeof(std::int32_t) + kLookupInts * sizeof(std::int32_t) / kLanes) +
         textChars * kLanes * (2 + sizeof(FineTuneStep));
}

// Two doubles per main column and residue code: 1000 columns and a matrix of 20 codes take 320000
// bytes. The tables are shared, so callers add this once, not per thread.
std::uint64_t FastEngineState::tableBytes(const Profile& mainProfile) const {
  std::uint64_t bytes = 0;
  for (const WeightMatrix* S : matrices_)
    bytes += static_cast<std::uint64_t>(mainProfile.columns.size()) * S->size() * 2 * sizeof(double);
  return bytes;
}

// Refuses, before a pass, one that cannot fit even block by block: every thread of
// the team sweeps its block's lanes at once, each at the longest of them.
void FastEngineState::checkPass(const AlignmentTask& task, const Profile& mainProfile) const {
  if (physical_ == 0 || mainProfile.columns.empty()) return;
  const auto n = static_cast<std::uint32_t>(task.sequences.size());
  const auto team = static_cast<std::uint32_t>(threads());
  std::uint64_t need = tableBytes(mainProfile);
  // n is no valid index and stands for "none found yet", here and in blockLongest.
  std::size_t longest = n;
  for (std::uint32_t t = 0; t < team; ++t) {
    // The same split the workers use, so each thread is charged for the sequences it will really
    // sweep.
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
  // With no eligible sequence there is no sweep to refuse, and no index to name in the message.
  if (longest != n) refuseIfTooLarge(task, mainProfile, longest, need, team);
}

void FastEngineState::checkFineTuning(const AlignmentTask& task, const Profile& mainProfile, std::size_t first,
                                      int count) const {
  if (physical_ == 0 || mainProfile.columns.empty()) return;
  std::size_t longest = first;
  for (int k = 1; k < count; ++k)
    if (codes_[first + k].size() > codes_[longest].size()) longest = first + k;
  // Fine-tuning runs one sweep at a time, so it is counted once, and a team of 1 keeps the thread
  // count out of the message.
  refuseIfTooLarge(task, mainProfile, longest,
                   tableBytes(mainProfile) + sweepBytes(mainProfile, first, count, true), 1);
}

void FastEngineState::refuseIfTooLarge(const AlignmentTask& task, const Profile& mainProfile, std::size_t i,
                                       std::uint64_t need, std::uint32_t team) const {
  // A need exactly equal to the memory still passes.
  if (need <= physical_) return;
  throw FatalError("Error: aligning sequence " + std::to_string(i + 1) + " (" + task.sequences[i].name + ", " +
                   std::to_string(codes_[i].size()) + " residues) against the profile of " +
                   std::to_string(mainProfile.columns.size()) + " columns" +
                   (team > 1 ? " on " + std::to_string(team) + " threads" : std::string()) + " needs " +
                   megabytes(need) + " of memory; this machine has " + megabytes(physical_) + "\n");
}

}  // namespace pelorine
