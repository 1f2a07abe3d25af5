#include "align/driver/AlignmentPass.hpp"

#include <omp.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "align/driver/Progress.hpp"
#include "align/reference/ReferenceAlignment.hpp"
#include "align/driver/SequenceBlocks.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/Tracebacks.hpp"

namespace pelorine {

namespace {

// The end of one sequence's turn in a pass, in the order every engine keeps: record
// an insertion or keep the text, count it, show the progress line.
void commitAlignment(const AlignmentTask& task, std::uint32_t i, bool needsInsertion, int stepNumber,
                     PassState& pass) {
  if (needsInsertion) {
    std::lock_guard<std::mutex> guard(pass.insertionsLock);
    pass.insertions.push_back(i);
    pass.needsInsertion.store(true);
  }
  pass.completed.fetch_add(1);
  if (task.verbose) {
    // One lock for every progress line of the pass, whichever threads run it (the
    // OpenMP team of the reference engine, the worker team of the fast one).
    std::lock_guard<std::mutex> guard(pass.progressLock);
    writeProgress(kAligningCaption, stepNumber,
                  progressPercent(pass.completed.load(), static_cast<int>(task.sequences.size())));
  }
}

// Aligns sequence i with the reference engine; false when the thread must stop.
bool alignWithReference(const AlignmentTask& task, const Profile& mainProfile,
                        const SequenceInputs& sequenceInputs, std::uint32_t i, int stepNumber,
                        PassState& pass) {
  bool needsInsertion = false;
  try {
    Profile scratch;
    const Profile& sequenceProfile = sequenceProfileOf(task, sequenceInputs, i, scratch);
    needsInsertion =
        alignToProfile(task.aligners[i], mainProfile, sequenceProfile, pass.alignedTexts[i], task.alphabet);
  } catch (...) {
    pass.recordFailure(std::current_exception(), i, 1, false);
    return false;
  }
  commitAlignment(task, i, needsInsertion, stepNumber, pass);
  return true;
}

// One thread's share of an alignment pass: its static block, in order, until some
// thread has recorded an insertion or a failure.
void alignmentWorkerBody(const AlignmentTask& task, const Profile& mainProfile,
                         const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass) {
  const std::uint32_t n = static_cast<std::uint32_t>(task.sequences.size());
  if (n == 0) return;
  const SequenceBlock block = staticBlock(n, static_cast<std::uint32_t>(omp_get_thread_num()),
                                          static_cast<std::uint32_t>(omp_get_num_threads()));
  for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
    if (pass.stopped()) return;
    if (!alignWithReference(task, mainProfile, sequenceInputs, i, stepNumber, pass)) return;
  }
}

}  // namespace

// No exception may leave a parallel region (the runtime would end the process):
// whatever escapes a worker's body is kept as the pass's failure.
void alignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                     const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass) {
  try {
    alignmentWorkerBody(task, mainProfile, sequenceInputs, stepNumber, pass);
  } catch (...) {
    pass.recordFailure(std::current_exception(), 0, 0, false);
  }
}

namespace {

// The worker of the fast engine. A sequence whose whole traceback against this
// profile is known (the fine-tuning pass traced it) needs no sweep; the others
// are swept alone where the skewed kernel takes them, else up to kLanes together.
// Their results are committed one by one in block order, each after the same skip
// test as a lone sequence, so skipping, counting and the progress lines behave as
// with one sequence at a time.
void fastAlignmentWorkerBody(const AlignmentTask& task, const Profile& mainProfile,
                             const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass,
                             FastEngineState& engine, std::uint32_t thread, std::uint32_t threads,
                             bool sharedSweeps) {
  const std::uint32_t n = static_cast<std::uint32_t>(task.sequences.size());
  if (n == 0) return;
  const SequenceBlock block = staticBlock(n, thread, threads);
  if (thread >= engine.threads()) {
    // Only a runtime that grows the team beyond its announced size gets here.
    for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
      if (pass.stopped()) return;
      if (!alignWithReference(task, mainProfile, sequenceInputs, i, stepNumber, pass)) return;
    }
    return;
  }
  // A pass that shares its sweeps runs outside any team, each sweep the team's.
  FastAligner& aligner = sharedSweeps ? engine.teamAligner() : engine.alignerOf(thread);
  std::array<std::string, kLanes>& texts = engine.textsOf(thread);
  const std::uint32_t end = block.first + block.count;
  std::uint32_t i = block.first;
  while (i < end) {
    if (pass.stopped()) return;
    if (!engine.eligible(i)) {
      if (!alignWithReference(task, mainProfile, sequenceInputs, i, stepNumber, pass)) return;
      ++i;
      continue;
    }
    if (engine.pathHolds(i)) {
      const TracedPath& path = engine.path(i);
      bool needsInsertion = true;
      try {
        needsInsertion = path.needsInsertion();
        if (!needsInsertion) path.text(engine.codes(i).data(), task.alphabet, pass.alignedTexts[i]);
      } catch (...) {
        pass.recordFailure(std::current_exception(), i, 1, true);
        return;
      }
      commitAlignment(task, i, needsInsertion, stepNumber, pass);
      ++i;
      continue;
    }
    LaneInput lanes[kLanes];
    std::string* textPointers[kLanes];
    TracedPath* paths[kLanes];
    bool needsInsertion[kLanes];
    int count = 0;
    while (count < kLanes && i + count < end && engine.eligible(i + count) &&
           engine.group(i + count) == engine.group(i) && !engine.pathHolds(i + count)) {
      const std::uint32_t k = i + count;
      lanes[count] = LaneInput{&task.aligners[k], engine.codes(k).data(), static_cast<int>(engine.codes(k).size())};
      textPointers[count] = &texts[count];
      paths[count] = &engine.path(k);
      ++count;
    }
    if (count > 1 &&
        FastAligner::loneSweepFits(engine.table(engine.group(i)), static_cast<int>(engine.codes(i).size())))
      count = 1;
    try {
      if (aligner.alignBatchKeepingPaths(engine.table(engine.group(i)), lanes, count, textPointers, needsInsertion,
                                         task.alphabet, paths)) {
        for (int k = 0; k < count; ++k) engine.keepPath(i + k);
      }
    } catch (...) {
      pass.recordFailure(std::current_exception(), i, count, true);
      return;
    }
    for (int k = 0; k < count; ++k) {
      if (k > 0 && (pass.needsInsertion.load() || pass.failed.load())) return;
      if (!needsInsertion[k]) pass.alignedTexts[i + k].swap(texts[k]);
      commitAlignment(task, i + k, needsInsertion[k], stepNumber, pass);
    }
    i += count;
  }
}

}  // namespace

void fastAlignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                         const SequenceInputs& sequenceInputs, int stepNumber, PassState& pass,
                         FastEngineState& engine, int thread, int threads, bool sharedSweeps) {
  try {
    fastAlignmentWorkerBody(task, mainProfile, sequenceInputs, stepNumber, pass, engine,
                            static_cast<std::uint32_t>(thread), static_cast<std::uint32_t>(threads), sharedSweeps);
  } catch (...) {
    pass.recordFailure(std::current_exception(), 0, 0, true);
  }
}

}  // namespace pelorine
