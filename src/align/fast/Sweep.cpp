/*
 * Sets up a sweep and fills its direction bytes one block at a time. prepare() settles the kernel
 * first, because the layout, the order of the codes and the side tables all follow from it, and
 * then reserves the rows, checkpoints and directions. fillBlock() runs one block, either whole
 * through fillRange() or shared out by skew group or by chunk. The sweep points into buffers the
 * aligner owns, and each block carries on from the values in sweep.view, so these must be as the
 * block before left them.
 */
#include "align/fast/Sweep.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

namespace pelorine {

void FastAligner::prepare(Sweep& sweep, const LaneInput* lanes, int laneCount, FillKernel kernel,
                          bool wholeTable) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  // The AVX2 kernels look every code pair up in a small per-row table.
  assert(sweep.table->codeCount() <= kComboCodes);
  const int mainRows = sweep.table->rows();
  sweep.laneCount = laneCount;
  int longest = 0;
  for (int k = 0; k < laneCount; ++k) {
    assert(lanes[k].length >= 1);
    longest = std::max(longest, lanes[k].length);
    sweep.lengths[k] = lanes[k].length;
    sweep.penalties[k] = FillPenalties::of(*lanes[k].aligner);
  }
  // The side buffers below take fewer bytes per sequence position than this.
  requireAddressable(scoreRowBytes(longest, kLanes) * 2);
  // A lone sequence fills all four AVX2 lanes by chunks where its length and the
  // alphabet allow; otherwise it takes the scalar kernel.
  const bool skewFits =
      laneCount == 1 && mainRows >= 1 && processorHasAvx2() && lanes[0].length >= kSkewMinLength;
  if (kernel == FillKernel::Auto) {
    if (laneCount == 1)
      kernel = skewFits ? FillKernel::Avx2Skewed : FillKernel::Scalar;
    else
      kernel = processorHasAvx2() ? FillKernel::Avx2Lanes : FillKernel::ScalarLanes;
  }
  // An explicit request is also held to what the input and processor can carry: Avx2Skewed asked
  // for three lanes becomes Avx2Lanes with AVX2 and ScalarLanes without.
  if (kernel == FillKernel::Avx2Skewed && !skewFits)
    kernel = laneCount == 1   ? FillKernel::Scalar
             : processorHasAvx2() ? FillKernel::Avx2Lanes
                                  : FillKernel::ScalarLanes;
  if (kernel == FillKernel::Avx2Lanes && !processorHasAvx2()) kernel = FillKernel::ScalarLanes;
  assert(kernel != FillKernel::Scalar || laneCount == 1);
  const int skewGroups = kernel == FillKernel::Avx2Skewed ? skewGroupsFor(mainRows, lanes[0].length) : 1;
  // Assigning through the base replaces the layout alone, so the lengths, penalties and table set
  // before it survive. A whole table is had by giving the plan a budget that no size exceeds.
  static_cast<SweepLayout&>(sweep) = SweepLayout::of(
      mainRows, longest, kernel, skewGroups, wholeTable ? std::numeric_limits<std::size_t>::max() : directionBudget_);

  if (kernel == FillKernel::Avx2Skewed) {
    layOutSkewed(sweep, lanes[0]);
  } else if (sweep.stride == 1) {
    sweep.codes = lanes[0].codes;
  } else {
    // Lanes past their sequence's end score code 0 and are never read back; idle
    // lanes copy lane 0's penalties.
    std::int32_t* codes = codes_.reserve(sweep.codeEntries());
    // Interleaved by position, so that one step of the kernel finds the codes of all lanes side by
    // side: residue 2 of lane 1 lies at 2 * kLanes + 1.
    for (int k = 0; k < kLanes; ++k) {
      const int length = k < laneCount ? lanes[k].length : 0;
      for (int j = 0; j < sweep.columns; ++j)
        codes[static_cast<std::size_t>(j) * kLanes + k] = j < length ? lanes[k].codes[j] : 0;
      if (k >= laneCount) sweep.penalties[k] = sweep.penalties[0];
    }
    sweep.codes = codes;
    if (kernel == FillKernel::Avx2Lanes) {
      std::int32_t* lookup = lookup_.reserve(sweep.lookupEntries());
      buildLaneLookup(codes, sweep.columns, sweep.table->codeCount(), lookup);
      sweep.lookup = lookup;
    }
  }
#ifndef NDEBUG
  for (int k = 0; k < laneCount; ++k)
    for (int j = 0; j < lanes[k].length; ++j)
      assert(lanes[k].codes[j] >= 0 && lanes[k].codes[j] < sweep.table->codeCount());
#endif

  // A skewed sweep has one set of penalties, but its cells span the columns of all its lanes, so
  // the bound is taken over kLanes * columns positions.
  sweep.finiteScores = scoresStayFinite(*sweep.table, sweep.penalties, sweep.skewWidth > 0 ? 1 : kLanes,
                                        sweep.skewWidth > 0 ? kLanes * sweep.columns : sweep.columns);
  // The block count rounds up: 10 filled rows in blocks of 4 make 3 blocks. directionBytes covers
  // a single block, since each block overwrites the directions of the one before.
  if (!wholeTable && blockRowsForTesting_ > 0 && blockRowsForTesting_ < sweep.fillRows) {
    sweep.plan.blockRows = blockRowsForTesting_;
    sweep.plan.blocks = (sweep.fillRows + blockRowsForTesting_ - 1) / blockRowsForTesting_;
    sweep.plan.directionBytes =
        static_cast<std::uint64_t>(sweep.columns) * static_cast<std::uint64_t>(sweep.stride) * blockRowsForTesting_;
  }
  // These checks need the final plan, and they come before directionBytes is narrowed to size_t
  // for the reservation.
  requireAddressable(sweep.plan.directionBytes);
  requireAddressable(sweep.plan.rowBytes);
  requireAddressable(sweep.plan.totalBytes());
  const std::size_t rowEntries = sweep.rowEntries();
  // M, V and H must stay adjacent and in this order: sweepAndTrace saves and restores all three
  // with one copy that starts at view.M.
  double* rows = rows_.reserve(3 * rowEntries);
  sweep.view = RowView{rows, rows + rowEntries, rows + 2 * rowEntries};
  // One checkpoint per block except the last, whose directions are still in the buffer when the
  // traceback starts there.
  if (sweep.plan.blocks > 1) checkpoints_.reserve(3 * rowEntries * (sweep.plan.blocks - 1));
  directions_.reserve(static_cast<std::size_t>(sweep.plan.directionBytes));
}

// Cuts the one sequence into kLanes * groups chunks of equal width and gives each lane a chunk, so
// that neighbouring lanes hold neighbouring stretches of it.
void FastAligner::layOutSkewed(Sweep& sweep, const LaneInput& lane) {
  // The last chunk is padded past the sequence's end with code 0 (entries to the
  // right of the last cell, never read back); group c's codes come after those of
  // the groups on its left.
  const int groups = sweep.skewGroups;
  const int width = sweep.skewWidth;
  std::int32_t* codes = codes_.reserve(sweep.codeEntries());
  for (int g = 0; g < kLanes * groups; ++g) {
    for (int e = 0; e < width; ++e) {
      const int position = g * width + e;
      // With four lanes and width 10, position 57 is entry 7 of chunk 5, which is lane 1 of group
      // 1, so its code goes to (10 + 7) * 4 + 1 = 69.
      const std::size_t at = (static_cast<std::size_t>(g / kLanes) * width + e) * kLanes + g % kLanes;
      codes[at] = position < lane.length ? lane.codes[position] : 0;
    }
  }
  sweep.codes = codes;
  std::int32_t* lookup = lookup_.reserve(sweep.lookupEntries());
  buildLaneLookup(codes, sweep.columns, sweep.table->codeCount(), lookup);
  sweep.lookup = lookup;
  double* boundary = boundary_.reserve(sweep.boundaryEntries());
  boundaryRow(sweep.penalties[0], sweep.columns * kLanes, boundary);
  sweep.boundary = boundary;
}

void FastAligner::fillRange(const Sweep& sweep, int iBegin, int iEnd, int entryBegin, int entryEnd, RowView rows,
                            std::uint8_t* directions, const ChunkEdge& edge) {
  // Entries entryBegin+1 .. entryEnd are computed: sequence positions entryBegin .. entryEnd-1.
  KernelArgs args;
  args.table = sweep.table;
  // The codes are moved on so that the kernel's first column is entryBegin; rows and directions go
  // through just as the caller gave them.
  args.codes = sweep.codes + static_cast<std::size_t>(entryBegin) * sweep.stride;
  args.columns = entryEnd - entryBegin;
  args.penalties = sweep.penalties;
  args.iBegin = iBegin;
  args.iEnd = iEnd;
  args.rows = rows;
  args.directions = directions;
  args.finiteScores = sweep.finiteScores;
  switch (sweep.kernel) {
    case FillKernel::Scalar:
      fillRowsScalar(args, edge);
      break;
    case FillKernel::ScalarLanes:
      fillRowsScalarLanes(args, edge);
      break;
    case FillKernel::Avx2Lanes:
      // Each position has one table of kLookupInts entries per four lanes, hence the factor kLanes
      // / 4 in the offset.
      if (sweep.lookup != nullptr)
        args.lookup = sweep.lookup + static_cast<std::size_t>(entryBegin) * (kLanes / 4) * kLookupInts;
      fillRowsAvx2Lanes(args, edge);
      break;
    case FillKernel::Avx2Skewed:
      // One group alone; fillBlockSkewed shares several out among threads.
      assert(sweep.skewGroups == 1 && entryBegin == 0 && entryEnd == sweep.columns && edge.in == nullptr);
      // The skewed kernel gets the lookup in place of the codes, and the width of one chunk in
      // place of the whole range.
      args.codes = nullptr;
      args.lookup = sweep.lookup;
      args.columns = sweep.skewWidth;
      args.boundary = sweep.boundary;
      fillRowsAvx2Skewed(args);
      break;
    case FillKernel::Auto:
      assert(false && "prepare resolves the kernel");
      break;
  }
}

// The last block is cut at fillRows: 10 rows in blocks of 4 run 0 to 4, 4 to 8 and 8 to 10. The
// traceback calls this again for earlier blocks, after putting their checkpoint back into the
// rows.
void FastAligner::fillBlock(const Sweep& sweep, int block) {
  const int iBegin = block * sweep.plan.blockRows;
  const int iEnd = std::min(sweep.fillRows, iBegin + sweep.plan.blockRows);
  // Several groups have to leave here, because the skewed case of fillRange takes one group only.
  if (sweep.skewGroups > 1) {
    fillBlockSkewed(sweep, block);
    return;
  }
  const int chunks = wavefrontChunks(sweep);
  if (chunks > 1) {
    fillBlockWavefront(sweep, block, chunks);
    return;
  }
  fillRange(sweep, iBegin, iEnd, 0, sweep.columns, sweep.view, directions_.data(), ChunkEdge{});
}

}  // namespace pelorine
