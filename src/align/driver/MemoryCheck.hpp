// The memory check of a pass: before a pass (or a fine-tuning batch) runs, what its
// sweeps will hold is set against the machine's memory, and a pass that cannot fit
// even block by block is refused with one line instead of failing half-way.
#pragma once

#include <cstdint>

namespace pelorine {

// The machine's memory in bytes (0: unknown, and the check is skipped).
std::uint64_t physicalMemoryBytes();

}  // namespace pelorine
