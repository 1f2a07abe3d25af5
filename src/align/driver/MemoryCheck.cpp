/*
 * Multiplies the system's page count by its page size, giving 0 where either cannot be had.
 */
#include "align/driver/MemoryCheck.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace pelorine {

std::uint64_t physicalMemoryBytes() {
#if defined(_WIN32)
  return 0;  // unknown: the check below is skipped
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

}  // namespace pelorine
