// The driver loop: alignment passes over all sequences alternate with sequential
// fine-tuning passes until a pass asks for no insertion, or the profile has grown
// past its bound and the run is refused as one that would never converge.
#include "align/driver/AlignmentDriver.hpp"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "align/driver/AlignmentPass.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/FineTuningPass.hpp"
#include "align/driver/PassFailure.hpp"
#include "align/driver/PassState.hpp"
#include "align/driver/ResidueCodeCheck.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/WorkerTeam.hpp"
#include "sequence/Cancellation.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

namespace {

std::size_t totalResidues(const std::vector<FSequence>& sequences) {
  std::size_t total = 0;
  for (const FSequence& sequence : sequences) total += sequence.residueCodes.size();
  return total;
}

int teamFor(const AlignmentTask& task) {
  return static_cast<int>(std::max<std::size_t>(
      1, std::min<std::size_t>(static_cast<std::size_t>(task.threads), task.sequences.size())));
}

// The task with its thread count read: the one place the driver asks the runtime.
AlignmentTask sized(const AlignmentTask& task) {
  AlignmentTask result = task;
  if (result.threads <= 0) result.threads = std::max(1, omp_get_max_threads());
  return result;
}

// The passes until one needs no insertion, with each sequence's input as given.
std::vector<std::string> runPasses(AlignmentEngine engine, const AlignmentTask& task, Profile& mainProfile,
                                   const SequenceInputs& sequenceInputs, int& stepNumber);

}  // namespace

AlignmentEngine defaultAlignmentEngine() {
#if defined(PELORINE_REFERENCE_ENGINE)
  return AlignmentEngine::Reference;
#else
  return AlignmentEngine::Fast;
#endif
}

std::vector<std::string> alignSequencesToProfile(const AlignmentTask& task, Profile& mainProfile,
                                                 const std::vector<Profile>& sequenceProfiles, int& stepNumber) {
  return alignSequencesToProfileWith(defaultAlignmentEngine(), task, mainProfile, sequenceProfiles, stepNumber);
}

std::vector<std::string> alignSequencesToProfileWith(AlignmentEngine engine, const AlignmentTask& task,
                                                     Profile& mainProfile,
                                                     const std::vector<Profile>& sequenceProfiles, int& stepNumber) {
  assert(sequenceProfiles.size() == task.sequences.size());
  return runPasses(engine, sized(task), mainProfile, inputsOfProfiles(sequenceProfiles), stepNumber);
}

std::vector<std::string> alignSequencesByResidueCodes(const AlignmentTask& task, Profile& mainProfile,
                                                      int& stepNumber, AlignmentEngine engine) {
  std::vector<Profile> built;
  const SequenceInputs inputs = inputsByResidueCodes(task, engine == AlignmentEngine::Fast, built);
  return runPasses(engine, sized(task), mainProfile, inputs, stepNumber);
}

namespace {

std::vector<std::string> runPasses(AlignmentEngine engine, const AlignmentTask& task, Profile& mainProfile,
                                   const SequenceInputs& sequenceInputs, int& stepNumber) {
  assert(task.aligners.size() == task.sequences.size());
  assert(task.threads >= 1);
  assert(sequenceInputs.size() == task.sequences.size());

  // A refinement that keeps asking for insertions would run forever. A converging
  // run may place one residue as a new column more than once over its passes, so its
  // width is not bounded by the starting width plus the residues. Ten columns per
  // residue beside the starting ones leave a converging run a wide margin and still
  // stop a runaway one.
  checkResidueCodes(task, mainProfile, sequenceInputs);

  const std::size_t startWidth = mainProfile.columns.size();
  const std::size_t widthLimit = startWidth + 10 * totalResidues(task.sequences);
  int alignmentPasses = 0;

  std::unique_ptr<FastEngineState> fast;
  if (engine == AlignmentEngine::Fast) fast = std::make_unique<FastEngineState>(task, sequenceInputs);

  PassState pass;
  FineTuningPass tuning;
  // Appending under the lock then never allocates inside the parallel region.
  pass.insertions.reserve(task.sequences.size());
  pass.alignedTexts.resize(task.sequences.size());
  pass.cancellation = &CancellationFrom::current();
  while (true) {
    stopIfCancelled();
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
      // On the team whose idle members sleep, so that the threads of a pass do
      // not spin through the fine-tuning pass that follows; never more threads
      // than sequences, the others would only wait.
      if (fast->passSharesSweeps(mainProfile)) {
        // A few long sequences: one after the other, each sweep shared by the team.
        fastAlignmentWorker(task, mainProfile, sequenceInputs, passStep, pass, *fast, 0, 1, true);
      } else {
        const int team = teamFor(task);
        WorkerTeam::shared().run(team, [&](int thread) {
          fastAlignmentWorker(task, mainProfile, sequenceInputs, passStep, pass, *fast, thread, team, false);
        });
      }
    } else {
#pragma omp parallel num_threads(task.threads)
      alignmentWorker(task, mainProfile, sequenceInputs, passStep, pass);
    }

    // A cancelled pass leaves some sequences unaligned.
    if (pass.cancellation->requested()) {
      endLine(task.verbose);
      throw RunCancelled();
    }
    if (pass.failure) rethrowPassFailure(task, mainProfile, sequenceInputs, pass, fast.get());
    if (pass.insertions.empty()) {
      endLine(task.verbose);
      return std::move(pass.alignedTexts);
    }

    ++stepNumber;
    endLine(task.verbose);
    tuning.run(task, mainProfile, sequenceInputs, fast.get(), stepNumber);

    if (mainProfile.columns.size() > widthLimit) {
      endLine(task.verbose);
      throw FatalError("Error: the refinement does not converge with these penalties and matrices: after " +
                       std::to_string(alignmentPasses) + " alignment passes the profile has grown from " +
                       std::to_string(startWidth) + " to " + std::to_string(mainProfile.columns.size()) +
                       " columns\n");
    }
  }
}

}  // namespace

}  // namespace pelorine
