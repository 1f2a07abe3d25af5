// The fast aligner's memory plan: directions are kept whole when they fit the
// budget, otherwise in blocks of rows with a checkpoint of score rows before each.
// All sizes are counted in 64 bits so that an oversized plan cannot wrap round.
#include "align/fast/FillPlan.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>

namespace pelorine {

namespace {

constexpr std::size_t kScoreRowsPerCheckpoint = 3;  // M, V and H

}  // namespace

std::uint64_t scoreRowBytes(int columns, int lanes) {
  return kScoreRowsPerCheckpoint * sizeof(double) * (static_cast<std::uint64_t>(columns) + 1) *
         static_cast<std::uint64_t>(lanes);
}

void requireAddressable(std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
}

FillPlan planFill(int rows, int columns, int lanes, std::size_t directionBudget) {
  assert(rows >= 1 && columns >= 1 && lanes >= 1);
  const std::uint64_t perRow = (static_cast<std::uint64_t>(columns) + 1) / 2 * static_cast<std::uint64_t>(lanes);
  const std::uint64_t rowBytes = scoreRowBytes(columns, lanes);
  FillPlan plan{};
  if (perRow * static_cast<std::uint64_t>(rows) <= directionBudget) {
    plan.blockRows = rows;
    plan.blocks = 1;
  } else {
    // The largest block under the budget, but never so small that the checkpoints
    // outweigh the block: total = B*perRow + (rows/B)*rowBytes is least at
    // B = sqrt(rows*rowBytes/perRow).
    const std::uint64_t byBudget = std::max<std::uint64_t>(1, directionBudget / perRow);
    const auto balanced = static_cast<std::uint64_t>(
        std::sqrt(static_cast<double>(rows) * static_cast<double>(rowBytes) / static_cast<double>(perRow)));
    plan.blockRows = static_cast<int>(std::min<std::uint64_t>(std::max(byBudget, balanced), rows));
    plan.blocks = static_cast<int>((static_cast<std::uint64_t>(rows) + plan.blockRows - 1) / plan.blockRows);
  }
  plan.directionBytes = perRow * static_cast<std::uint64_t>(plan.blockRows);
  // The rolling rows plus one checkpoint per earlier block.
  plan.rowBytes = rowBytes * static_cast<std::uint64_t>(plan.blocks);
  return plan;
}

// A lone sequence fills all four AVX2 lanes by chunks where its length allows (as
// fast per cell as four lanes fill four, with a quarter of their directions);
// otherwise it takes the scalar kernel. Several share the lanes of one sweep.
KernelChoice chooseKernel(FillKernel wanted, int laneCount, int rows, int longest, bool avx2,
                          const SweepSharing& sharing) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  const bool skewFits = laneCount == 1 && rows >= 1 && avx2 && longest >= kSkewMinLength;
  const FillKernel lanesKernel = avx2 ? FillKernel::Avx2Lanes : FillKernel::ScalarLanes;
  FillKernel kernel = wanted;
  if (kernel == FillKernel::Scalar && laneCount > 1) kernel = FillKernel::Auto;
  if (kernel == FillKernel::Auto) {
    if (laneCount == 1)
      kernel = skewFits ? FillKernel::Avx2Skewed : FillKernel::Scalar;
    else
      kernel = lanesKernel;
  }
  if (kernel == FillKernel::Avx2Skewed && !skewFits) kernel = laneCount == 1 ? FillKernel::Scalar : lanesKernel;
  if (kernel == FillKernel::Avx2Lanes && !avx2) kernel = FillKernel::ScalarLanes;
  const int groups = kernel == FillKernel::Avx2Skewed ? skewGroupsOf(rows, longest, sharing.threads, sharing.minCells,
                                                                     sharing.narrowGroups)
                                                      : 1;
  return KernelChoice{kernel, groups};
}

SweepLayout SweepLayout::of(int rows, int length, FillKernel kernel, int skewGroups, std::size_t directionBudget) {
  assert(kernel != FillKernel::Auto);
  SweepLayout layout;
  layout.kernel = kernel;
  layout.rows = rows;
  layout.fillRows = rows;
  layout.columns = length;
  layout.stride = kernel == FillKernel::Scalar ? 1 : kLanes;
  if (kernel == FillKernel::Avx2Skewed) {
    // Chunks of equal width, the last one padded past the sequence's end.
    layout.skewGroups = skewGroups;
    layout.skewWidth = skewWidthFor(length, skewGroups);
    layout.columns = skewGroups * layout.skewWidth;
    layout.fillRows = rows + kLanes * skewGroups - 1;
  }
  // A skewed group's rows of directions are its own, each of whole bytes per lane.
  const int planned = kernel == FillKernel::Avx2Skewed ? layout.skewGroups * ((layout.skewWidth + 1) / 2) * 2
                                                       : layout.columns;
  layout.plan = planFill(layout.fillRows, planned, layout.stride, directionBudget);
  return layout;
}

std::size_t SweepLayout::lookupEntries() const {
  if (kernel == FillKernel::Avx2Skewed) return static_cast<std::size_t>(columns) * kLookupInts;
  if (kernel == FillKernel::Avx2Lanes) return static_cast<std::size_t>(columns) * (kLanes / 4) * kLookupInts;
  return 0;
}

std::uint64_t SweepLayout::bytes() const {
  // The rolling rows and one checkpoint per earlier block.
  const std::uint64_t scoreRows =
      3 * static_cast<std::uint64_t>(rowEntries()) * static_cast<std::uint64_t>(plan.blocks);
  const std::uint64_t handOvers = skewGroups > 1 ? handOversEntries(plan.blockRows) : 0;
  return plan.directionBytes + (scoreRows + boundaryEntries() + handOvers) * sizeof(double) +
         (static_cast<std::uint64_t>(codeEntries()) + lookupEntries()) * sizeof(std::int32_t);
}

}  // namespace pelorine
