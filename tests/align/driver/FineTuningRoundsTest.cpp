// The fine-tuning pass in rounds: sequences swept ahead of their turn on several
// threads, folded in order, the sweeps after the first change filled again. Every
// case is checked against folding one sequence after the other with the reference,
// profile and progress lines alike, on several thread counts and round sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "align/driver/FastEngineState.hpp"
#include "align/driver/FineTuningPass.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/SequenceInput.hpp"
#include "align/reference/ReferenceFineTuning.hpp"
#include "sequence/Alphabet.hpp"
#include "support/RelatedSequences.hpp"

namespace pelorine {
namespace {

// Related sequences and the profile that folding them one after the other settles
// on (a pass over it changes nothing); then the changers get a substituted residue
// (a new Site or supporter) or, every second one, an extra residue (a new column,
// which moves the rows of every later sweep). A changer may make later sequences
// change the profile too; the first change is the first changer's.
struct RoundCase {
  std::uint32_t seed;
  int count;
  int length;
  std::set<int> changers;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.count << " x " << c.length << " seed " << c.seed << ", changers";
  for (int k : c.changers) *os << " " << k;
}

struct Pass {
  Profile profile;
  std::string output;
  std::set<int> changed;  // the sequences whose fold changed the profile (reference only)
};

class RoundData {
 public:
  explicit RoundData(const RoundCase& c) : matrices_(test::runMatrices(test::simpleMatrix(6, -2))) {
    test::SequenceFamily family(c.seed);
    const std::string ancestor = family.ancestor(c.length);
    std::vector<std::string> rows;
    std::vector<std::string> mutated;
    for (int k = 0; k < c.count; ++k) {
      const std::string row = family.descendant(ancestor, {10, 0, 0, 1});
      rows.push_back(row);
      std::string residues = row;
      if (c.changers.count(k) != 0) {
        const int at = 1 + family.below(c.length - 2);
        if (k % 2 == 0)
          residues.insert(residues.begin() + at, family.letter());
        else
          residues[static_cast<std::size_t>(at)] = "ACGT"[(std::string("ACGT").find(residues[at]) + 1) % 4];
      }
      mutated.push_back(residues);
      aligners_.emplace_back(GapPenalties{-12, -3, -12, -3, -4, -1}, matrices_);
    }
    start_ = test::profileFromRows(rows);
    for (int k = 0; k < c.count; ++k) profiles_.push_back(test::sequenceProfile(rows[k], k));
    for (int pass = 0; pass < 30; ++pass) {
      bool changed = false;
      for (int k = 0; k < c.count; ++k) {
        const Profile before = start_;
        fineTuneProfile(aligners_[k], start_, profiles_[k], k);
        changed = changed || !test::sameProfile(before, start_);
      }
      if (!changed) break;
    }
    profiles_.clear();
    for (int k = 0; k < c.count; ++k) {
      sequences_.emplace_back("seq" + std::to_string(k + 1), mutated[k], dnaAlphabet);
      profiles_.push_back(test::sequenceProfile(mutated[k], k));
    }
  }

  Pass reference() const {
    Pass pass;
    pass.profile = start_;
    test::CoutCapture capture;
    for (std::size_t a = 0; a < sequences_.size(); ++a) {
      const Profile before = pass.profile;
      fineTuneProfile(aligners_[a], pass.profile, profiles_[a], static_cast<int>(a));
      if (!test::sameProfile(before, pass.profile)) pass.changed.insert(static_cast<int>(a));
      writeProgress(kFineTuningCaption, 3,
                    progressPercent(static_cast<int>(a) + 1, static_cast<int>(sequences_.size())));
    }
    pass.output = capture.text();
    return pass;
  }

  Pass rounds(int threads, int roundLimit, bool shareLoneSweeps = false) {
    Pass pass;
    pass.profile = start_;
    test::CoutCapture capture;
    const AlignmentTask task{sequences_, aligners_, dnaAlphabet, true, 0, threads};
    const SequenceInputs inputs = inputsOfProfiles(profiles_);
    FastEngineState engine(task, inputs);
    FineTuningPass tuning(FineTuningPlan{roundLimit, shareLoneSweeps});
    tuning.run(task, pass.profile, inputs, &engine, 3);
    pass.output = capture.text();
    return pass;
  }

 private:
  std::shared_ptr<const ResidueMatrices> matrices_;
  std::vector<FSequence> sequences_;
  std::vector<Profile> profiles_;
  std::vector<FNW> aligners_;
  Profile start_;
};

class FineTuningRounds : public ::testing::TestWithParam<RoundCase> {};

TEST_P(FineTuningRounds, EqualFoldingOneAfterTheOther) {
  RoundData data(GetParam());
  const Pass reference = data.reference();
  const std::set<int>& changers = GetParam().changers;
  for (int k : changers) EXPECT_EQ(reference.changed.count(k), 1u) << "sequence " << k << " should change the profile";
  if (changers.empty()) {
    EXPECT_TRUE(reference.changed.empty());
  } else {
    ASSERT_EQ(*reference.changed.begin(), *changers.begin());
  }
  for (int threads : {1, 2, 4, 7}) {
    // 0: the pass's own sizes; the count: every sequence in the first round.
    for (int roundLimit : {0, 3, GetParam().count}) {
      const Pass fast = data.rounds(threads, roundLimit);
      EXPECT_TRUE(test::sameProfile(fast.profile, reference.profile))
          << threads << " threads, rounds of at most " << roundLimit;
      EXPECT_EQ(fast.output, reference.output) << threads << " threads, rounds of at most " << roundLimit;
    }
    // Rounds of one: every sweep alone, shared by all threads in narrow groups.
    const Pass shared = data.rounds(threads, 1, true);
    EXPECT_TRUE(test::sameProfile(shared.profile, reference.profile)) << threads << " threads sharing lone sweeps";
    EXPECT_EQ(shared.output, reference.output) << threads << " threads sharing lone sweeps";
  }
}

// 100 positions: lone sweeps take the skewed kernel where the processor has AVX2.
INSTANTIATE_TEST_SUITE_P(Changers, FineTuningRounds,
                         ::testing::Values(RoundCase{1, 12, 100, {}}, RoundCase{2, 12, 100, {0}},
                                           RoundCase{3, 12, 100, {5}}, RoundCase{4, 12, 100, {11}},
                                           RoundCase{5, 12, 100, {0, 5, 11}}, RoundCase{6, 9, 40, {1, 2, 3, 4}},
                                           RoundCase{7, 16, 120, {6, 7, 15}}));

// Related sequences with short insertions and deletions against a rough start:
// most folds change the profile in the first pass, few in the second.
TEST(FineTuningRounds, RandomPassesEqualTheReference) {
  test::SequenceFamily family(2024);
  const WeightMatrix S = test::simpleMatrix(4, -2);
  const auto matrices = test::runMatrices(S);
  for (int round = 0; round < 6; ++round) {
    const int count = 5 + family.below(12);
    const std::string ancestor = family.ancestor(40 + family.below(90));
    std::vector<std::string> residues;
    for (int k = 0; k < count; ++k) residues.push_back(family.descendant(ancestor, {30, 1, 1, 2}));
    const std::vector<std::string> rows = test::paddedRows(residues);
    std::vector<FSequence> sequences;
    std::vector<Profile> profiles;
    std::vector<FNW> aligners;
    for (int k = 0; k < count; ++k) {
      sequences.emplace_back("s" + std::to_string(k), residues[static_cast<std::size_t>(k)], dnaAlphabet);
      profiles.push_back(test::sequenceProfile(residues[static_cast<std::size_t>(k)], k));
      aligners.emplace_back(GapPenalties{-10, -2, -10, -2, -3, -1}, matrices);
    }
    Profile reference = test::profileFromRows(rows);
    const Profile start = reference;
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < count; ++k) fineTuneProfile(aligners[k], reference, profiles[k], k);
    for (const int threads : {1, 3, 4, 8})
      for (const bool shareLoneSweeps : {false, true}) {
        Profile fast = start;
        const AlignmentTask task{sequences, aligners, dnaAlphabet, false, 0, threads};
        const SequenceInputs inputs = inputsOfProfiles(profiles);
        FastEngineState engine(task, inputs);
        FineTuningPass tuning(FineTuningPlan{0, shareLoneSweeps});  // kept across passes, as the driver keeps it
        for (int pass = 0; pass < 2; ++pass) tuning.run(task, fast, inputs, &engine, 3);
        EXPECT_TRUE(test::sameProfile(fast, reference))
            << "round " << round << ", " << threads << " threads" << (shareLoneSweeps ? ", lone sweeps shared" : "");
      }
  }
}

}  // namespace
}  // namespace pelorine
