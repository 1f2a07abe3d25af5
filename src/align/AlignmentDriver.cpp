#include "align/AlignmentDriver.hpp"

#include <omp.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "align/FineTuning.hpp"
#include "align/ProfileAlignment.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

SequenceBlock staticBlock(std::uint32_t sequenceCount, std::uint32_t threadNumber, std::uint32_t threadCount) {
  assert(threadCount > 0 && threadNumber < threadCount);
  const std::uint32_t share = sequenceCount / threadCount;
  const std::uint32_t extra = sequenceCount % threadCount;
  if (threadNumber < extra) return {threadNumber * (share + 1), share + 1};
  return {threadNumber * share + extra, share};
}

int progressPercent(int completed, int total) {
  assert(total > 0);
  const float percent = (static_cast<float>(completed) * 100.0f) / static_cast<float>(total);
  return static_cast<int>(percent);
}

namespace {

// What the threads of one alignment pass share besides the read-only inputs.
struct PassState {
  std::mutex insertionsLock;
  std::vector<std::uint32_t> insertions;
  // Read without the lock by the skip test; a test that misses an append made at
  // the same moment only skips a little later.
  std::atomic<bool> needsInsertion{false};
  std::atomic<int> completed{0};

  // The first failure of any thread; the others stop taking sequences.
  std::mutex failureLock;
  std::exception_ptr failure;
  bool failureIsOurs = false;  // a message of this driver, which ends the progress line first
  std::atomic<bool> failed{false};

  void recordFailure(std::exception_ptr error, bool ours) {
    std::lock_guard<std::mutex> guard(failureLock);
    if (!failure) {
      failure = error;
      failureIsOurs = ours;
    }
    failed.store(true);
  }
};

FatalError tablesTooLarge(const std::vector<FSequence>& sequences, std::size_t index, const Profile& mainProfile,
                          const Profile& sequenceProfile) {
  const std::uint64_t rows = static_cast<std::uint64_t>(mainProfile.columns.size()) + 1;
  const std::uint64_t entries = static_cast<std::uint64_t>(sequenceProfile.columns.size()) + 1;
  return FatalError("Error: out of memory aligning sequence " + std::to_string(index + 1) + " (" +
                    sequences[index].name + "): the alignment tables of " + std::to_string(rows) + " x " +
                    std::to_string(entries) + " cells (" + std::to_string(rows * entries * kFillBytesPerCell) +
                    " bytes) could not be allocated\n");
}

void writeProgress(const char* caption, int stepNumber, int percent) {
  std::cout << "\r" << "  " << stepNumber << caption << percent << "% ";
  std::cout.flush();
}

const char* const kAligningCaption = ". -> Aligning against the Profile - Completed: ";
const char* const kFineTuningCaption = ". -> Fine-tuning the Profile      - Completed: ";

void endLine(bool verbose) {
  if (!verbose) return;
  std::cout << "\n";
  std::cout.flush();
}

// One thread's share of an alignment pass: its static block, in order, until some
// thread has recorded an insertion or a failure.
void alignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                     const std::vector<Profile>& sequenceProfiles, int stepNumber, PassState& pass) {
  const std::uint32_t n = static_cast<std::uint32_t>(task.sequences.size());
  if (n == 0) return;
  const SequenceBlock block = staticBlock(n, static_cast<std::uint32_t>(omp_get_thread_num()),
                                          static_cast<std::uint32_t>(omp_get_num_threads()));
  for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
    if (pass.needsInsertion.load() || pass.failed.load()) return;
    try {
      const bool needsInsertion = alignToProfile(task.aligners[i], mainProfile, sequenceProfiles[i],
                                                 task.sequences[i].alignedText, task.alphabet);
      if (needsInsertion) {
        std::lock_guard<std::mutex> guard(pass.insertionsLock);
        pass.insertions.push_back(i);
        pass.needsInsertion.store(true);
      }
    } catch (const std::bad_alloc&) {
      pass.recordFailure(std::make_exception_ptr(tablesTooLarge(task.sequences, i, mainProfile, sequenceProfiles[i])),
                         true);
      return;
    } catch (...) {
      pass.recordFailure(std::current_exception(), false);
      return;
    }
    pass.completed.fetch_add(1);
    if (task.verbose) {
#pragma omp critical
      {
        writeProgress(kAligningCaption, stepNumber, progressPercent(pass.completed.load(), static_cast<int>(n)));
      }
    }
  }
}

std::size_t totalResidues(const std::vector<FSequence>& sequences) {
  std::size_t total = 0;
  for (const FSequence& sequence : sequences) total += sequence.residueCodes.size();
  return total;
}

}  // namespace

void alignSequencesToProfile(const AlignmentTask& task, Profile& mainProfile,
                             const std::vector<Profile>& sequenceProfiles, int& stepNumber) {
  assert(task.aligners.size() == task.sequences.size());
  assert(sequenceProfiles.size() == task.sequences.size());

  // A converging run places every residue at most once beside the columns it
  // started with; a profile wider than that keeps asking for insertions forever.
  const std::size_t startWidth = mainProfile.columns.size();
  const std::size_t widthLimit = startWidth + totalResidues(task.sequences);
  int alignmentPasses = 0;

  PassState pass;
  while (true) {
    endLine(task.verbose);
    pass.insertions.clear();
    pass.needsInsertion.store(false);
    pass.completed.store(0);
    ++stepNumber;
    ++alignmentPasses;

    const int passStep = stepNumber;
#pragma omp parallel
    alignmentWorker(task, mainProfile, sequenceProfiles, passStep, pass);

    if (pass.failure) {
      if (pass.failureIsOurs) endLine(task.verbose);
      std::rethrow_exception(pass.failure);
    }
    if (pass.insertions.empty()) {
      endLine(task.verbose);
      return;
    }

    ++stepNumber;
    endLine(task.verbose);
    const int n = static_cast<int>(task.sequences.size());
    for (std::size_t a = 0; a < task.sequences.size(); ++a) {
      try {
        fineTuneProfile(task.aligners[a], mainProfile, sequenceProfiles[a], static_cast<int>(a));
      } catch (const std::bad_alloc&) {
        endLine(task.verbose);
        throw tablesTooLarge(task.sequences, a, mainProfile, sequenceProfiles[a]);
      }
      if (task.verbose) writeProgress(kFineTuningCaption, stepNumber, progressPercent(static_cast<int>(a) + 1, n));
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

}  // namespace pelorine
