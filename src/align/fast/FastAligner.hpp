// The run's alignment engine: the fast fill with its tracebacks for the alignment
// pass (several sequences per sweep) and the fine-tuning pass, in place of
// alignToProfile and fineTuneProfile. Each thread owns one FastAligner and reuses
// its buffers across sequences and passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "align/fast/FillPlan.hpp"
#include "align/fast/Kernels.hpp"
#include "align/fast/ReusableBuffer.hpp"

namespace pelorine {

// One sequence of a sweep: its aligner and the residue codes of its one-sequence
// profile (one per column, each a valid row of the aligner's motifMatrix).
struct LaneInput {
  const FNW* aligner;
  const std::int32_t* codes;
  int length;
};

constexpr std::size_t kDefaultDirectionBudget = std::size_t{64} << 20;

// How many groups of four skewed lanes a lone sweep of rows x length cells is
// shared out in among `threads` threads outside the parallel region: none below
// minCells, groups at least 640 positions wide and at most eight unless
// narrowGroups (for tests), and only as many as keep the sequence's last position
// in the last lane.
int skewGroupsOf(int rows, int length, int threads, std::int64_t minCells, bool narrowGroups);

// The second profile as plain codes when every column is one Site of weight 1 (as
// every one-sequence profile is); false otherwise, and the caller uses the reference.
bool sequenceCodesOf(const Profile& Q, std::vector<std::int32_t>& codes);

// Whether two matrices hold the same bits (NaN entries included), so that sweeps
// may share one PairScoreTable.
bool sameBits(const WeightMatrix& a, const WeightMatrix& b);

// One step of a recorded fine-tuning traceback: residue j folded into main column
// i, or residue j pending as a new column at position i.
struct FineTuneStep {
  enum Kind : std::uint8_t { Match, Insertion } kind;
  int i, j;
};

struct TracedPath;
class SupportIndex;

// What a fold did to the main profile's columns, for the row constants: the
// columns whose Sites changed, by their index before the fold, and the positions
// of the inserted columns as PendingColumns counts them; both ascending.
struct FoldEdits {
  std::vector<int> changed;
  std::vector<int> inserted;
};

// Folds a whole traceback of sequence `sequence` (residue codes `codes`) into P
// as fineTuneProfile does; returns whether P changed. A built index, if given, is
// asked instead of the supporter maps and kept up to date; edits, if given, is
// told what changed.
bool foldTracedPath(Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence,
                    SupportIndex* index = nullptr, FoldEdits* edits = nullptr);

// Whether folding it would change P, read without writing: a residue set against
// a gap, or matched where the sequence does not yet support its residue.
bool foldWouldChange(const Profile& P, const TracedPath& path, const std::int32_t* codes, int sequence,
                     const SupportIndex* index = nullptr);

class FastAligner {
 public:
  explicit FastAligner(std::size_t directionBudget = kDefaultDirectionBudget, FillKernel kernel = FillKernel::Auto);

  // Aligns laneCount (1 .. kLanes) sequences against the main profile whose row
  // constants are in table (built with every lane's motifMatrix). For each lane k,
  // needsInsertion[k] is set as alignToProfile returns it, and *texts[k] is replaced
  // by the aligned text only when no insertion is needed.
  void alignBatch(const PairScoreTable& table, const LaneInput* lanes, int laneCount, std::string* const* texts,
                  bool* needsInsertion, const std::string& alphabet);

  // fineTuneProfile with the fast fill, for the one-sequence profile of these codes
  // (each column one Site of weight 1, as sequenceCodesOf reads them). Returns
  // whether the profile changed.
  bool fineTune(const FNW& aligner, Profile& P, const std::vector<std::int32_t>& codes, int sequenceIndex);

  // Fine-tunes with up to kLanes consecutive sequences swept at once against the
  // profile as it stands: the first is folded in; each next one's sweep still holds
  // when no sequence before it changed the profile (in a converging run most leave
  // it as it was), and is folded in too; the first sweep made stale ends the batch.
  // Returns how many sequences (at least one) were folded in, in order. All
  // aligners of the batch must share one motifMatrix.
  struct FineTuneInput {
    const FNW* aligner;
    const std::vector<std::int32_t>* codes;
    int sequenceIndex;
  };
  // lastChanged, if given: whether the last sequence folded in changed the profile.
  int fineTuneBatch(Profile& P, const FineTuneInput* inputs, int count, bool* lastChanged = nullptr);

  // The whole tracebacks of laneCount sequences against the profile whose row
  // constants are in table, into *paths[k] (replacing what they held), for folding
  // later with foldTracedPath. One sequence alone takes the skewed kernel where it
  // fits, several share one sweep in lanes.
  void recordPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount, TracedPath* const* paths);

  // alignBatch that also keeps each lane's whole traceback in *paths[k] where the
  // sweep keeps its directions whole (one block); returns whether it did.
  bool alignBatchKeepingPaths(const PairScoreTable& table, const LaneInput* lanes, int laneCount,
                              std::string* const* texts, bool* needsInsertion, const std::string& alphabet,
                              TracedPath* const* paths);

  // Whether the skewed kernel takes a lone sequence of this length: it fills one
  // sequence as fast per cell as four lanes fill four and holds a
  // quarter of their directions, so a sequence is best swept alone where it can be.
  static bool loneSweepFits(const PairScoreTable& table, int length);

  // For tests: fill only, expanding lane k's directions into the reference's three
  // tables (boundaries included) and giving the end state of every lane. Uses the
  // whole-table plan whatever the budget.
  struct ExpandedLane {
    std::uint64_t endState;
    DirectionTable DM, DV, DH;
  };
  std::vector<ExpandedLane> fillExpanded(const PairScoreTable& table, const LaneInput* lanes, int laneCount);

  // For tests: fill only, one row per block, giving lane k's three score tables as
  // the reference lays them out ((rows + 1) x (length + 1), boundaries included).
  struct ScoreLane {
    ScoreTable M, V, H;
  };
  std::vector<ScoreLane> fillScores(const PairScoreTable& table, const LaneInput* lanes, int laneCount);

  std::size_t bytesHeld() const;

  // For tests: blocks of this many rows whatever the budget (0: as planned).
  void setBlockRowsForTesting(int rows) { blockRowsForTesting_ = rows; }

  // A sweep of at least minCells cells (rows x columns), run outside any parallel
  // region, is filled by up to threads threads in a wavefront over column chunks:
  // the same cells computed the same way. 0 threads: as many as
  // OpenMP offers. Tests set small figures to drive the wavefront on small inputs.
  // narrowChunks lets chunks and skewed groups be narrower than the 128 columns
  // that pay for their hand-over.
  void setWavefront(int threads, std::int64_t minCells, int groupRows = kWavefrontGroupRows,
                    bool narrowChunks = false) {
    wavefrontThreads_ = threads;
    wavefrontMinCells_ = minCells;
    wavefrontGroupRows_ = groupRows;
    wavefrontNarrowChunks_ = narrowChunks;
  }
  static constexpr std::int64_t kWavefrontMinCells = std::int64_t{1} << 20;
  static constexpr int kWavefrontGroupRows = 8;

 private:
  struct Sweep;
  // Lays the sweep out for `kernel` (Auto: as the lanes and the processor allow)
  // and reserves its buffers; wholeTable keeps every row's directions whatever the
  // budget or the blocks a test asked for.
  void prepare(Sweep& sweep, const LaneInput* lanes, int laneCount, FillKernel kernel, bool wholeTable = false);
  void layOutSkewed(Sweep& sweep, const LaneInput& lane);
  void fillBlock(const Sweep& sweep, int block);
  void fillRange(const Sweep& sweep, int iBegin, int iEnd, int entryBegin, int entryEnd, RowView rows,
                 std::uint8_t* directions, const ChunkEdge& edge);
  int wavefrontChunks(const Sweep& sweep) const;
  void fillBlockWavefront(const Sweep& sweep, int block, int chunks);
  int skewGroupsFor(int rows, int length) const;
  void fillBlockSkewed(const Sweep& sweep, int block);
  template <class Walker>
  void sweepAndTrace(Sweep& sweep, Walker* walkers);
  // A lone-sequence kernel sweeps several lanes one after the other.
  bool sweepsLanesOneByOne(int laneCount) const;
  // The aligned texts (or the need for an insertion) of a prepared sweep.
  void traceTexts(Sweep& sweep, const LaneInput* lanes, int laneCount, std::string* const* texts,
                  bool* needsInsertion, const std::string& alphabet);
  // The whole tracebacks of a prepared sweep, into *paths[k].
  void tracePaths(Sweep& sweep, const LaneInput* lanes, int laneCount, TracedPath* const* paths);

  std::size_t directionBudget_;
  FillKernel kernel_;
  int blockRowsForTesting_ = 0;
  int wavefrontThreads_ = 0;
  std::int64_t wavefrontMinCells_ = kWavefrontMinCells;
  int wavefrontGroupRows_ = kWavefrontGroupRows;
  bool wavefrontNarrowChunks_ = false;
  ReusableBuffer<double> chunkRows_;
  ReusableBuffer<double> edges_;
  PairScoreTable ownTable_;
  ReusableBuffer<double> rows_;
  ReusableBuffer<double> checkpoints_;
  ReusableBuffer<std::uint8_t> directions_;
  ReusableBuffer<std::int32_t> codes_;
  ReusableBuffer<std::int32_t> lookup_;
  ReusableBuffer<double> boundary_;
  std::string reversed_[kLanes];
  std::vector<FineTuneStep> steps_[kLanes];
};

}  // namespace pelorine
