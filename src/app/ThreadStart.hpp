// A team of threads the system cannot give, found before the run starts, so that it
// ends with one line of ours instead of the OpenMP runtime's message or a crash.
#pragma once

namespace pelorine {

// Starts a team of the asked number of threads once, in a child process, while this
// process has no other thread yet, and gives the number the run is to use: asked,
// or the fewer a runtime that does not adjust its teams itself grants. When no team
// can be started, ends the run: one line naming the count and where it came from,
// the --threads option when askedByOption, else OMP_NUM_THREADS. Gives asked where
// the check cannot be made safely (another thread already runs, no fork).
int startThreadsOrRefuse(int asked, bool askedByOption);

}  // namespace pelorine
