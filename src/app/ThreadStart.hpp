// A team of threads the system cannot give, found before the run starts, so that it
// ends with one line of ours instead of the OpenMP runtime's message or a crash.
#pragma once

namespace pelorine {

// Starts the team the alignment passes will ask for (omp_get_max_threads) once, in
// a child process, while this process has no other thread yet. When no team can be
// started, ends the run: one line naming the count and where it came from, the
// --threads option when askedByOption, else OMP_NUM_THREADS. A runtime that grants
// fewer threads is asked for that many from then on. Does nothing where the check
// cannot be made safely (another thread already runs, no fork).
void startThreadsOrRefuse(bool askedByOption);

}  // namespace pelorine
