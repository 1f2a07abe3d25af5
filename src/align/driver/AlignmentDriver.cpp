// The driver loop: alignment passes over all sequences alternate with sequential
// fine-tuning passes until a pass asks for no insertion, or the profile has grown
// past its bound and the run is refused as one that would never converge.
#include "align/driver/AlignmentDriver.hpp"

#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "align/driver/AlignmentPass.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/EngineState.hpp"
#include "align/reference/ReferenceFineTuning.hpp"
#include "align/driver/PassFailure.hpp"
#include "align/driver/PassState.hpp"
#include "align/driver/ResidueCodeCheck.hpp"
#include "align/driver/SequenceInput.hpp"
#include "profile/SequenceProfile.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

std::size_t totalResidues(const std::vector<FSequence>& sequences) {
  std::size_t total = 0;
  for (const FSequence& sequence : sequences) total += sequence.residueCodes.size();
  return total;
}

}  // namespace

AlignmentEngine defaultAlignmentEngine() {
#if defined(PELORINE_REFERENCE_ENGINE)
  return AlignmentEngine::Reference;
#else
  return AlignmentEngine::Fast;
#endif
}

void alignSequencesToProfile(const AlignmentTask& task, Profile& mainProfile,
                             const std::vector<Profile>& sequenceProfiles, int& stepNumber) {
  alignSequencesToProfileWith(defaultAlignmentEngine(), task, mainProfile, sequenceProfiles, stepNumber);
}

void alignSequencesToProfileWith(AlignmentEngine engine, const AlignmentTask& task, Profile& mainProfile,
                                 const std::vector<Profile>& sequenceProfiles, int& stepNumber) {
  assert(task.aligners.size() == task.sequences.size());
  assert(sequenceProfiles.size() == task.sequences.size());

  // A refinement that keeps asking for insertions would run forever. A converging
  // run may place one residue as a new column more than once over its passes, so its
  // width is not bounded by the starting width plus the residues. Ten columns per
  // residue beside the starting ones is far beyond anything converging runs were
  // seen to reach (at most about three and a half times the starting width plus the
  // residues, with infinite penalties).
  checkResidueCodes(task, mainProfile, sequenceProfiles);

  const std::size_t startWidth = mainProfile.columns.size();
  const std::size_t widthLimit = startWidth + 10 * totalResidues(task.sequences);
  int alignmentPasses = 0;

  std::unique_ptr<FastEngineState> fast;
  if (engine == AlignmentEngine::Fast) fast = std::make_unique<FastEngineState>(task, sequenceProfiles);

  PassState pass;
  // Appending under the lock then never allocates inside the parallel region.
  pass.insertions.reserve(task.sequences.size());
  while (true) {
    endLine(task.verbose);
    pass.insertions.clear();
    pass.needsInsertion.store(false);
    pass.completed.store(0);
    ++stepNumber;
    ++alignmentPasses;

    const int passStep = stepNumber;
    if (fast) {
      fast->checkPass(task, mainProfile);
      fast->buildTables(mainProfile);
#pragma omp parallel
      fastAlignmentWorker(task, mainProfile, sequenceProfiles, passStep, pass, *fast);
    } else {
#pragma omp parallel
      alignmentWorker(task, mainProfile, sequenceProfiles, passStep, pass);
    }

    if (pass.failure) rethrowPassFailure(task, mainProfile, sequenceProfiles, pass, fast.get());
    if (pass.insertions.empty()) {
      endLine(task.verbose);
      return;
    }

    ++stepNumber;
    endLine(task.verbose);
    const int n = static_cast<int>(task.sequences.size());
    // After a sequence that changed the profile the next one most likely changes
    // it too, and a sweep of several would keep only its first: that one sweeps
    // alone, which fills all lanes with it. Otherwise the next few are swept together.
    bool lastChanged = false;
    for (std::size_t a = 0; a < task.sequences.size();) {
      // The lean engine sweeps the next few sequences together; as many as the
      // profile changes allow are folded in, in order, each with its own line.
      std::size_t done = 1;
      if (fast && fast->eligible(a)) {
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

    if (mainProfile.columns.size() > widthLimit) {
      endLine(task.verbose);
      throw FatalError("Error: the refinement does not converge with these penalties and matrices: after " +
                       std::to_string(alignmentPasses) + " alignment passes the profile has grown from " +
                       std::to_string(startWidth) + " to " + std::to_string(mainProfile.columns.size()) +
                       " columns\n");
    }
  }
}


void alignSequencesByResidueCodes(const AlignmentTask& task, Profile& mainProfile, int& stepNumber,
                                  AlignmentEngine engine) {
  AlignmentTask byCodes = task;
  byCodes.profilesFromCodes = engine == AlignmentEngine::Fast;
  std::vector<Profile> sequenceProfiles(task.sequences.size());
  for (std::size_t i = 0; i < task.sequences.size(); ++i) {
    if (!byCodes.profilesFromCodes || !leanEngineTakes(task, i))
      buildSequenceProfile(sequenceProfiles[i], task.sequences[i], static_cast<int>(i));
  }
  alignSequencesToProfileWith(engine, byCodes, mainProfile, sequenceProfiles, stepNumber);
}

}  // namespace pelorine
