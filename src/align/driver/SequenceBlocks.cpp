/*
 * Splits the sequences into contiguous blocks without gaps: 10 sequences over 4 threads give
 * blocks starting at 0, 3, 6 and 8 with 3, 3, 2 and 2 sequences.
 */
#include "align/driver/SequenceBlocks.hpp"

#include <cassert>

namespace pelorine {

SequenceBlock staticBlock(std::uint32_t sequenceCount, std::uint32_t threadNumber, std::uint32_t threadCount) {
  assert(threadCount > 0 && threadNumber < threadCount);
  const std::uint32_t share = sequenceCount / threadCount;
  const std::uint32_t extra = sequenceCount % threadCount;
  if (threadNumber < extra) return {threadNumber * (share + 1), share + 1};
  return {threadNumber * share + extra, share};
}

}  // namespace pelorine
