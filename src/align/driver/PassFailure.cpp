/*
 * Turns the failure a pass kept into the one-line FatalError that ends the run. rethrowPassFailure
 * throws the stored exception again to sort it by type: a FatalError goes on unchanged, a
 * bad_alloc gets a message with sizes from one of the two builders when the sequence is known, and
 * the rest are wrapped with their reason. The builders return the error and leave the throw to
 * their callers.
 */
#include "align/driver/PassFailure.hpp"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "align/FNW.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/driver/SequenceNames.hpp"

namespace pelorine {

FatalError tablesTooLarge(const std::vector<FSequence>& sequences, std::size_t index, const Profile& mainProfile,
                          std::size_t sequenceColumns) {
  // One more than the columns each way: 100 profile columns and 50 sequence columns give 101 x 51
  // = 5151 cells.
  const std::uint64_t rows = static_cast<std::uint64_t>(mainProfile.columns.size()) + 1;
  const std::uint64_t entries = static_cast<std::uint64_t>(sequenceColumns) + 1;
  return FatalError("Error: out of memory aligning sequence " + numberedName(index, sequences[index].name) +
                    ": the alignment tables of " + std::to_string(rows) + " x " +
                    std::to_string(entries) + " cells (" + std::to_string(rows * entries * kFillBytesPerCell) +
                    " bytes) could not be allocated\n");
}

FatalError fastOutOfMemory(const AlignmentTask& task, const Profile& mainProfile, const FastEngineState& engine,
                           std::size_t first, int count, bool fineTuning) {
  std::string which = count > 1 ? "sequences " : "sequence ";
  for (int k = 0; k < count; ++k) {
    const std::size_t i = first + static_cast<std::size_t>(k);
    // With count 3, k = 1 adds a comma and k = 2 the "and", giving "a, b and c".
    if (k > 0) which += k + 1 == count ? " and " : ", ";
    which += numberedName(i, task.sequences[i].name);
  }
  return FatalError("Error: out of memory aligning " + which + " against the profile of " +
                    std::to_string(mainProfile.columns.size()) + " columns: " +
                    std::to_string(engine.sweepBytes(mainProfile, first, count, fineTuning)) +
                    " bytes of alignment buffers could not be allocated\n");
}

// Ends the run with the pass's first failure, as one line naming what failed.
[[noreturn]] void rethrowPassFailure(const AlignmentTask& task, const Profile& mainProfile,
                                     const SequenceInputs& sequenceInputs, const PassState& pass,
                                     const FastEngineState* fast) {
  // With a count of 0, failedFirst is not used and the messages name no sequence.
  const bool located = pass.failedCount > 0;
  const std::size_t i = pass.failedFirst;
  try {
    // pass.failure must hold an exception: rethrowing a null pointer is undefined.
    std::rethrow_exception(pass.failure);
  } catch (const FatalError&) {
    throw;
  } catch (const std::bad_alloc&) {
    endLine(task.verbose);
    if (!located) throw FatalError("Error: out of memory during an alignment pass\n");
    if (pass.failedInFastEngine && fast != nullptr)
      throw fastOutOfMemory(task, mainProfile, *fast, i, pass.failedCount, false);
    throw tablesTooLarge(task.sequences, i, mainProfile, sequenceProfileColumns(task, sequenceInputs, i));
  } catch (...) {
    endLine(task.verbose);
    const std::string what =
        located ? "aligning sequence " + numberedName(i, task.sequences[i].name)
                : std::string("an alignment pass");
    std::string reason = "an unknown error";
    try {
      // Throws the exception in hand once more to reach its text; one not derived from
      // std::exception keeps the default reason.
      throw;
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
    }
    throw FatalError("Error: " + what + " failed: " + reason + "\n");
  }
}

}  // namespace pelorine
