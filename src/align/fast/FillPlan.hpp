// The fast aligner's memory plan for one sweep, and the layout of the buffers the
// sweep reserves by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "align/fast/Kernels.hpp"

namespace pelorine {

// Avx2Skewed: one sequence in all four AVX2 lanes, a column chunk per lane
// (fillRowsAvx2Skewed); Auto takes it for a lone sequence where it fits.
enum class FillKernel { Auto, Scalar, ScalarLanes, Avx2Lanes, Avx2Skewed };

// Who may share a lone sweep by groups of skewed lanes: up to `threads` threads
// (1 inside the work of a team), from minCells cells on; narrowGroups lets groups
// be narrower than pays for their hand-over (for tests).
struct SweepSharing {
  int threads = 1;
  std::int64_t minCells = std::int64_t{1} << 20;
  bool narrowGroups = false;
};

// How many groups of four skewed lanes a lone sweep of rows x length cells is
// shared out in: none below minCells; at most one per thread, each at least 240
// positions wide and half a million cells large unless narrowGroups; and only as
// many as keep the sequence's last position in the last lane.
int skewGroupsOf(int rows, int length, int threads, std::int64_t minCells, bool narrowGroups);

// The kernel a sweep of laneCount sequences (the longest `longest` residues long)
// against `rows` main rows is filled with, and a skewed sweep's groups: the one
// choice that the sweep makes, the passes ask before they group sequences into
// sweeps and the memory check counts by. `wanted` is Auto, or a kernel a test asks
// for, which gives way where it cannot run.
struct KernelChoice {
  FillKernel kernel;
  int skewGroups;
};
KernelChoice chooseKernel(FillKernel wanted, int laneCount, int rows, int longest, bool avx2,
                          const SweepSharing& sharing);

// The memory one sweep takes: directions are kept whole when they fit the budget;
// otherwise score rows are kept at the start of every block of rows and each block
// is filled again, from the bottom up, while the traceback crosses it.
struct FillPlan {
  int blockRows;
  int blocks;
  // In 64 bits whatever size_t is, so that a plan too large for the address space
  // shows as such instead of wrapping round.
  std::uint64_t directionBytes;
  std::uint64_t rowBytes;  // rolling rows plus checkpoints
  std::uint64_t totalBytes() const { return directionBytes + rowBytes; }
};
FillPlan planFill(int rows, int columns, int lanes, std::size_t directionBudget);

// The bytes of one checkpoint: the M, V and H rows of every lane.
std::uint64_t scoreRowBytes(int columns, int lanes);

// Refuses, before anything is allocated, a buffer the address space cannot hold.
void requireAddressable(std::uint64_t bytes);

// Where a sweep's lanes sit in its buffers and how many entries each buffer takes.
// The sweep reserves its buffers by it and the memory check before a pass counts by
// it, so that what is checked is what is allocated.
struct SweepLayout {
  FillKernel kernel = FillKernel::Scalar;  // resolved: never Auto
  int rows = 0;      // main-profile rows
  int fillRows = 0;  // rows the kernel fills: rows, or rows + kLanes * skewGroups - 1 when skewed
  int columns = 0;   // entries per lane of a row
  int skewWidth = 0;   // the chunk width of a skewed sweep, else 0
  int skewGroups = 1;  // its groups of four lanes, one per thread
  int stride = 1;
  FillPlan plan{};

  // A sweep of sequences up to `length` long against `rows` main rows with a
  // resolved kernel; skewGroups is taken only by Avx2Skewed.
  static SweepLayout of(int rows, int length, FillKernel kernel, int skewGroups, std::size_t directionBudget);

  // Entries of each score row. A skewed sweep's groups each have an entry 0 and
  // start on a cache line of their own, as they are filled by different threads.
  std::size_t groupEntries() const { return (static_cast<std::size_t>(skewWidth + 1) * kLanes + 7) / 8 * 8; }
  std::size_t rowEntries() const {
    if (skewWidth > 0) return static_cast<std::size_t>(skewGroups) * groupEntries();
    return (static_cast<std::size_t>(columns) + 1) * stride;
  }
  // The direction bytes of one filled row: a skewed group's part of it is its own,
  // of whole bytes per lane.
  std::size_t directionRowBytes() const {
    if (skewWidth > 0) return static_cast<std::size_t>(skewGroups) * direction::rowBytes(skewWidth, kLanes);
    return direction::rowBytes(static_cast<std::size_t>(columns), static_cast<std::size_t>(stride));
  }
  // A skewed sweep keeps each group's directions of a block apart, for the same
  // reason: group c's rows start at c * groupDirectionBytes().
  std::size_t groupDirectionBytes() const {
    return static_cast<std::size_t>(plan.blockRows) * direction::rowBytes(static_cast<std::size_t>(skewWidth), kLanes);
  }
  // The interleaved codes (a lone sequence in stride 1 reads its own), the AVX2
  // kernels' lane lookup and a skewed
  // sweep's boundary row.
  std::size_t codeEntries() const { return stride == 1 ? 0 : static_cast<std::size_t>(columns) * kLanes; }
  std::size_t lookupEntries() const;
  std::size_t boundaryEntries() const {
    return skewWidth > 0 ? static_cast<std::size_t>(columns) * kLanes + 1 : 0;
  }
  // A skewed group's hand-over to the next for a block of blockRows rows: M, V and
  // H per row plus the entry the block starts from, padded to a cache line.
  static std::size_t handOverEntries(int blockRows) {
    return (3 * (static_cast<std::size_t>(blockRows) + 1) + 7) / 8 * 8;
  }
  // All the hand-overs of a block, with a line to spare.
  std::size_t handOversEntries(int blockRows) const {
    return handOverEntries(blockRows) * static_cast<std::size_t>(skewGroups - 1) + 8;
  }

  // Every buffer above at its planned size: rolling rows, checkpoints, directions,
  // side buffers and, for shared skewed groups, their hand-overs.
  std::uint64_t bytes() const;
};

}  // namespace pelorine
