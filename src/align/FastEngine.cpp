#include "align/FastEngine.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <thread>

#include <omp.h>

#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

constexpr std::size_t kScoreRowsPerCheckpoint = 3;  // M, V and H

std::uint64_t scoreRowBytes(int columns, int lanes) {
  return kScoreRowsPerCheckpoint * sizeof(double) * (static_cast<std::uint64_t>(columns) + 1) *
         static_cast<std::uint64_t>(lanes);
}

// Refuses, before anything is allocated, a buffer the address space cannot hold.
void requireAddressable(std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
}

[[noreturn]] void unknownDirection() { throw FatalError("Unknown Direction!\n", Stream::Out); }

// Where lane k's direction byte of cell (i, j) sits in the block whose first stored
// row is rowBase + 1.
struct DirectionCursor {
  const std::uint8_t* directions;
  int rowBase;
  int columns;
  int stride;
  int lane;
  std::uint8_t at(int i, int j) const {
    return directions[((static_cast<std::size_t>(i - rowBase - 1) * columns) + (j - 1)) * stride + lane];
  }
};

// The traceback of alignToProfile, resumable block by block. walk() returns once
// the lane is done or needs the rows above rowBase.
struct AlignWalker {
  int i = 0, j = 0;
  std::uint64_t state = 0;
  bool done = false;
  bool insertion = false;
  const std::int32_t* codes = nullptr;
  const std::string* alphabet = nullptr;
  std::string* reversed = nullptr;

  void walk(const DirectionCursor& cursor) {
    for (;;) {
      if (i == 0) {
        // Residues left over at the top row always need an insertion.
        insertion = j != 0;
        done = true;
        return;
      }
      if (j == 0) {
        // The sequence is used up: every remaining main column is a gap, whatever
        // the state says.
        reversed->append(static_cast<std::size_t>(i), '-');
        i = 0;
        continue;
      }
      if (i == cursor.rowBase) return;
      const std::uint8_t cell = cursor.at(i, j);
      if (state == kVerticalGap) {
        reversed->push_back('-');
        state = direction::verticalFrom(cell);
        --i;
      } else if (state == kHorizontalGap) {
        insertion = true;
        done = true;
        return;
      } else if (state == kMatch) {
        const int code = codes[j - 1];
        if (code < 0 || static_cast<std::size_t>(code) >= alphabet->size()) {
          throw FatalError("Error: residue code " + std::to_string(code) + " has no letter in the alphabet \"" +
                           *alphabet + "\"\n");
        }
        reversed->push_back((*alphabet)[static_cast<std::size_t>(code)]);
        state = direction::matchFrom(cell);
        --i;
        --j;
      } else {
        unknownDirection();
      }
    }
  }
};

// The traceback of fineTuneProfile: match steps fold the residue into the main
// column at once; residues against gaps wait as pending columns. The fill never
// reads the profile (its row constants were taken before), so blocks filled again
// later give the same directions.
struct FineTuneWalker {
  int i = 0, j = 0;
  std::uint64_t state = 0;
  bool done = false;
  Profile* P = nullptr;
  const Profile* Q = nullptr;
  int sequenceIndex = 0;
  std::map<int, Column>* pending = nullptr;

  void fold(int mainColumn, const Column& residue) {
    for (const auto& [code, site] : residue.sites) {
      if (P->hasResidue(mainColumn, code)) {
        if (!P->isSupporter(mainColumn, code, sequenceIndex)) P->addSupport(mainColumn, code, 1, sequenceIndex);
      } else {
        Site fresh;
        fresh.weight = 1;
        fresh.supporters[sequenceIndex] = 1;
        P->columns[mainColumn].siteFor(code) = fresh;
      }
    }
  }

  void walk(const DirectionCursor& cursor) {
    for (;;) {
      if (i == 0 && j == 0) {
        done = true;
        return;
      }
      if (i == 0) {
        (*pending)[0] = Q->columns[j - 1];
        --j;
        continue;
      }
      if (j == 0) {
        i = 0;  // vertical steps only, which leave the profile alone
        continue;
      }
      if (i == cursor.rowBase) return;
      const std::uint8_t cell = cursor.at(i, j);
      if (state == kVerticalGap) {
        state = direction::verticalFrom(cell);
        --i;
      } else if (state == kHorizontalGap) {
        (*pending)[i] = Q->columns[j - 1];
        state = direction::horizontalFrom(cell);
        --j;
      } else if (state == kMatch) {
        fold(i - 1, Q->columns[j - 1]);
        state = direction::matchFrom(cell);
        --i;
        --j;
      } else {
        unknownDirection();
      }
    }
  }
};

// One lane's fine-tuning traceback, recorded rather than applied, so that lanes
// swept ahead of their turn can be folded in only once it is known that the
// profile they were filled against still stands.
struct RecordingWalker {
  int i = 0, j = 0;
  std::uint64_t state = 0;
  bool done = false;
  std::vector<FineTuneStep>* steps = nullptr;

  void walk(const DirectionCursor& cursor) {
    for (;;) {
      if (i == 0 && j == 0) {
        done = true;
        return;
      }
      if (i == 0) {
        steps->push_back({FineTuneStep::Insertion, 0, j - 1});
        --j;
        continue;
      }
      if (j == 0) {
        i = 0;
        continue;
      }
      if (i == cursor.rowBase) return;
      const std::uint8_t cell = cursor.at(i, j);
      if (state == kVerticalGap) {
        state = direction::verticalFrom(cell);
        --i;
      } else if (state == kHorizontalGap) {
        steps->push_back({FineTuneStep::Insertion, i, j - 1});
        state = direction::horizontalFrom(cell);
        --j;
      } else if (state == kMatch) {
        steps->push_back({FineTuneStep::Match, i - 1, j - 1});
        state = direction::matchFrom(cell);
        --i;
        --j;
      } else {
        unknownDirection();
      }
    }
  }
};

}  // namespace

FillPlan planFill(int rows, int columns, int lanes, std::size_t directionBudget) {
  assert(rows >= 1 && columns >= 1 && lanes >= 1);
  const std::uint64_t perRow = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(lanes);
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

bool sameBits(const WeightMatrix& a, const WeightMatrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    if (!a[r].empty() && std::memcmp(a[r].data(), b[r].data(), a[r].size() * sizeof(double)) != 0) return false;
  }
  return true;
}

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

struct FastAligner::Sweep {
  const PairScoreTable* table = nullptr;
  FillKernel kernel = FillKernel::Scalar;  // resolved: never Auto
  int rows = 0;
  int columns = 0;
  int laneCount = 0;
  int stride = 1;
  int lengths[kLanes] = {};
  const std::int32_t* laneCodes[kLanes] = {};
  GapPenalties penalties[kLanes] = {};
  const std::int32_t* codes = nullptr;  // interleaved by stride
  const std::int32_t* lookup = nullptr;  // buildLaneLookup's, for the AVX2 kernel
  FillPlan plan{};
  bool finiteScores = false;
  RowView view{};
  std::uint64_t endState[kLanes] = {};
};

FastAligner::FastAligner(std::size_t directionBudget, FillKernel kernel)
    : directionBudget_(directionBudget), kernel_(kernel) {}

std::size_t FastAligner::bytesHeld() const {
  return rows_.capacityBytes() + checkpoints_.capacityBytes() + directions_.capacityBytes() +
         codes_.capacityBytes() + lookup_.capacityBytes() + chunkRows_.capacityBytes() + edges_.capacityBytes();
}

void FastAligner::prepare(Sweep& sweep, const LaneInput* lanes, int laneCount) {
  assert(laneCount >= 1 && laneCount <= kLanes);
  sweep.rows = sweep.table->rows();
  sweep.laneCount = laneCount;
  sweep.columns = 0;
  for (int k = 0; k < laneCount; ++k) {
    assert(lanes[k].length >= 1);
    sweep.columns = std::max(sweep.columns, lanes[k].length);
    sweep.lengths[k] = lanes[k].length;
    sweep.laneCodes[k] = lanes[k].codes;
    sweep.penalties[k] = GapPenalties::of(*lanes[k].aligner);
  }
  // The side buffers below take fewer bytes per sequence position than this.
  requireAddressable(scoreRowBytes(sweep.columns, kLanes) * 2);
  FillKernel kernel = kernel_;
  if (kernel == FillKernel::Auto)
    kernel = laneCount == 1 ? FillKernel::Scalar : (processorHasAvx2() ? FillKernel::Avx2Lanes : FillKernel::ScalarLanes);
  if (kernel == FillKernel::Avx2Lanes && !processorHasAvx2()) kernel = FillKernel::ScalarLanes;
  assert(kernel != FillKernel::Scalar || laneCount == 1);
  sweep.kernel = kernel;
  sweep.stride = kernel == FillKernel::Scalar ? 1 : kLanes;

  if (sweep.stride == 1) {
    sweep.codes = lanes[0].codes;
  } else {
    // Lanes past their sequence's end score code 0 and are never read back; idle
    // lanes copy lane 0's penalties.
    std::int32_t* codes = codes_.reserve(static_cast<std::size_t>(sweep.columns) * kLanes);
    for (int k = 0; k < kLanes; ++k) {
      const int length = k < laneCount ? lanes[k].length : 0;
      for (int j = 0; j < sweep.columns; ++j)
        codes[static_cast<std::size_t>(j) * kLanes + k] = j < length ? lanes[k].codes[j] : 0;
      if (k >= laneCount) sweep.penalties[k] = sweep.penalties[0];
    }
    sweep.codes = codes;
    if (kernel == FillKernel::Avx2Lanes && sweep.table->codeCount() <= 8) {
      std::int32_t* lookup = lookup_.reserve(static_cast<std::size_t>(sweep.columns) * (kLanes / 4) * kLookupInts);
      buildLaneLookup(codes, sweep.columns, lookup);
      sweep.lookup = lookup;
    }
  }
#ifndef NDEBUG
  for (int k = 0; k < laneCount; ++k)
    for (int j = 0; j < lanes[k].length; ++j)
      assert(lanes[k].codes[j] >= 0 && lanes[k].codes[j] < sweep.table->codeCount());
#endif

  sweep.finiteScores = scoresStayFinite(*sweep.table, sweep.penalties, kLanes, sweep.columns);
  sweep.plan = planFill(sweep.rows, sweep.columns, sweep.stride, directionBudget_);
  if (blockRowsForTesting_ > 0 && blockRowsForTesting_ < sweep.rows) {
    sweep.plan.blockRows = blockRowsForTesting_;
    sweep.plan.blocks = (sweep.rows + blockRowsForTesting_ - 1) / blockRowsForTesting_;
    sweep.plan.directionBytes =
        static_cast<std::uint64_t>(sweep.columns) * static_cast<std::uint64_t>(sweep.stride) * blockRowsForTesting_;
  }
  requireAddressable(sweep.plan.directionBytes);
  requireAddressable(sweep.plan.rowBytes);
  requireAddressable(sweep.plan.totalBytes());
  const std::size_t rowEntries = (static_cast<std::size_t>(sweep.columns) + 1) * sweep.stride;
  double* rows = rows_.reserve(3 * rowEntries);
  sweep.view = RowView{rows, rows + rowEntries, rows + 2 * rowEntries};
  if (sweep.plan.blocks > 1) checkpoints_.reserve(3 * rowEntries * (sweep.plan.blocks - 1));
  directions_.reserve(static_cast<std::size_t>(sweep.plan.directionBytes));
}

void FastAligner::fillRange(const Sweep& sweep, int iBegin, int iEnd, int entryBegin, int entryEnd, RowView rows,
                            std::uint8_t* directions, const ChunkEdge& edge) {
  // Entries entryBegin+1 .. entryEnd are computed: sequence positions entryBegin .. entryEnd-1.
  const int columns = entryEnd - entryBegin;
  const std::int32_t* codes = sweep.codes + static_cast<std::size_t>(entryBegin) * sweep.stride;
  switch (sweep.kernel) {
    case FillKernel::Scalar:
      fillRowsScalar1(*sweep.table, codes, columns, sweep.penalties[0], iBegin, iEnd, rows, directions,
                      sweep.finiteScores, edge);
      break;
    case FillKernel::ScalarLanes:
      fillRowsScalarLanes(*sweep.table, codes, columns, sweep.penalties, iBegin, iEnd, rows, directions,
                          sweep.finiteScores, edge);
      break;
    case FillKernel::Avx2Lanes:
    case FillKernel::Auto: {
      const std::int32_t* lookup =
          sweep.lookup != nullptr ? sweep.lookup + static_cast<std::size_t>(entryBegin) * (kLanes / 4) * kLookupInts
                                  : nullptr;
      fillRowsAvx2Lanes(*sweep.table, codes, lookup, columns, sweep.penalties, iBegin, iEnd, rows, directions,
                        sweep.finiteScores, edge);
      break;
    }
  }
}

int FastAligner::wavefrontChunks(const Sweep& sweep) const {
  if (omp_in_parallel()) return 1;
  const std::int64_t cells = static_cast<std::int64_t>(sweep.rows) * sweep.columns;
  if (cells < wavefrontMinCells_) return 1;
  int threads = wavefrontThreads_ > 0 ? wavefrontThreads_ : omp_get_max_threads();
  // Chunks narrower than this spend more on handing rows over than on filling them.
  constexpr int kMinChunkColumns = 128;
  const int byWidth = wavefrontMinCells_ < kWavefrontMinCells ? sweep.columns : sweep.columns / kMinChunkColumns;
  threads = std::min(threads, std::max(1, byWidth));
  return std::max(1, threads);
}

void FastAligner::fillBlock(const Sweep& sweep, int block) {
  const int iBegin = block * sweep.plan.blockRows;
  const int iEnd = std::min(sweep.rows, iBegin + sweep.plan.blockRows);
  const int chunks = wavefrontChunks(sweep);
  if (chunks > 1) {
    fillBlockWavefront(sweep, block, chunks);
    return;
  }
  fillRange(sweep, iBegin, iEnd, 0, sweep.columns, sweep.view, directions_.data(), ChunkEdge{});
}

namespace {

// One chunk's count of finished rows, alone on its cache line.
struct alignas(64) RowsDone {
  std::atomic<int> rows{0};
};

}  // namespace

// Chunk c owns sequence positions [bound(c), bound(c+1)) and fills them group of
// rows by group of rows, each group once chunk c-1 has finished it: the chunk on the
// left hands over, per row, the scores of its last entry (an edge), which stand in
// for the boundary column. Each chunk rolls its own copy of its part of the rows,
// so no two threads write one score; only the direction rows are shared, by
// disjoint column ranges.
void FastAligner::fillBlockWavefront(const Sweep& sweep, int block, int chunks) {
  const int iBegin = block * sweep.plan.blockRows;
  const int iEnd = std::min(sweep.rows, iBegin + sweep.plan.blockRows);
  const int stride = sweep.stride;
  const int columns = sweep.columns;
  auto bound = [&](int c) { return static_cast<int>(static_cast<std::int64_t>(columns) * c / chunks); };
  // Per chunk: three rows of (width + 1) entries, padded to whole cache lines.
  auto padded = [](std::size_t doubles) { return (doubles + 7) / 8 * 8; };
  std::vector<std::size_t> rowsAt(static_cast<std::size_t>(chunks) + 1, 0);
  for (int c = 0; c < chunks; ++c) {
    const std::size_t entries = static_cast<std::size_t>(bound(c + 1) - bound(c) + 1) * stride;
    rowsAt[c + 1] = rowsAt[c] + 3 * padded(entries);
  }
  const std::size_t edgeDoubles = padded(static_cast<std::size_t>(iEnd - iBegin) * 3 * stride);
  double* chunkRows = chunkRows_.reserve(rowsAt[chunks] + 8);
  double* edges = edges_.reserve(edgeDoubles * (chunks - 1) + 8);
  std::vector<RowsDone> done(static_cast<std::size_t>(chunks));
  const std::size_t pitch = static_cast<std::size_t>(columns) * stride;
  std::uint8_t* directions = directions_.data();
  const int groupRows = std::max(1, wavefrontGroupRows_);

#pragma omp parallel num_threads(chunks)
  {
    // A team smaller than asked for takes the chunks in turns; every chunk waits
    // only on chunks to its left, which are taken no later, so none waits forever.
    const int team = omp_get_num_threads();
    auto rowsOf = [&](int c) {
      const std::size_t rowStride = (rowsAt[c + 1] - rowsAt[c]) / 3;
      double* own = chunkRows + rowsAt[c];
      return RowView{own, own + rowStride, own + 2 * rowStride};
    };
    auto entriesOf = [&](int c) { return static_cast<std::size_t>(bound(c + 1) - bound(c) + 1) * stride; };
    // Every chunk takes its starting rows before any chunk gives back its last ones.
    for (int c = omp_get_thread_num(); c < chunks; c += team) {
      const RowView rows = rowsOf(c);
      const std::size_t from = static_cast<std::size_t>(bound(c)) * stride;
      std::memcpy(rows.M, sweep.view.M + from, entriesOf(c) * sizeof(double));
      std::memcpy(rows.V, sweep.view.V + from, entriesOf(c) * sizeof(double));
      std::memcpy(rows.H, sweep.view.H + from, entriesOf(c) * sizeof(double));
    }
#pragma omp barrier
    for (int c = omp_get_thread_num(); c < chunks; c += team) {
      const int first = bound(c), last = bound(c + 1);
      const std::size_t entries = entriesOf(c);
      const RowView rows = rowsOf(c);
      const std::size_t from = static_cast<std::size_t>(first) * stride;
      for (int r0 = iBegin; r0 < iEnd; r0 += groupRows) {
        const int r1 = std::min(iEnd, r0 + groupRows);
        const std::size_t edgeAt = static_cast<std::size_t>(r0 - iBegin) * 3 * stride;
        ChunkEdge edge;
        edge.pitch = pitch;
        if (c > 0) {
          edge.in = edges + edgeDoubles * (c - 1) + edgeAt;
          int spins = 0;
          while (done[c - 1].rows.load(std::memory_order_acquire) < r1) {
            if (++spins > 256) std::this_thread::yield();
          }
        }
        if (c + 1 < chunks) edge.out = edges + edgeDoubles * c + edgeAt;
        fillRange(sweep, r0, r1, first, last, rows,
                  directions + static_cast<std::size_t>(r0 - iBegin) * pitch + from, edge);
        done[c].rows.store(r1, std::memory_order_release);
      }
      // The rows of the block's end go back to the sweep's rows (for the end state
      // and the checkpoints); the left entry belongs to the chunk on the left.
      const std::size_t keep = c == 0 ? 0 : static_cast<std::size_t>(stride);
      std::memcpy(sweep.view.M + from + keep, rows.M + keep, (entries - keep) * sizeof(double));
      std::memcpy(sweep.view.V + from + keep, rows.V + keep, (entries - keep) * sizeof(double));
      std::memcpy(sweep.view.H + from + keep, rows.H + keep, (entries - keep) * sizeof(double));
    }
  }
}

template <class Walker>
void FastAligner::sweepAndTrace(Sweep& sweep, Walker* walkers) {
  const std::size_t rowEntries = (static_cast<std::size_t>(sweep.columns) + 1) * sweep.stride;
  auto checkpoint = [&](int block) { return checkpoints_.data() + 3 * rowEntries * block; };
  initialiseRowZero(sweep.view, sweep.columns, sweep.stride, sweep.penalties);
  const int last = sweep.plan.blocks - 1;
  for (int block = 0; block <= last; ++block) {
    if (block < last) std::memcpy(checkpoint(block), sweep.view.M, 3 * rowEntries * sizeof(double));
    fillBlock(sweep, block);
  }
  for (int k = 0; k < sweep.laneCount; ++k) {
    const std::size_t end = static_cast<std::size_t>(sweep.lengths[k]) * sweep.stride + k;
    sweep.endState[k] = endStateOf(sweep.view.M[end], sweep.view.V[end], sweep.view.H[end]);
    walkers[k].i = sweep.rows;
    walkers[k].j = sweep.lengths[k];
    walkers[k].state = sweep.endState[k];
  }
  for (int block = last; block >= 0; --block) {
    if (block < last) {
      std::memcpy(sweep.view.M, checkpoint(block), 3 * rowEntries * sizeof(double));
      fillBlock(sweep, block);
    }
    bool active = false;
    for (int k = 0; k < sweep.laneCount; ++k) {
      if (walkers[k].done) continue;
      walkers[k].walk(DirectionCursor{directions_.data(), block * sweep.plan.blockRows, sweep.columns, sweep.stride, k});
      active = active || !walkers[k].done;
    }
    if (!active) break;
  }
}

void FastAligner::alignBatch(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                             std::string* const* texts, bool* needsInsertion, const std::string& alphabet) {
  if (kernel_ == FillKernel::Scalar && laneCount > 1) {
    for (int k = 0; k < laneCount; ++k) alignBatch(table, lanes + k, 1, texts + k, needsInsertion + k, alphabet);
    return;
  }
  Sweep sweep;
  sweep.table = &table;
  prepare(sweep, lanes, laneCount);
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
    if (!walkers[k].insertion) texts[k]->assign(reversed_[k].rbegin(), reversed_[k].rend());
  }
}

void FastAligner::fineTune(const FNW& aligner, Profile& P, const Profile& Q, const std::vector<std::int32_t>& codes,
                           int sequenceIndex) {
  ownTable_.build(P, aligner.motifMatrix);
  const LaneInput lane{&aligner, codes.data(), static_cast<int>(codes.size())};
  Sweep sweep;
  sweep.table = &ownTable_;
  const FillKernel kept = kernel_;
  kernel_ = FillKernel::Scalar;
  prepare(sweep, &lane, 1);
  kernel_ = kept;
  std::map<int, Column> pending;
  FineTuneWalker walker;
  walker.P = &P;
  walker.Q = &Q;
  walker.sequenceIndex = sequenceIndex;
  walker.pending = &pending;
  sweepAndTrace(sweep, &walker);
  // From the back, so the smaller positions stay valid.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    P.columns.insert(P.columns.begin() + it->first, it->second);
}

int FastAligner::fineTuneBatch(Profile& P, const FineTuneInput* inputs, int count) {
  assert(count >= 1 && count <= kLanes);
  if (count == 1) {
    fineTune(*inputs[0].aligner, P, *inputs[0].Q, *inputs[0].codes, inputs[0].sequenceIndex);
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
  const FillKernel kept = kernel_;
  if (kernel_ == FillKernel::Scalar) kernel_ = FillKernel::Auto;
  prepare(sweep, lanes, count);
  kernel_ = kept;
  RecordingWalker walkers[kLanes];
  for (int k = 0; k < count; ++k) {
    steps_[k].clear();
    walkers[k].steps = &steps_[k];
  }
  sweepAndTrace(sweep, walkers);

  for (int k = 0; k < count; ++k) {
    const Profile& Q = *inputs[k].Q;
    const int sequence = inputs[k].sequenceIndex;
    bool changed = false;
    std::map<int, Column> pending;
    for (const FineTuneStep& step : steps_[k]) {
      if (step.kind == FineTuneStep::Insertion) {
        pending[step.i] = Q.columns[step.j];
        changed = true;
        continue;
      }
      for (const auto& [code, site] : Q.columns[step.j].sites) {
        if (P.hasResidue(step.i, code)) {
          if (!P.isSupporter(step.i, code, sequence)) {
            P.addSupport(step.i, code, 1, sequence);
            changed = true;
          }
        } else {
          Site fresh;
          fresh.weight = 1;
          fresh.supporters[sequence] = 1;
          P.columns[step.i].siteFor(code) = fresh;
          changed = true;
        }
      }
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
      P.columns.insert(P.columns.begin() + it->first, it->second);
    if (changed) return k + 1;
  }
  return count;
}

std::vector<FastAligner::ExpandedLane> FastAligner::fillExpanded(const PairScoreTable& table, const LaneInput* lanes,
                                                                 int laneCount) {
  // Every row's directions are read below, so the whole table is kept whatever the
  // budget or the blocks asked for by a test.
  const std::size_t keptBudget = directionBudget_;
  const int keptBlockRows = blockRowsForTesting_;
  directionBudget_ = std::numeric_limits<std::size_t>::max();
  blockRowsForTesting_ = 0;
  Sweep sweep;
  sweep.table = &table;
  try {
    prepare(sweep, lanes, laneCount);
  } catch (...) {
    directionBudget_ = keptBudget;
    blockRowsForTesting_ = keptBlockRows;
    throw;
  }
  directionBudget_ = keptBudget;
  blockRowsForTesting_ = keptBlockRows;
  initialiseRowZero(sweep.view, sweep.columns, sweep.stride, sweep.penalties);
  fillBlock(sweep, 0);
  std::vector<ExpandedLane> result(laneCount);
  for (int k = 0; k < laneCount; ++k) {
    const std::size_t end = static_cast<std::size_t>(sweep.lengths[k]) * sweep.stride + k;
    ExpandedLane& out = result[k];
    out.endState = endStateOf(sweep.view.M[end], sweep.view.V[end], sweep.view.H[end]);
    const int n = sweep.rows, m = sweep.lengths[k];
    out.DM.assign(n + 1, std::vector<std::uint64_t>(m + 1, 0));
    out.DV = out.DM;
    out.DH = out.DM;
    const DirectionCursor cursor{directions_.data(), 0, sweep.columns, sweep.stride, k};
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= m; ++j) {
        if (i == 0 && j == 0) continue;
        if (i == 0 || j == 0) {
          const std::uint64_t boundary = i == 0 ? kHorizontalGap : kVerticalGap;
          out.DM[i][j] = out.DV[i][j] = out.DH[i][j] = boundary;
          continue;
        }
        const std::uint8_t cell = cursor.at(i, j);
        out.DM[i][j] = direction::matchFrom(cell);
        out.DV[i][j] = direction::verticalFrom(cell);
        out.DH[i][j] = direction::horizontalFrom(cell);
      }
    }
  }
  return result;
}

}  // namespace pelorine
