// The fast aligner's memory plan for one sweep.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelorine {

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

}  // namespace pelorine
