// The memory check of a pass: before a pass (or a fine-tuning batch) runs, what its
// sweeps will hold is set against the machine's memory, and a pass that cannot fit
// even block by block is refused with one line instead of failing half-way.
#pragma once

#include <cstdint>

namespace pelorine {

// The machine's memory in bytes (0: unknown, and the check is skipped), or the
// figure a test has set.
std::uint64_t physicalMemoryBytes();

// For tests: the machine's memory in bytes as the fast engine sees it when it plans
// its budget and checks a pass before running it (0: as the system reports it).
void setPhysicalMemoryForTesting(std::uint64_t bytes);

}  // namespace pelorine
