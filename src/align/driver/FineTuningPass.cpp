// The fine-tuning pass: the sequences folded into the main profile one after the
// other, in order, each along its best alignment to the profile as the ones before
// left it. The fast engine sweeps several ahead of their turn where that pays.
#include "align/driver/FineTuningPass.hpp"

#include <cstddef>
#include <new>

#include "align/driver/PassFailure.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/reference/ReferenceFineTuning.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

void fineTuningPass(const AlignmentTask& task, Profile& mainProfile, const std::vector<Profile>& sequenceProfiles,
                    FastEngineState* fast, int stepNumber) {
  const int n = static_cast<int>(task.sequences.size());
  // After a sequence that changed the profile the next one most likely changes
  // it too, and a sweep of several would keep only its first: that one sweeps
  // alone, which fills all lanes with it. Otherwise the next few are swept together.
  bool lastChanged = false;
  for (std::size_t a = 0; a < task.sequences.size();) {
    // The fast engine sweeps the next few sequences together; as many as the
    // profile changes allow are folded in, in order, each with its own line.
    std::size_t done = 1;
    if (fast != nullptr && fast->eligible(a)) {
      FastAligner::FineTuneInput inputs[kLanes];
      int count = 0;
      const int most = lastChanged ? 1 : kLanes;
      while (count < most && a + count < task.sequences.size() && fast->eligible(a + count) &&
             fast->group(a + count) == fast->group(a)) {
        const std::size_t k = a + count;
        inputs[count] = {&task.aligners[k], &fast->codes(k), static_cast<int>(k)};
        ++count;
      }
      try {
        fast->checkFineTuning(task, mainProfile, a, count);
      } catch (const FatalError&) {
        endLine(task.verbose);
        throw;
      }
      try {
        done =
            static_cast<std::size_t>(fast->alignerOf(0).fineTuneBatch(mainProfile, inputs, count, &lastChanged));
      } catch (const std::bad_alloc&) {
        endLine(task.verbose);
        throw fastOutOfMemory(task, mainProfile, *fast, a, count, true);
      }
    } else {
      try {
        Profile scratch;
        fineTuneProfile(task.aligners[a], mainProfile, sequenceProfileOf(task, sequenceProfiles, a, scratch),
                        static_cast<int>(a));
      } catch (const std::bad_alloc&) {
        endLine(task.verbose);
        throw tablesTooLarge(task.sequences, a, mainProfile, sequenceProfileColumns(task, sequenceProfiles, a));
      }
    }
    for (std::size_t k = 0; k < done; ++k, ++a) {
      if (task.verbose) writeProgress(kFineTuningCaption, stepNumber, progressPercent(static_cast<int>(a) + 1, n));
    }
  }
}

}  // namespace pelorine
