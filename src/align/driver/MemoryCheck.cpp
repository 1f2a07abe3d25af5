#include "align/driver/MemoryCheck.hpp"

#include <atomic>


#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace pelorine {

namespace {

std::atomic<std::uint64_t> physicalMemoryForTesting{0};

}  // namespace

void setPhysicalMemoryForTesting(std::uint64_t bytes) { physicalMemoryForTesting.store(bytes); }

std::uint64_t physicalMemoryBytes() {
  if (const std::uint64_t bytes = physicalMemoryForTesting.load(); bytes != 0) return bytes;
#if defined(_WIN32)
  return 0;  // unknown: the check below is skipped
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

}  // namespace pelorine
