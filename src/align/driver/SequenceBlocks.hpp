// How a pass shares the sequences out among the threads of its parallel region.
#pragma once

#include <cstdint>

namespace pelorine {

// The contiguous block of sequences thread t of T takes: the first n mod T threads
// take one more.
struct SequenceBlock {
  std::uint32_t first;
  std::uint32_t count;
};
SequenceBlock staticBlock(std::uint32_t sequenceCount, std::uint32_t threadNumber, std::uint32_t threadCount);

}  // namespace pelorine
