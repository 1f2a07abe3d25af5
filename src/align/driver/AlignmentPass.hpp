// The workers of an alignment pass, one per thread of the parallel region: each
// takes its static block in order and stops once any thread has asked for an
// insertion or failed. No exception leaves a worker; it is kept in the PassState.
#pragma once

#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/PassState.hpp"

namespace pelorine {

// With the reference engine, one sequence at a time.
void alignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                     const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass);

// With the fast engine, up to kLanes sequences per sweep: thread `thread` of
// `threads`, each taking its static block, with its own aligner; or, with
// sharedSweeps, alone (thread 0 of 1) on the team's aligner, whose sweeps the
// team shares.
void fastAlignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                         const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass,
                         FastEngineState& engine, int thread, int threads, bool sharedSweeps);

}  // namespace pelorine
