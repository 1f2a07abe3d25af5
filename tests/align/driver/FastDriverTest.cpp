// Whole alignment runs (passes of alignment and fine-tuning until the profile fits)
// with the reference and the fast engine, on 1 and several threads: the aligned
// texts, the final profile, the step number and, on one thread, every progress
// line must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "align/driver/AlignmentDriver.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/fast/Kernels.hpp"
#include "align/fast/PairScoreTable.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"
#include "support/RelatedSequences.hpp"

namespace pelorine {
namespace {

struct RunResult {
  std::vector<std::string> texts;
  Profile profile;
  int stepNumber = 1;
  std::string output;
};

// Related sequences (substitutions, short insertions and deletions of one ancestor)
// and a rough starting alignment: every row left-aligned and padded with gaps. With
// protein letters (the ambiguity codes and '*' among them) the matrices span the
// protein alphabet's 24 codes, too many for the AVX2 kernels' table of code pairs.
struct DataSet {
  DataSet(std::uint32_t seed, int count, int length, bool protein = false)
      : alphabet_(protein ? proteinAlphabet : dnaAlphabet) {
    test::SequenceFamily family(seed, protein ? proteinAlphabet : "ACGT");
    const std::string ancestor = family.ancestor(length);
    for (int k = 0; k < count; ++k) residues_.push_back(family.descendant(ancestor, {40, 1, 1, 3}));
    rows_ = test::paddedRows(residues_);
  }
  std::string alphabet_;
  std::vector<std::string> residues_;
  std::vector<std::string> rows_;
};

// matrices 2: every second sequence scores with a matrix of its own, so that the fast
// engine keeps two tables of row constants and ends its sweeps where the matrix changes.
// byCodes: through alignSequencesByResidueCodes, which builds no one-sequence profile
// for the fast engine. machineMemory: the memory the run is checked against (0: the
// machine's).
RunResult run(const DataSet& data, AlignmentEngine engine, int threads, bool verbose, int matrices = 1,
              bool byCodes = false, std::uint64_t machineMemory = 0) {
  std::vector<FSequence> sequences;
  for (std::size_t k = 0; k < data.residues_.size(); ++k)
    sequences.emplace_back("seq" + std::to_string(k + 1), data.residues_[k], data.alphabet_);
  assignLengthWeights(sequences);
  // Integer matrix entries and penalties, so that ties are common; the four inner
  // penalties scaled by each sequence's weight as the configuration scales them.
  const auto S = test::runMatrices(test::simpleMatrix(4, -2, data.alphabet_.size()));
  const auto other = test::runMatrices(test::simpleMatrix(3, -2, data.alphabet_.size()));
  std::vector<FNW> aligners;
  std::vector<Profile> sequenceProfiles;
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    const double w = 1.0 / sequences[k].weight;
    aligners.emplace_back(GapPenalties{-10 * w, -2 * w, -10 * w, -2 * w, -3, -1},
                          matrices == 2 && k % 2 == 1 ? other : S);
    sequenceProfiles.push_back(test::sequenceProfile(data.residues_[k], static_cast<int>(k), data.alphabet_));
  }
  RunResult result;
  result.profile = test::profileFromRows(data.rows_, data.alphabet_);
  // The task's thread count, not the runtime's default, sizes both engines' teams.
  test::CoutCapture capture;
  const AlignmentTask task{sequences, aligners, data.alphabet_, verbose, machineMemory, threads};
  if (byCodes)
    result.texts = alignSequencesByResidueCodes(task, result.profile, result.stepNumber, engine);
  else
    result.texts = alignSequencesToProfileWith(engine, task, result.profile, sequenceProfiles, result.stepNumber);
  result.output = capture.text();
  return result;
}

struct DataCase {
  std::uint32_t seed;
  int count;
  int length;
  int matrices = 1;
  bool needsFineTuning = true;
  bool protein = false;
};

void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.count << " x " << c.length << " seed " << c.seed << ", " << c.matrices << " matrices"
      << (c.protein ? ", protein" : "");
}

class FastDriver : public ::testing::TestWithParam<DataCase> {};

TEST_P(FastDriver, RunsEqualTheReferenceOnSeveralThreadCounts) {
  const DataSet data(GetParam().seed, GetParam().count, GetParam().length, GetParam().protein);
  const int matrices = GetParam().matrices;
  const RunResult reference = run(data, AlignmentEngine::Reference, 1, true, matrices);
  if (GetParam().needsFineTuning) {
    ASSERT_GT(reference.stepNumber, 2) << "the case should need fine-tuning";
  }
  for (bool byCodes : {false, true}) {
    for (int threads : {1, 2, 4, 7}) {
      const RunResult fast = run(data, AlignmentEngine::Fast, threads, threads == 1, matrices, byCodes);
      const std::string how = std::to_string(threads) + " threads" + (byCodes ? ", by codes" : "");
      EXPECT_EQ(fast.texts, reference.texts) << how;
      EXPECT_TRUE(test::sameProfile(fast.profile, reference.profile)) << how;
      EXPECT_EQ(fast.stepNumber, reference.stepNumber) << how;
      if (threads == 1) {
        EXPECT_EQ(fast.output, reference.output) << how;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DataSets, FastDriver,
                         ::testing::Values(DataCase{1, 9, 40}, DataCase{5, 14, 70}, DataCase{3, 6, 120},
                                           DataCase{1, 9, 40, 2},              // two matrices
                                           DataCase{2, 3, 80},                 // fewer sequences than threads
                                           DataCase{7, 2, 1600, 1, false},     // few and long: a pass shares its sweeps
                                           DataCase{4, 1, 50, 1, false},       // a lone sequence
                                           DataCase{6, 4, 30, 2, true, true},  // protein
                                           DataCase{3, 6, 120, 1, true, true}, DataCase{5, 9, 70, 2, true, true},
                                           DataCase{7, 2, 1600, 1, false, true}, DataCase{4, 1, 200, 1, false, true}));

// The fast engine takes a sequence only where its matrix fits the pair-score table;
// the reference engine takes the rest, whatever their width.
TEST(FastEngineTakes, OnlyMatricesThePairTableHolds) {
  struct Case {
    std::size_t matrixSize;
    std::vector<std::int32_t> codes;
    bool taken;
  };
  const std::vector<Case> cases = {
      {5, {0, 1, 4, 2}, true},
      {static_cast<std::size_t>(PairScoreTable::kMaxCodes), {0, 7, 3}, true},
      {static_cast<std::size_t>(PairScoreTable::kMaxCodes) + 1, {0, 1, 2}, false},  // codes in range
      {proteinAlphabet.size(), {0, 1, 20, 22, 23}, true},
      {5, {0, 5}, false},  // no row and column for code 5
      {5, {}, false},
  };
  for (const Case& c : cases) {
    const std::string& alphabet = c.matrixSize > 5 ? proteinAlphabet : dnaAlphabet;
    EXPECT_EQ(fastEngineTakes(c.codes, test::simpleMatrix(4, -2, c.matrixSize), alphabet), c.taken)
        << c.matrixSize << " codes";
  }
}

// Eight sequences of about 400 nt: each of four threads sweeps two of them in four
// lanes, about 0.7 MB apiece. On a 2 MB machine that fits one thread but not the
// team of four, and the pass is refused before it runs; on one thread the run gives
// the texts it gives with memory to spare.
TEST(FastDriverMemory, PassIsCheckedForTheWholeTeamBeforeItRuns) {
  const DataSet data(7, 8, 400);
  constexpr std::uint64_t kSmallMachine = std::uint64_t{2} << 20;
  const RunResult plenty = run(data, AlignmentEngine::Fast, 1, false);
  const RunResult small = run(data, AlignmentEngine::Fast, 1, false, 1, false, kSmallMachine);
  EXPECT_EQ(small.texts, plenty.texts);
  try {
    run(data, AlignmentEngine::Fast, 4, false, 1, false, kSmallMachine);
    FAIL() << "the pass was not refused";
  } catch (const FatalError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Error: aligning sequence ", 0), 0u) << message;
    EXPECT_NE(message.find(" columns on 4 threads needs "), std::string::npos) << message;
    EXPECT_NE(message.find(" MB of memory; this machine has 2 MB\n"), std::string::npos) << message;
  }
}

// A lone sequence on four threads: at 600 nt its sweep is too small to share;
// at 3,000 nt it is swept in four groups of skewed lanes, one per thread, and an
// alignment pass goes through it on the team rather than on one member. Either
// way, what the check before a step counts for it covers what the sweep then holds.
TEST(FastDriverMemory, LoneSweepIsCountedAsItIsShared) {
  struct Case {
    int length;
    bool shared;
  };
  for (const Case c : {Case{600, false}, Case{3000, true}}) {
    const std::string residues = test::SequenceFamily(31).ancestor(c.length);
    std::vector<FSequence> sequences{FSequence("lone", residues, dnaAlphabet)};
    const WeightMatrix S = test::simpleMatrix(4, -2);
    const std::vector<FNW> aligners{FNW(GapPenalties{-10, -2, -10, -2, -3, -1}, S, S)};
    const std::vector<Profile> sequenceProfiles{test::sequenceProfile(residues, 0)};
    Profile mainProfile = test::profileFromRows({residues});
    const AlignmentTask task{sequences, aligners, dnaAlphabet, false, 0, 4};
    FastEngineState engine(task, inputsOfProfiles(sequenceProfiles));
    if (processorHasAvx2()) {
      EXPECT_EQ(engine.passSharesSweeps(mainProfile), c.shared) << c.length;
    }
    const std::uint64_t counted = engine.sweepBytesAt(mainProfile, c.length, 1, true);
    // As the fine-tuning pass sweeps a lone sequence: on the team's aligner.
    engine.buildTables(mainProfile);
    const LaneInput lane{&aligners[0], engine.codes(0).data(), static_cast<int>(engine.codes(0).size())};
    TracedPath* paths[1] = {&engine.path(0)};
    FastAligner& aligner = engine.teamAligner();
    aligner.recordPaths(engine.table(0), &lane, 1, paths);
    EXPECT_LE(aligner.bytesHeld(), counted) << c.length;
    EXPECT_GE(aligner.bytesHeld(), counted / 2) << c.length;
  }
}

}  // namespace
}  // namespace pelorine
