#include "align/AlignmentDriver.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "align/FastEngine.hpp"
#include "align/FineTuning.hpp"
#include "align/ProfileAlignment.hpp"
#include "sequence/FatalError.hpp"

#if !defined(_WIN32)
#include <unistd.h>
#endif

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

  // The first failure of any thread, with the sequences it was aligning; the others
  // stop taking sequences. Nothing here allocates, so a handler inside the parallel
  // region cannot throw again; the message is built after the region.
  std::mutex failureLock;
  std::exception_ptr failure;
  std::size_t failedFirst = 0;
  int failedCount = 0;
  bool failedInFastEngine = false;
  std::atomic<bool> failed{false};

  void recordFailure(std::exception_ptr error, std::size_t first, int count, bool fastEngine) noexcept {
    {
      std::lock_guard<std::mutex> guard(failureLock);
      if (!failure) {
        failure = error;
        failedFirst = first;
        failedCount = count;
        failedInFastEngine = fastEngine;
      }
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
#pragma omp critical
    {
      writeProgress(kAligningCaption, stepNumber,
                    progressPercent(pass.completed.load(), static_cast<int>(task.sequences.size())));
    }
  }
}

// Aligns sequence i with the reference engine; false when the thread must stop.
bool alignWithReference(const AlignmentTask& task, const Profile& mainProfile,
                        const std::vector<Profile>& sequenceProfiles, std::uint32_t i, int stepNumber,
                        PassState& pass) {
  bool needsInsertion = false;
  try {
    needsInsertion = alignToProfile(task.aligners[i], mainProfile, sequenceProfiles[i],
                                    task.sequences[i].alignedText, task.alphabet);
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
                         const std::vector<Profile>& sequenceProfiles, int stepNumber, PassState& pass) {
  const std::uint32_t n = static_cast<std::uint32_t>(task.sequences.size());
  if (n == 0) return;
  const SequenceBlock block = staticBlock(n, static_cast<std::uint32_t>(omp_get_thread_num()),
                                          static_cast<std::uint32_t>(omp_get_num_threads()));
  for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
    if (pass.needsInsertion.load() || pass.failed.load()) return;
    if (!alignWithReference(task, mainProfile, sequenceProfiles, i, stepNumber, pass)) return;
  }
}

// No exception may leave a parallel region (the runtime would end the process):
// whatever escapes a worker's body is kept as the pass's failure.
void alignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                     const std::vector<Profile>& sequenceProfiles, int stepNumber, PassState& pass) {
  try {
    alignmentWorkerBody(task, mainProfile, sequenceProfiles, stepNumber, pass);
  } catch (...) {
    pass.recordFailure(std::current_exception(), 0, 0, false);
  }
}

std::atomic<std::uint64_t> physicalMemoryForTesting{0};

std::uint64_t physicalMemoryBytes() {
  if (const std::uint64_t bytes = physicalMemoryForTesting.load(); bytes != 0) return bytes;
#if defined(_WIN32)
  return 0;  // unknown: the check below is skipped
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// The lean engine's state for one call: each sequence's codes, the row constants of
// the current profile (one table per distinct scoring matrix, in practice one), and
// one FastAligner per thread whose buffers serve every sequence and every pass.
class FastEngineState {
 public:
  FastEngineState(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles)
      : codes_(task.sequences.size()), eligible_(task.sequences.size(), false), group_(task.sequences.size(), -1) {
    const std::size_t threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    physical_ = physicalMemoryBytes();
    // Aims to keep every thread's directions within an eighth of the machine shared
    // out among the threads. It is a target, not a cap: where blocks that small would
    // need more checkpoint rows than directions, the plan takes larger blocks (the
    // check before each pass counts what the plans really take). A smaller budget
    // only means more blocks filled twice, never other results.
    budget_ = kDefaultDirectionBudget;
    if (physical_ != 0) {
      budget_ = static_cast<std::size_t>(
          std::max<std::uint64_t>(std::uint64_t{1} << 20, std::min<std::uint64_t>(budget_, physical_ / (8 * threads))));
    }
    aligners_.resize(threads);
    texts_.resize(threads);
    for (std::size_t i = 0; i < task.sequences.size(); ++i) {
      const WeightMatrix& S = task.aligners[i].motifMatrix;
      if (!sequenceCodesOf(sequenceProfiles[i], codes_[i]) || codes_[i].empty()) continue;
      bool valid = true;
      for (std::int32_t code : codes_[i]) {
        // Codes without a letter go to the reference path, whose traceback reports
        // them; codes without a matrix row were refused before any pass.
        if (code < 0 || static_cast<std::size_t>(code) >= S.size() ||
            static_cast<std::size_t>(code) >= task.alphabet.size())
          valid = false;
      }
      if (!valid) continue;
      eligible_[i] = true;
      int group = 0;
      while (group < static_cast<int>(matrices_.size()) && !sameBits(*matrices_[group], S)) ++group;
      if (group == static_cast<int>(matrices_.size())) matrices_.push_back(&S);
      group_[i] = group;
    }
    tables_.resize(matrices_.size());
  }

  void buildTables(const Profile& mainProfile) {
    for (std::size_t g = 0; g < matrices_.size(); ++g) tables_[g].build(mainProfile, *matrices_[g]);
  }

  // What one thread's sweep of these sequences takes: the plan of its fill at the
  // longest of them, with the buffers around it (codes, lane lookup, texts, steps).
  std::uint64_t sweepBytes(const Profile& mainProfile, std::size_t first, int count) const {
    std::size_t longest = 1;
    for (int k = 0; k < count; ++k) longest = std::max(longest, codes_[first + k].size());
    return sweepBytesAt(mainProfile, longest, count);
  }

  std::uint64_t sweepBytesAt(const Profile& mainProfile, std::size_t longestLength, int count) const {
    if (mainProfile.columns.empty() || count <= 0) return 0;
    const int rows = static_cast<int>(mainProfile.columns.size());
    const int longest = static_cast<int>(std::max<std::size_t>(1, longestLength));
    const int stride = count > 1 ? kLanes : 1;
    const std::uint64_t positions = static_cast<std::uint64_t>(longest);
    const std::uint64_t textChars = static_cast<std::uint64_t>(rows) + positions;
    return planFill(rows, longest, stride, budget_).totalBytes() +
           positions * kLanes * (sizeof(std::int32_t) + kLookupInts * sizeof(std::int32_t) / kLanes) +
           textChars * kLanes * (2 + sizeof(FineTuneStep));
  }

  // The row constants every thread reads.
  std::uint64_t tableBytes(const Profile& mainProfile) const {
    std::uint64_t bytes = 0;
    for (const WeightMatrix* S : matrices_)
      bytes += static_cast<std::uint64_t>(mainProfile.columns.size()) * S->size() * 2 * sizeof(double);
    return bytes;
  }

  // Refuses, before a pass, one that cannot fit even block by block: every thread of
  // the team sweeps its block's lanes at once, each at the longest of them.
  void checkPass(const AlignmentTask& task, const Profile& mainProfile) const {
    if (physical_ == 0 || mainProfile.columns.empty()) return;
    const auto n = static_cast<std::uint32_t>(task.sequences.size());
    const auto team = static_cast<std::uint32_t>(threads());
    std::uint64_t need = tableBytes(mainProfile);
    std::size_t longest = n;
    for (std::uint32_t t = 0; t < team; ++t) {
      const SequenceBlock block = staticBlock(n, t, team);
      int eligibleCount = 0;
      std::size_t blockLongest = n;
      for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
        if (!eligible_[i]) continue;
        ++eligibleCount;
        if (blockLongest == n || codes_[i].size() > codes_[blockLongest].size()) blockLongest = i;
      }
      if (blockLongest == n) continue;
      if (longest == n || codes_[blockLongest].size() > codes_[longest].size()) longest = blockLongest;
      // Counted at the block's longest for every sweep: never less than one takes.
      need += sweepBytesAt(mainProfile, codes_[blockLongest].size(), std::min(eligibleCount, kLanes));
    }
    if (longest != n) refuseIfTooLarge(task, mainProfile, longest, need, team);
  }

  // The same for the fine-tuning of count sequences from first, on the calling thread.
  void checkFineTuning(const AlignmentTask& task, const Profile& mainProfile, std::size_t first, int count) const {
    if (physical_ == 0 || mainProfile.columns.empty()) return;
    std::size_t longest = first;
    for (int k = 1; k < count; ++k)
      if (codes_[first + k].size() > codes_[longest].size()) longest = first + k;
    refuseIfTooLarge(task, mainProfile, longest,
                     tableBytes(mainProfile) + sweepBytes(mainProfile, first, count), 1);
  }

  void refuseIfTooLarge(const AlignmentTask& task, const Profile& mainProfile, std::size_t i, std::uint64_t need,
                        std::uint32_t team) const {
    if (need <= physical_) return;
    throw FatalError("Error: aligning sequence " + std::to_string(i + 1) + " (" + task.sequences[i].name + ", " +
                     std::to_string(codes_[i].size()) + " residues) against the profile of " +
                     std::to_string(mainProfile.columns.size()) + " columns" +
                     (team > 1 ? " on " + std::to_string(team) + " threads" : std::string()) + " needs " +
                     megabytes(need) + " of memory; this machine has " + megabytes(physical_) + "\n");
  }

  FastAligner& alignerOf(std::size_t thread) {
    if (!aligners_[thread]) aligners_[thread] = std::make_unique<FastAligner>(budget_);
    return *aligners_[thread];
  }

  std::size_t threads() const { return aligners_.size(); }
  bool eligible(std::size_t i) const { return eligible_[i]; }
  int group(std::size_t i) const { return group_[i]; }
  const std::vector<std::int32_t>& codes(std::size_t i) const { return codes_[i]; }
  const PairScoreTable& table(int group) const { return tables_[group]; }
  std::array<std::string, kLanes>& textsOf(std::size_t thread) { return texts_[thread]; }

 private:
  std::vector<std::vector<std::int32_t>> codes_;
  std::vector<bool> eligible_;
  std::vector<int> group_;
  std::vector<const WeightMatrix*> matrices_;
  std::vector<PairScoreTable> tables_;
  std::vector<std::unique_ptr<FastAligner>> aligners_;
  std::vector<std::array<std::string, kLanes>> texts_;
  std::uint64_t physical_ = 0;
  std::size_t budget_ = kDefaultDirectionBudget;
};

// The lean engine's failure to allocate the sweep of count sequences from first.
FatalError fastOutOfMemory(const AlignmentTask& task, const Profile& mainProfile, const FastEngineState& engine,
                           std::size_t first, int count) {
  std::string which = count > 1 ? "sequences " : "sequence ";
  for (int k = 0; k < count; ++k) {
    const std::size_t i = first + static_cast<std::size_t>(k);
    if (k > 0) which += k + 1 == count ? " and " : ", ";
    which += std::to_string(i + 1) + " (" + task.sequences[i].name + ")";
  }
  return FatalError("Error: out of memory aligning " + which + " against the profile of " +
                    std::to_string(mainProfile.columns.size()) + " columns: " +
                    std::to_string(engine.sweepBytes(mainProfile, first, count)) +
                    " bytes of alignment buffers could not be allocated\n");
}

// Ends the run with the pass's first failure, as one line naming what failed.
[[noreturn]] void rethrowPassFailure(const AlignmentTask& task, const Profile& mainProfile,
                                     const std::vector<Profile>& sequenceProfiles, const PassState& pass,
                                     const FastEngineState* fast) {
  const bool located = pass.failedCount > 0;
  const std::size_t i = pass.failedFirst;
  try {
    std::rethrow_exception(pass.failure);
  } catch (const FatalError&) {
    throw;
  } catch (const std::bad_alloc&) {
    endLine(task.verbose);
    if (!located) throw FatalError("Error: out of memory during an alignment pass\n");
    if (pass.failedInFastEngine && fast != nullptr)
      throw fastOutOfMemory(task, mainProfile, *fast, i, pass.failedCount);
    throw tablesTooLarge(task.sequences, i, mainProfile, sequenceProfiles[i]);
  } catch (...) {
    endLine(task.verbose);
    const std::string what =
        located ? "aligning sequence " + std::to_string(i + 1) + " (" + task.sequences[i].name + ")"
                : std::string("an alignment pass");
    std::string reason = "an unknown error";
    try {
      throw;
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
    }
    throw FatalError("Error: " + what + " failed: " + reason + "\n");
  }
}

// The worker of the lean engine. Up to kLanes consecutive sequences of the block
// are swept together; their results are then committed one by one in block order,
// each after the same skip test as a lone sequence, so skipping, counting and the
// progress lines behave as with one sequence at a time.
void fastAlignmentWorkerBody(const AlignmentTask& task, const Profile& mainProfile,
                             const std::vector<Profile>& sequenceProfiles, int stepNumber, PassState& pass,
                             FastEngineState& engine) {
  const std::uint32_t n = static_cast<std::uint32_t>(task.sequences.size());
  if (n == 0) return;
  const auto thread = static_cast<std::uint32_t>(omp_get_thread_num());
  const SequenceBlock block = staticBlock(n, thread, static_cast<std::uint32_t>(omp_get_num_threads()));
  if (thread >= engine.threads()) {
    // Only a runtime that grows the team beyond its announced size gets here.
    for (std::uint32_t i = block.first; i < block.first + block.count; ++i) {
      if (pass.needsInsertion.load() || pass.failed.load()) return;
      if (!alignWithReference(task, mainProfile, sequenceProfiles, i, stepNumber, pass)) return;
    }
    return;
  }
  FastAligner& aligner = engine.alignerOf(thread);
  std::array<std::string, kLanes>& texts = engine.textsOf(thread);
  const std::uint32_t end = block.first + block.count;
  std::uint32_t i = block.first;
  while (i < end) {
    if (pass.needsInsertion.load() || pass.failed.load()) return;
    if (!engine.eligible(i)) {
      if (!alignWithReference(task, mainProfile, sequenceProfiles, i, stepNumber, pass)) return;
      ++i;
      continue;
    }
    LaneInput lanes[kLanes];
    std::string* textPointers[kLanes];
    bool needsInsertion[kLanes];
    int count = 0;
    while (count < kLanes && i + count < end && engine.eligible(i + count) &&
           engine.group(i + count) == engine.group(i)) {
      const std::uint32_t k = i + count;
      lanes[count] = LaneInput{&task.aligners[k], engine.codes(k).data(), static_cast<int>(engine.codes(k).size())};
      textPointers[count] = &texts[count];
      ++count;
    }
    try {
      aligner.alignBatch(engine.table(engine.group(i)), lanes, count, textPointers, needsInsertion, task.alphabet);
    } catch (...) {
      pass.recordFailure(std::current_exception(), i, count, true);
      return;
    }
    for (int k = 0; k < count; ++k) {
      if (k > 0 && (pass.needsInsertion.load() || pass.failed.load())) return;
      if (!needsInsertion[k]) task.sequences[i + k].alignedText.swap(texts[k]);
      commitAlignment(task, i + k, needsInsertion[k], stepNumber, pass);
    }
    i += count;
  }
}

void fastAlignmentWorker(const AlignmentTask& task, const Profile& mainProfile,
                         const std::vector<Profile>& sequenceProfiles, int stepNumber, PassState& pass,
                         FastEngineState& engine) {
  try {
    fastAlignmentWorkerBody(task, mainProfile, sequenceProfiles, stepNumber, pass, engine);
  } catch (...) {
    pass.recordFailure(std::current_exception(), 0, 0, true);
  }
}

// How many leading codes of S every row and column has: the codes a fill may use.
std::size_t usableCodes(const WeightMatrix& S) {
  std::size_t usable = S.size();
  for (const std::vector<double>& row : S) usable = std::min(usable, row.size());
  return usable;
}

bool isUsable(std::int32_t code, std::size_t usable) {
  return code >= 0 && static_cast<std::size_t>(code) < usable;
}

// The fills index the scoring matrix with every residue code of both profiles; a
// code without a row and column there would be read out of bounds, so such input is
// refused once, before any pass.
void checkResidueCodes(const AlignmentTask& task, const Profile& mainProfile,
                       const std::vector<Profile>& sequenceProfiles) {
  std::size_t narrowest = 0;
  for (std::size_t i = 0; i < task.aligners.size(); ++i) {
    if (usableCodes(task.aligners[i].motifMatrix) < usableCodes(task.aligners[narrowest].motifMatrix)) narrowest = i;
  }
  if (!task.aligners.empty()) {
    const std::size_t usable = usableCodes(task.aligners[narrowest].motifMatrix);
    for (std::size_t c = 0; c < mainProfile.columns.size(); ++c) {
      for (const auto& [code, site] : mainProfile.columns[c].sites) {
        if (isUsable(code, usable)) continue;
        throw FatalError("Error: column " + std::to_string(c + 1) + " of the profile has residue code " +
                         std::to_string(code) + ", which the scoring matrix of sequence " +
                         std::to_string(narrowest + 1) + " (" + task.sequences[narrowest].name +
                         ") has no row and column for\n");
      }
    }
  }
  for (std::size_t i = 0; i < sequenceProfiles.size(); ++i) {
    const std::size_t usable = usableCodes(task.aligners[i].motifMatrix);
    for (std::size_t c = 0; c < sequenceProfiles[i].columns.size(); ++c) {
      for (const auto& [code, site] : sequenceProfiles[i].columns[c].sites) {
        if (isUsable(code, usable)) continue;
        throw FatalError("Error: sequence " + std::to_string(i + 1) + " (" + task.sequences[i].name +
                         ") has residue code " + std::to_string(code) + " at position " + std::to_string(c + 1) +
                         ", which its scoring matrix has no row and column for\n");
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

void setPhysicalMemoryForTesting(std::uint64_t bytes) { physicalMemoryForTesting.store(bytes); }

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
    for (std::size_t a = 0; a < task.sequences.size();) {
      // The lean engine sweeps the next few sequences together; as many as the
      // profile changes allow are folded in, in order, each with its own line.
      std::size_t done = 1;
      if (fast && fast->eligible(a)) {
        FastAligner::FineTuneInput inputs[kLanes];
        int count = 0;
        while (count < kLanes && a + count < task.sequences.size() && fast->eligible(a + count) &&
               fast->group(a + count) == fast->group(a)) {
          const std::size_t k = a + count;
          inputs[count] = {&task.aligners[k], &sequenceProfiles[k], &fast->codes(k), static_cast<int>(k)};
          ++count;
        }
        try {
          fast->checkFineTuning(task, mainProfile, a, count);
        } catch (const FatalError&) {
          endLine(task.verbose);
          throw;
        }
        try {
          done = static_cast<std::size_t>(fast->alignerOf(0).fineTuneBatch(mainProfile, inputs, count));
        } catch (const std::bad_alloc&) {
          endLine(task.verbose);
          throw fastOutOfMemory(task, mainProfile, *fast, a, count);
        }
      } else {
        try {
          fineTuneProfile(task.aligners[a], mainProfile, sequenceProfiles[a], static_cast<int>(a));
        } catch (const std::bad_alloc&) {
          endLine(task.verbose);
          throw tablesTooLarge(task.sequences, a, mainProfile, sequenceProfiles[a]);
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

}  // namespace pelorine
