// The fast aligner's sweeps: laid out by the kernel choice, filled block by block and
// traced back; the fills shared among threads are in SharedFill.cpp.
#include "align/fast/FastAligner.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <string>

#include "align/fast/Sweep.hpp"

namespace pelorine {

// A column passes only with exactly one Site of weight 1. On a false return codes still holds the
// positions before the column that failed, so the caller must not use it; a profile without
// columns gives true and no codes.
bool sequenceCodesOf(const Profile& Q, std::vector<std::int32_t>& codes) {
  codes.clear();
  codes.reserve(Q.columns.size());
  for (const Column& column : Q.columns) {
    if (column.sites.size() != 1) return false;
    const auto& [code, site] = *column.sites.begin();
    if (site.weight != 1) return false;
    codes.push_back(code);
  }
  return true;
}

FastAligner::FastAligner(std::size_t directionBudget, FillKernel kernel)
    : directionBudget_(directionBudget), kernel_(kernel) {}

// Counts what the buffers have reserved, not what the last sweep used. The text scratch in
// reversed_ is left out.
std::size_t FastAligner::bytesHeld() const {
  return rows_.capacityBytes() + checkpoints_.capacityBytes() + directions_.capacityBytes() +
         codes_.capacityBytes() + lookup_.capacityBytes() + boundary_.capacityBytes() + chunkRows_.capacityBytes() +
         edges_.capacityBytes();
}

void FastAligner::alignBatch(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                             std::string* const* texts, bool* needsInsertion, const std::string& alphabet) {
  // The recursion goes one level deep: with a lane count of 1 sweepsLanesOneByOne is false.
  if (sweepsLanesOneByOne(laneCount)) {
    for (int k = 0; k < laneCount; ++k) alignBatch(table, lanes + k, 1, texts + k, needsInsertion + k, alphabet);
    return;
  }
  Sweep sweep;
  // The table has to be set before prepare, which reads its row and code counts.
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  traceTexts(sweep, lanes, laneCount, texts, needsInsertion, alphabet);
}

bool FastAligner::alignBatchKeepingPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                                         std::string* const* texts, bool* needsInsertion,
                                         const std::string& alphabet, TracedPath* const* paths) {
  if (sweepsLanesOneByOne(laneCount)) {
    bool kept = true;
    // The call stands to the left of && so that every lane is still aligned after an earlier one
    // has kept no path. A false result therefore means at least one path was not kept, not that
    // none was.
    for (int k = 0; k < laneCount; ++k)
      kept = alignBatchKeepingPaths(table, lanes + k, 1, texts + k, needsInsertion + k, alphabet, paths + k) && kept;
    return kept;
  }
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  if (sweep.plan.blocks > 1) {
    // The whole path would have every block filled again; the text alone stops at
    // the first insertion.
    traceTexts(sweep, lanes, laneCount, texts, needsInsertion, alphabet);
    // The texts and insertion flags are complete here, but paths has not been touched and may hold
    // an earlier call's tracebacks.
    return false;
  }
  tracePaths(sweep, lanes, laneCount, paths);
  for (int k = 0; k < laneCount; ++k) {
    needsInsertion[k] = paths[k]->needsInsertion();
    if (!needsInsertion[k]) paths[k]->text(lanes[k].codes, alphabet, *texts[k]);
  }
  return true;
}

// Unlike alignBatch this never splits the lanes: where a lone-sequence kernel was asked for and
// several lanes come, chooseKernel falls back to a lanes kernel. A sweep of several blocks is
// traced whole too, whatever the refilling costs.
void FastAligner::recordPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                              TracedPath* const* paths) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount, kernel_);
  tracePaths(sweep, lanes, laneCount, paths);
}

bool FastAligner::loneSweepFits(const PairScoreTable& table, int length) {
  // The default sharing is enough here, because it decides only the number of skewed groups and
  // never the kernel.
  return chooseKernel(FillKernel::Auto, 1, table.rows(), length, processorHasAvx2(), SweepSharing{}).kernel ==
         FillKernel::Avx2Skewed;
}

bool FastAligner::sweepsLanesOneByOne(int laneCount) const {
  return (kernel_ == FillKernel::Scalar || kernel_ == FillKernel::Avx2Skewed) && laneCount > 1;
}

// Needs a prepared sweep. The walkers go from the last cell to the first, so each text is gathered
// backwards in reversed_, whose capacity is reused, and turned round at the end.
void FastAligner::traceTexts(Sweep& sweep, const LaneInput* lanes, int laneCount, std::string* const* texts,
                             bool* needsInsertion, const std::string& alphabet) {
  AlignWalker walkers[kLanes];
  for (int k = 0; k < laneCount; ++k) {
    reversed_[k].clear();
    walkers[k].codes = lanes[k].codes;
    walkers[k].alphabet = &alphabet;
    walkers[k].reversed = &reversed_[k];
  }
  sweepAndTrace(sweep, walkers);
  for (int k = 0; k < laneCount; ++k) {
    assert(walkers[k].done);
    needsInsertion[k] = walkers[k].insertion;
    // On an insertion texts[k] keeps its old content, and what reversed_[k] holds is dropped.
    if (!walkers[k].insertion) texts[k]->assign(reversed_[k].rbegin(), reversed_[k].rend());
  }
}

void FastAligner::tracePaths(Sweep& sweep, const LaneInput* lanes, int laneCount, TracedPath* const* paths) {
  PathWalker walkers[kLanes];
  for (int k = 0; k < laneCount; ++k) {
    paths[k]->moves.clear();
    // The main profile's rows, not fillRows, which a skewed sweep makes larger by its lane
    // offsets.
    paths[k]->rows = sweep.rows;
    paths[k]->length = lanes[k].length;
    walkers[k].path = paths[k];
  }
  sweepAndTrace(sweep, walkers);
}

// The order matters: lengths and penalties come first, then the kernel and layout, then the side
// buffers, and the score rows and directions last, once the plan's final block size is known.
void FastAligner::prepare(Sweep& sweep, const LaneInput* lanes, int laneCount, FillKernel wanted,
                          bool wholeTable) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  assert(sweep.table->codeCount() <= PairScoreTable::kMaxCodes);
  const int mainRows = sweep.table->rows();
  sweep.laneCount = laneCount;
  int longest = 0;
  for (int k = 0; k < laneCount; ++k) {
    assert(lanes[k].length >= 1);
    longest = std::max(longest, lanes[k].length);
    sweep.lengths[k] = lanes[k].length;
    sweep.penalties[k] = lanes[k].aligner->penalties;
  }
  // The side buffers below take fewer bytes per sequence position than this.
  requireAddressable(scoreRowBytes(longest, kLanes) * 2);
  const KernelChoice choice = chooseKernel(wanted, laneCount, mainRows, longest, processorHasAvx2(), sharing());
  const FillKernel kernel = choice.kernel;
  // Only the layout part of the sweep is assigned, so the lengths and penalties set above survive.
  // An unlimited budget makes planFill keep all rows in one block.
  static_cast<SweepLayout&>(sweep) =
      SweepLayout::of(mainRows, longest, kernel, choice.skewGroups,
                      wholeTable ? std::numeric_limits<std::size_t>::max() : directionBudget_);

  if (kernel == FillKernel::Avx2Skewed) {
    layOutSkewed(sweep, lanes[0]);
  } else if (sweep.stride == 1) {
    // Stride 1 means the scalar kernel with one sequence. The caller's codes are borrowed, not
    // copied, and must stay alive until the sweep is traced.
    sweep.codes = lanes[0].codes;
  } else {
    // Lanes past their sequence's end score code 0 and are never read back; idle
    // lanes copy lane 0's penalties.
    std::int32_t* codes = codes_.reserve(sweep.codeEntries());
    // Codes are interleaved by position: with four lanes, position 2 of lane 1 lands at 2 * 4 + 1
    // = 9.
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

  // A skewed sweep has a single sequence, so only penalties[0] is set, and its length is that of
  // all chunks together, padding included.
  sweep.finiteScores = scoresStayFinite(*sweep.table, sweep.penalties, sweep.skewWidth > 0 ? 1 : kLanes,
                                        sweep.skewWidth > 0 ? kLanes * sweep.columns : sweep.columns);
  if (!wholeTable && blockRows_ > 0 && blockRows_ < sweep.fillRows) {
    sweep.plan.blockRows = blockRows_;
    // Rounds up: 10 filled rows in blocks of 4 give (10 + 3) / 4 = 3 blocks, the last with 2 rows.
    sweep.plan.blocks = (sweep.fillRows + blockRows_ - 1) / blockRows_;
    sweep.plan.directionBytes = static_cast<std::uint64_t>(sweep.directionRowBytes()) * blockRows_;
  }
  requireAddressable(sweep.plan.directionBytes);
  requireAddressable(sweep.plan.rowBytes);
  // The sum is checked as well, since two parts that each fit may not fit together.
  requireAddressable(sweep.plan.totalBytes());
  const std::size_t rowEntries = sweep.rowEntries();
  double* rows = rows_.reserve(3 * rowEntries);
  sweep.view = RowView{rows, rows + rowEntries, rows + 2 * rowEntries};
  // One checkpoint fewer than there are blocks: 3 blocks take 2 checkpoints of three score rows
  // each.
  if (sweep.plan.blocks > 1) checkpoints_.reserve(3 * rowEntries * (sweep.plan.blocks - 1));
  // Room for one block only. Filling another block overwrites it, so a block's traceback must be
  // finished first.
  directions_.reserve(static_cast<std::size_t>(sweep.plan.directionBytes));
}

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
      // The group picks a run of width entries, and the lane a place within each entry. With four
      // lanes and width 60, chunk 5 is lane 1 of group 1, so its entry 3, position 303, goes to
      // (60 + 3) * 4 + 1 = 253.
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

// Only codes and lookup are shifted to entryBegin here; rows and directions are passed on as
// given, so the caller must already have set them for this range.
void FastAligner::fillRange(const Sweep& sweep, int iBegin, int iEnd, int entryBegin, int entryEnd, RowView rows,
                            std::uint8_t* directions, const ChunkEdge& edge) {
  // Entries entryBegin+1 .. entryEnd are computed: sequence positions entryBegin .. entryEnd-1.
  KernelArgs args;
  args.table = sweep.table;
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
      if (sweep.lookup != nullptr)
        args.lookup = sweep.lookup + static_cast<std::size_t>(entryBegin) * (kLanes / 4) * kLookupInts;
      fillRowsAvx2Lanes(args, edge);
      break;
    case FillKernel::Avx2Skewed:
      // One group alone; fillBlockSkewed shares several out among threads.
      assert(sweep.skewGroups == 1 && entryBegin == 0 && entryEnd == sweep.columns && edge.in == nullptr);
      // The skewed kernel gets its residues through the lookup alone, and its column count is the
      // width of one chunk, not the sequence length.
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

// Restores no checkpoint itself: the caller must first put the score rows of the block's start
// into sweep.view. groups matters only to a sweep with several skewed groups, and a count above
// theirs is cut to it.
void FastAligner::fillBlock(const Sweep& sweep, int block, int groups) {
  const int iBegin = block * sweep.plan.blockRows;
  // The last block may be short: with 10 filled rows and blocks of 4, block 2 covers rows 8 to 10,
  // the end excluded.
  const int iEnd = std::min(sweep.fillRows, iBegin + sweep.plan.blockRows);
  if (sweep.skewGroups > 1) {
    fillBlockSkewed(sweep, block, groups > 0 ? std::min(groups, sweep.skewGroups) : sweep.skewGroups);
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
