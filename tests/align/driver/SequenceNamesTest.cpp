// Record names reach the driver's messages as any text from an input file does:
// cited, never raw, so a name with control bytes or kilobytes of text cannot garble
// or flood the terminal.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "align/driver/AlignmentDriver.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/PassFailure.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

// Eight leading bytes, the first an escape byte, then 3000 more, so one name tests both control
// bytes and length.
const std::string kRawName = "\x1b[31mred" + std::string(3000, 'x');
// The citation keeps the first 40 bytes of the name, 8 + 32, and writes the escape byte as four
// visible characters before the dots mark the cut.
const std::string kCitedName = "\\x1B[31mred" + std::string(32, 'x') + "...";

struct NamedRun {
  explicit NamedRun(int count) {
    for (int k = 0; k < count; ++k) {
      // Only index 1 gets the raw name; the messages count from 1 and call it sequence 2.
      sequences.emplace_back(k == 1 ? kRawName : "seq" + std::to_string(k + 1), "ACGTACGT", dnaAlphabet);
      aligners.emplace_back(GapPenalties{-3, -1, -3, -1, -5, -1}, matrices);
      sequenceProfiles.push_back(test::sequenceProfile("ACGTACGT", k));
    }
  }
  AlignmentTask task() { return AlignmentTask{sequences, aligners, dnaAlphabet, false}; }

  std::shared_ptr<const ResidueMatrices> matrices = test::runMatrices(test::simpleMatrix(4, -5));
  std::vector<FSequence> sequences;
  std::vector<FNW> aligners;
  std::vector<Profile> sequenceProfiles;
};

// Other exception types pass through. If nothing is thrown, the returned text matches no expected
// start, so the comparison fails.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

TEST(DriverMessages, CiteRecordNames) {
  NamedRun run(3);
  const Profile mainProfile = test::profileFromRows({"ACGTACGT"});
  const FastEngineState engine(run.task(), inputsOfProfiles(run.sequenceProfiles));

  Profile badCode = mainProfile;
  NamedRun codes(3);
  // Clearing first leaves code 7 as the column's only residue; column index 2 is position 3 in the
  // message.
  codes.sequenceProfiles[1].columns[2].sites.clear();
  codes.sequenceProfiles[1].columns[2].siteFor(7).weight = 1;
  int stepNumber = 0;
  const std::string residueCode = messageOf([&] {
    alignSequencesToProfileWith(AlignmentEngine::Fast, codes.task(), badCode, codes.sequenceProfiles, stepNumber);
  });

  AlignmentTask tightMachine = run.task();
  // One byte, since 0 would select the machine's own memory. The check below receives run.task(),
  // which sets no limit, so this one must come through the engine's task.
  tightMachine.machineMemory = 1;
  const FastEngineState tightEngine(tightMachine, inputsOfProfiles(run.sequenceProfiles));
  const std::string memory = messageOf([&] { tightEngine.checkFineTuning(run.task(), mainProfile, 1, 1); });

  const std::vector<std::string> messages = {
      residueCode,
      memory,
      tablesTooLarge(run.sequences, 1, mainProfile, 8).what(),
      fastOutOfMemory(run.task(), mainProfile, engine, 0, 2, false).what(),
  };
  const std::vector<std::string> starts = {
      "Error: sequence 2 (" + kCitedName + ") has residue code 7 at position 3",
      "Error: aligning sequence 2 (" + kCitedName + ", 8 residues) against the profile of 8 columns needs ",
      "Error: out of memory aligning sequence 2 (" + kCitedName + "): the alignment tables of 9 x 9 cells",
      "Error: out of memory aligning sequences 1 (seq1) and 2 (" + kCitedName + ") against the profile",
  };
  for (std::size_t k = 0; k < messages.size(); ++k) {
    // Searching backwards from position 0 can match only at the start.
    EXPECT_EQ(messages[k].rfind(starts[k], 0), 0u) << messages[k].substr(0, 200);
    // Catches a raw name later in the message, past the compared start.
    EXPECT_LT(messages[k].size(), 300u);
  }
}

}  // namespace
}  // namespace pelorine
