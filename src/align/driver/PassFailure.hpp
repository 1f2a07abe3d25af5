// The failure record of a pass turned into its message: whatever a worker kept as
// the pass's first failure ends the run as one line naming the sequences it was
// aligning. A FatalError passes unchanged; an open progress line is ended first.
#pragma once

#include <cstddef>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/PassState.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

// The reference engine's failure to allocate the tables of sequence index, whose
// profile has sequenceColumns columns.
FatalError tablesTooLarge(const std::vector<FSequence>& sequences, std::size_t index, const Profile& mainProfile,
                          std::size_t sequenceColumns);

// The fast engine's failure to allocate the sweep of count sequences from first, in
// an alignment pass or in fine-tuning.
FatalError fastOutOfMemory(const AlignmentTask& task, const Profile& mainProfile, const FastEngineState& engine,
                           std::size_t first, int count, bool fineTuning);

// Ends the run with the pass's first failure; fast is null for the reference engine.
[[noreturn]] void rethrowPassFailure(const AlignmentTask& task, const Profile& mainProfile,
                                     const SequenceInputs& sequenceInputs, const PassState& pass,
                                     const FastEngineState* fast);

}  // namespace pelorine
