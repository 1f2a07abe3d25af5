// The run's alignment engine: the fast fill with its tracebacks for the alignment
// pass (several sequences per sweep) and the fine-tuning pass, in place of
// alignToProfile and fineTuneProfile. Each thread owns one FastAligner and reuses
// its buffers across sequences and passes.
#pragma once

#include <cassert>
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
// What the directions of all the threads of a run aim to stay within together.
constexpr std::size_t kTeamDirectionBudget = std::size_t{192} << 20;

// The second profile as plain codes when every column is one Site of weight 1 (as
// every one-sequence profile is); false otherwise, and the caller uses the reference.
bool sequenceCodesOf(const Profile& Q, std::vector<std::int32_t>& codes);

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

  // Whether the kernel choice sweeps a sequence of this length alone (skewed over
  // the lanes) against the profile of these row constants; such a sequence is best
  // swept alone.
  static bool loneSweepFits(const PairScoreTable& table, int length);

  std::size_t bytesHeld() const;

  // A sweep of at least minCells cells (rows x columns), run outside any parallel
  // region, is filled by up to threads threads in a wavefront over column chunks
  // (a lone skewed one in groups of lanes): the same cells computed the same way.
  // Each part hands its rows over to the next groupRows at a time, or as many as
  // make a hand-over worth its cost (kWavefrontGroupRows). The engine gives the
  // run's thread count; tests set small figures to drive the wavefront on small
  // inputs. narrowChunks lets chunks and skewed groups be narrower than pays for
  // their hand-over.
  void setWavefront(int threads, std::int64_t minCells, int groupRows = kWavefrontGroupRows,
                    bool narrowChunks = false) {
    assert(threads >= 1);  // a count, never "the runtime's default"
    wavefrontThreads_ = threads;
    wavefrontMinCells_ = minCells;
    wavefrontGroupRows_ = groupRows;
    wavefrontNarrowChunks_ = narrowChunks;
  }
  static constexpr std::int64_t kWavefrontMinCells = std::int64_t{1} << 20;
  static constexpr int kWavefrontGroupRows = 0;

 private:
  // The tests' view of the fill: the tables a sweep gives, and the blocks it takes.
  friend class FastAlignerProbe;
  struct Sweep;
  // Lays the sweep out for the kernel chooseKernel gives for `wanted` and reserves
  // its buffers; wholeTable keeps every row's directions whatever the budget or the
  // blocks a test asked for.
  void prepare(Sweep& sweep, const LaneInput* lanes, int laneCount, FillKernel wanted, bool wholeTable = false);
  void layOutSkewed(Sweep& sweep, const LaneInput& lane);
  // groups: of a skewed sweep's groups, how many from the left are filled (0: all);
  // a traceback that has reached a group needs none of those on its right again.
  void fillBlock(const Sweep& sweep, int block, int groups = 0);
  void fillRange(const Sweep& sweep, int iBegin, int iEnd, int entryBegin, int entryEnd, RowView rows,
                 std::uint8_t* directions, const ChunkEdge& edge);
  int wavefrontChunks(const Sweep& sweep) const;
  void fillBlockWavefront(const Sweep& sweep, int block, int chunks);
  // Who may share this aligner's lone sweeps, as kernel choice takes it.
  SweepSharing sharing() const;
  void fillBlockSkewed(const Sweep& sweep, int block, int groups);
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
  // Blocks of this many rows whatever the budget (0: as the plan says); only the
  // tests' probe of the fill sets it.
  int blockRows_ = 0;
  int wavefrontThreads_ = 1;
  std::int64_t wavefrontMinCells_ = kWavefrontMinCells;
  int wavefrontGroupRows_ = kWavefrontGroupRows;
  bool wavefrontNarrowChunks_ = false;
  ReusableBuffer<double> chunkRows_;
  ReusableBuffer<double> edges_;
  ReusableBuffer<double> rows_;
  ReusableBuffer<double> checkpoints_;
  ReusableBuffer<std::uint8_t> directions_;
  ReusableBuffer<std::int32_t> codes_;
  ReusableBuffer<std::int32_t> lookup_;
  ReusableBuffer<double> boundary_;
  std::string reversed_[kLanes];
};

}  // namespace pelorine
