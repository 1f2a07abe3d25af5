// A team of threads the system cannot give, found before the run starts, so that it
// ends with one line of ours instead of the OpenMP runtime's message or a crash.
#pragma once

namespace pelorine {

// The number of threads the run is to use, asked for by the option when
// askedByOption, else by OMP_NUM_THREADS or the processor count: where the
// alignment passes run in an OpenMP team (the reference engine), what
// startTeamOrRefuse gives; else asked, unprobed, since nothing of the run starts
// an OpenMP team.
int startThreadsOrRefuse(int asked, bool askedByOption);

// Starts a team of the asked number of threads once, in a child process, while this
// process has no other thread yet, and gives the number the run is to use: asked,
// or the fewer a runtime that does not adjust its teams itself grants. When no team
// can be started, ends the run: one line naming the count and where it came from,
// the --threads option when askedByOption, else OMP_NUM_THREADS. Gives asked where
// the check cannot be made safely (another thread already runs, no fork).
int startTeamOrRefuse(int asked, bool askedByOption);

}  // namespace pelorine
