/*
 * Runs small sets of sequences through the alignment driver and checks the aligned texts, the
 * profile's width, the progress output and the errors. DriverRun builds the inputs for each
 * sequence; its align() hands them over with a profile the test owns, which the driver widens in
 * place. The step number starts at 1 and counts passes: one alignment pass leaves 2, and each
 * round of fine-tuning and realigning adds two more. Team size and output capture are scoped
 * objects, so they must be set up before align() is called.
 */
#include "align/driver/AlignmentDriver.hpp"
#include "align/driver/Progress.hpp"
#include "align/driver/SequenceBlocks.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

using test::CoutCapture;
using test::profileFromRows;
using test::sequenceProfile;
using test::simpleMatrix;

// The runtime's default team size for the regions started while it lives.
class DefaultThreads {
 public:
  // The old default is read in the initializer, before the body replaces it. Scopes must end in
  // reverse order for the right value to come back.
  explicit DefaultThreads(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }
  DefaultThreads(const DefaultThreads&) = delete;
  DefaultThreads& operator=(const DefaultThreads&) = delete;
  ~DefaultThreads() { omp_set_num_threads(previous_); }

 private:
  int previous_;
};

// Sequences, their aligners and one-sequence profiles, kept together as the
// configuration keeps them.
struct DriverRun {
  // Index k ties the three vectors together: sequence, aligner and profile k belong to one
  // another. Names count from 1, so index 1 is "seq2" in error messages, while the profile takes
  // the zero-based k.
  DriverRun(const std::vector<std::string>& residues, const FNW& aligner, bool verbose_ = false)
      : alignedTexts(residues.size()), verbose(verbose_) {
    for (std::size_t k = 0; k < residues.size(); ++k) {
      sequences.emplace_back("seq" + std::to_string(k + 1), residues[k], dnaAlphabet);
      aligners.push_back(aligner);
      sequenceProfiles.push_back(sequenceProfile(residues[k], static_cast<int>(k)));
    }
  }

  // The texts are assigned only when the driver returns. If it throws, they stay as they were,
  // while columns already added to mainProfile and steps already counted remain for a test to
  // inspect.
  void align(Profile& mainProfile) {
    alignedTexts = alignSequencesToProfile(AlignmentTask{sequences, aligners, dnaAlphabet, verbose}, mainProfile,
                                           sequenceProfiles, stepNumber);
  }

  std::vector<std::string> texts() const { return alignedTexts; }

  std::vector<FSequence> sequences;
  std::vector<FNW> aligners;
  std::vector<Profile> sequenceProfiles;
  std::vector<std::string> alignedTexts;
  bool verbose;
  int stepNumber = 1;
};

FNW simpleAligner() { return test::simpleAligner(); }

// The leading carriage return makes each line overwrite the one before it on a terminal, so a pass
// needs its own line end after the last percentage.
std::string aligning(int step, int percent) {
  return "\r  " + std::to_string(step) + ". -> Aligning against the Profile - Completed: " + std::to_string(percent) +
         "% ";
}

// The padding before the dash gives this caption the width of the aligning one, so the percentages
// stand in the same place.
std::string fineTuning(int step, int percent) {
  return "\r  " + std::to_string(step) + ". -> Fine-tuning the Profile      - Completed: " + std::to_string(percent) +
         "% ";
}

// Entry t of blocks is what thread t should get, so blocks needs one entry per thread.
struct BlockCase {
  std::uint32_t sequences;
  std::uint32_t threads;
  std::vector<SequenceBlock> blocks;
};

// The remainder goes to the first threads: 10 sequences on 4 threads give 2 each with 2 left over,
// so threads 0 and 1 take 3. Threads without work still get a valid start, as in {2, 0}.
TEST(StaticBlock, ContiguousBlocksInThreadOrder) {
  const std::vector<BlockCase> cases = {
      {10, 4, {{0, 3}, {3, 3}, {6, 2}, {8, 2}}},
      {2, 4, {{0, 1}, {1, 1}, {2, 0}, {2, 0}}},
      {0, 3, {{0, 0}, {0, 0}, {0, 0}}},
      {5, 1, {{0, 5}}},
  };
  for (const BlockCase& c : cases) {
    for (std::uint32_t t = 0; t < c.threads; ++t) {
      const SequenceBlock block = staticBlock(c.sequences, t, c.threads);
      EXPECT_EQ(block.first, c.blocks[t].first) << c.sequences << " sequences, thread " << t << " of " << c.threads;
      EXPECT_EQ(block.count, c.blocks[t].count) << c.sequences << " sequences, thread " << t << " of " << c.threads;
    }
  }
}

// Truncation keeps 100 for a finished pass: 199 of 200 is 99.5 percent and shows as 99, where
// rounding would announce the end too early.
TEST(ProgressPercent, SinglePrecisionTruncatedTowardZero) {
  const struct {
    int completed;
    int total;
    int percent;
  } cases[] = {{1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {0, 4, 0}, {1, 7, 14}, {199, 200, 99}};
  for (const auto& c : cases) EXPECT_EQ(progressPercent(c.completed, c.total), c.percent) << c.completed << "/" << c.total;
}

// No sequence needs a column the profile lacks, so the width stays 4 and the shorter sequences are
// filled with dashes. One thread makes the order of the progress lines fixed, which the exact
// comparison needs.
TEST(AlignmentDriver, FittingSequencesTakeOnePass) {
  DefaultThreads one(1);
  Profile P = profileFromRows({"ACGT", "AC-T", "ACGT"});
  DriverRun run({"ACGT", "ACT", "CGT"}, simpleAligner(), true);
  CoutCapture out;
  run.align(P);
  EXPECT_EQ(out.text(), "\n" + aligning(2, 33) + aligning(2, 66) + aligning(2, 100) + "\n");
  EXPECT_EQ(run.stepNumber, 2);
  EXPECT_EQ(run.texts(), (std::vector<std::string>{"ACGT", "AC-T", "-CGT"}));
  EXPECT_EQ(P.columns.size(), 4u);
}

TEST(AlignmentDriver, PercentagesNeverDecreaseWithSeveralThreads) {
  DefaultThreads eight(8);
  Profile P = profileFromRows({"ACGTACGT", "ACGTACGT"});
  DriverRun run(std::vector<std::string>(40, "ACGTAGT"), simpleAligner(), true);
  CoutCapture out;
  run.align(P);
  const std::string text = out.text();
  // The step number in the caption limits the search to the first pass. Forty matches then mean
  // one line per sequence, whichever thread printed it.
  const std::string caption = "2. -> Aligning against the Profile - Completed: ";
  std::vector<int> percents;
  for (std::size_t at = text.find(caption); at != std::string::npos; at = text.find(caption, at + 1)) {
    // stoi stops at the percent sign, so the rest of the output after the number does no harm.
    percents.push_back(std::stoi(text.substr(at + caption.size())));
  }
  ASSERT_EQ(percents.size(), 40u);
  for (std::size_t k = 1; k < percents.size(); ++k) EXPECT_LE(percents[k - 1], percents[k]) << "line " << k;
  EXPECT_EQ(percents.back(), 100);
}

// The two line ends are the ones that open and close a pass; with no sequences nothing is printed
// between them, yet the pass still counts as a step.
TEST(AlignmentDriver, NoSequencesTakeOnePassAndPrintNoLine) {
  Profile P = profileFromRows({"ACGT"});
  DriverRun run({}, simpleAligner(), true);
  CoutCapture out;
  run.align(P);
  EXPECT_EQ(out.text(), "\n\n");
  EXPECT_EQ(run.stepNumber, 2);
}

// ACGAT has five residues for four columns, so step 2 finds an insertion, step 3 fine-tunes the
// widened profile and step 4 aligns everything again. ACGT then gets a dash in the new column.
TEST(AlignmentDriver, InsertionAlternatesWithFineTuning) {
  DefaultThreads one(1);
  Profile P = profileFromRows({"ACGT", "ACGT"});
  DriverRun run({"ACGT", "ACGAT"}, simpleAligner(), true);
  CoutCapture out;
  run.align(P);
  EXPECT_EQ(out.text(), "\n" + aligning(2, 50) + aligning(2, 100) + "\n" + fineTuning(3, 50) + fineTuning(3, 100) +
                            "\n" + aligning(4, 50) + aligning(4, 100) + "\n");
  EXPECT_EQ(run.stepNumber, 4);
  EXPECT_EQ(run.texts(), (std::vector<std::string>{"ACG-T", "ACGAT"}));
}

// The input is that of the test above, so reaching step 4 shows that silence changes only the
// output and not the passes.
TEST(AlignmentDriver, QuietRunWritesNothing) {
  Profile P = profileFromRows({"ACGT", "ACGT"});
  DriverRun run({"ACGT", "ACGAT"}, simpleAligner(), false);
  CoutCapture out;
  run.align(P);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(run.stepNumber, 4);
}

// Several passes of insertions; the texts must not depend on the team size.
TEST(AlignmentDriver, SameTextsWithAnyNumberOfThreads) {
  const std::vector<std::string> rows = {"ACGTTGCA", "ACG-TGCA", "ACGTTG-A", "A-GTTGCA"};
  const std::vector<std::string> residues = {"ACGGTTGCA", "ACGTGCA", "TACGTTGA", "AGTTGCAAC", "ACGTTGCA",
                                             "CGTTGC",    "ACGATTGCA", "ACCGTTGCA", "AGTGCA"};
  std::vector<std::vector<std::string>> results;
  for (int threads : {1, 2, 8}) {
    DefaultThreads team(threads);
    // Each run widens its profile, so every team size starts from a fresh one.
    Profile P = profileFromRows(rows);
    DriverRun run(residues, simpleAligner());
    run.align(P);
    // Without fine-tuning the comparison would cover a single pass only, so the data must force at
    // least one insertion.
    EXPECT_GT(run.stepNumber, 2) << threads << " threads";
    for (const std::string& text : run.texts()) EXPECT_EQ(text.size(), P.columns.size()) << threads << " threads";
    results.push_back(run.texts());
  }
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

// An exception may not leave an OpenMP region on its own: the thread that threw it has to catch it
// there, or the program ends. Catching it here shows that the driver carried it out to the caller.
TEST(AlignmentDriver, WorkerFailureLeavesTheParallelPass) {
  DefaultThreads four(4);
  // Code 5 has a matrix row but no letter in "ACGT*": the traceback of sequence 6
  // fails inside a worker.
  const FNW aligner(GapPenalties{-3, -1, -3, -1, -5, -1}, simpleMatrix(10, -5, 6), simpleMatrix(10, -5, 6));
  Profile P = profileFromRows({"ACGT"});
  P.columns[1].siteFor(5).weight = 1;
  DriverRun run({"ACGT", "ACGT", "ACGT", "ACGT", "ACGT", "ACGT", "ACGT", "ACGT"}, aligner);
  // With code 5 alone in this column, pairing it with the main column scores 10 for code 5 and -5
  // for the C already there. The sum of 5 draws the path through the letterless code.
  run.sequenceProfiles[5].columns[1].sites.clear();
  run.sequenceProfiles[5].columns[1].siteFor(5).weight = 1;
  try {
    run.align(P);
    FAIL() << "the failure was not reported";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.stream(), Stream::Err);
    EXPECT_NE(std::string(error.what()).find("residue code 5"), std::string::npos) << error.what();
  }
}

// Codes the scoring matrix has no row for are refused before any fill reads them,
// by either engine, naming where they are.
TEST(AlignmentDriver, CodesWithoutAMatrixRowAreRefusedBeforeAnyPass) {
  struct Case {
    bool inMainProfile;
    std::int32_t code;
    std::string message;
  };
  // The matrix is 5 by 5, so codes 0 to 4 are valid and the cases sit just outside at -1 and 5.
  // Messages count from 1: column index 2 is position 3. A bad profile code is reported against
  // the first sequence.
  const std::vector<Case> cases = {
      {false, -1,
       "Error: sequence 2 (seq2) has residue code -1 at position 3, which its scoring matrix has no row and column "
       "for\n"},
      {false, 5,
       "Error: sequence 2 (seq2) has residue code 5 at position 3, which its scoring matrix has no row and column "
       "for\n"},
      {true, 5,
       "Error: column 3 of the profile has residue code 5, which the scoring matrix of sequence 1 (seq1) has no row "
       "and column for\n"},
  };
  for (const Case& c : cases) {
    for (AlignmentEngine engine : {AlignmentEngine::Reference, AlignmentEngine::Fast}) {
      // Run and profile are rebuilt for each engine, since the lines below spoil one of them.
      DriverRun run({"ACGT", "ACGT", "ACGT"}, simpleAligner());
      Profile P = profileFromRows({"ACGT", "ACGT"});
      Column& column = c.inMainProfile ? P.columns[2] : run.sequenceProfiles[1].columns[2];
      column.sites.clear();
      column.siteFor(c.code).weight = 1;
      try {
        alignSequencesToProfileWith(engine, AlignmentTask{run.sequences, run.aligners, dnaAlphabet, false}, P,
                                    run.sequenceProfiles, run.stepNumber);
        ADD_FAILURE() << c.message << "was not reported";
      } catch (const FatalError& error) {
        EXPECT_EQ(error.stream(), Stream::Err);
        EXPECT_EQ(error.what(), c.message);
      }
      EXPECT_EQ(run.texts(), std::vector<std::string>(3)) << "no text may be written";
    }
  }
}

// Six sequences whose refinement never settles with these penalties: every pass
// asks for one more column.
TEST(AlignmentDriver, NonConvergingRefinementStops) {
  const std::vector<std::string> residues = {"AACTTGGTGAGTAC", "CTTGGTGAGTAA", "CTTTTTGAGTAC",
                                             "CTTGGTGAGTAT",   "CTCGGTGAGTAC", "CAGCTGGTAC"};
  const std::vector<std::string> rows = {"CTTGGTGAGTAC", "CTTGGTGAGTAA", "CTTTTTGAGTAC",
                                         "CTTGGTGAGTAT", "CTCGGTGAGTAC", "CA-GCTG-GTAC"};
  const WeightMatrix motif = {{57, -5, -11, -67, 0},
                              {-5, 83, -116, -41, 0},
                              {-11, -116, 127, -142, 0},
                              {-67, -41, -142, 86, 0},
                              {0, 0, 0, 0, 0}};
  DriverRun run(residues, simpleAligner());
  assignLengthWeights(run.sequences);
  // The weights must be set before the loop below divides by them; the aligners from the
  // constructor are then replaced in sequence order.
  run.aligners.clear();
  const auto matrices = test::runMatrices(motif);
  for (const FSequence& sequence : run.sequences) {
    const double w = 1.0 / sequence.weight;
    // Only the four inner penalties are scaled by the sequence's weight; the last two, for
    // terminal gaps, are the same for all.
    run.aligners.emplace_back(GapPenalties{-182 * w, -163.61 * w, -323 * w, -20.85 * w, 0, -1.679}, matrices);
  }
  Profile P = profileFromRows(rows);
  try {
    run.align(P);
    FAIL() << "the refinement was reported as converged";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.stream(), Stream::Err);
    const std::string message = error.what();
    // Searching backwards from position 0 can match only at the start, so this tests the message's
    // prefix.
    EXPECT_EQ(message.rfind("Error: the refinement does not converge with these penalties and matrices", 0), 0u)
        << message;
    EXPECT_EQ(message.back(), '\n');
    // The profile keeps its grown width after the throw, and the message must report that same
    // width.
    EXPECT_NE(message.find("from 12 to " + std::to_string(P.columns.size()) + " columns"), std::string::npos)
        << message;
  }
  // Twelve starting columns plus ten for each of the 72 residues.
  EXPECT_GT(P.columns.size(), 732u);
  EXPECT_GT(run.stepNumber, 1000);
}

// Twelve sequences whose refinement settles only after placing some residues as new
// columns several times over: the profile ends wider than its starting width plus
// every residue, and the run must still finish.
TEST(AlignmentDriver, RefinementGrowingBeyondItsResiduesStillConverges) {
  // The long sequences and the padded rows share a starting width of 24 columns.
  const std::vector<std::string> residues = {
      "GAGGACAGTGGGGGATTATTAG", "ATATTGTGCAGTGTGACCCACTAG", "GAGGATCGGAGGGGCCTTAC",  "GAGGATCCGTGGGACCCACTAG",
      "GAGGACAGCGGGGGCATAACTAG", "GAGGACCCGTAAGGAACCGCGGCG", "GAGGGGCACTGAGGGCGCTAG", "GAGGTTTGAGGGGCCGCTAG",
      "GGACAGCGAGGGGCGCTAG",    "GAGGACAGTGAGGGGCAAGATAAG", "GAGGACCGGGAGGGGCCGTAG", "GAGGACATGAACGGGCCGCTAG"};
  const std::vector<std::string> rows = {
      "GAGGACAGTGGGGGATTATTAG--", "ATATTGTGCAGTGTGACCCACTAG", "GAGGATCGGAGGGGCCTTAC----",
      "GAGGATCCGTGGGACCCACTAG--", "GAGGACAGCGGGGGCATAACTAG-", "GAGGACCCGTAAGGAACCGCGGCG",
      "GAGGGGCACTGAGGGCGCTAG---", "GAGGTTTGAGGGGCCGCTAG----", "GGACAGCGAGGGGCGCTAG-----",
      "GAGGACAGTGAGGGGCAAGATAAG", "GAGGACCGGGAGGGGCCGTAG---", "GAGGACATGAACGGGCCGCTAG--"};
  const WeightMatrix motif = {
      {4, -2, -2, -2, 0}, {-2, 4, -2, -2, 0}, {-2, -2, 4, -2, 0}, {-2, -2, -2, 4, 0}, {0, 0, 0, 0, 0}};
  DriverRun run(residues, simpleAligner());
  assignLengthWeights(run.sequences);
  run.aligners.clear();
  std::size_t residueCount = 0;
  const auto matrices = test::runMatrices(motif);
  for (const FSequence& sequence : run.sequences) {
    const double w = 1.0 / sequence.weight;
    run.aligners.emplace_back(GapPenalties{-10 * w, -2 * w, -10 * w, -2 * w, -3, -1}, matrices);
    residueCount += sequence.residueCodes.size();
  }
  Profile P = profileFromRows(rows);
  ASSERT_NO_THROW(run.align(P));
  // A limit of one new column per residue would have stopped this run, so the driver's limit has
  // to be looser than that.
  EXPECT_GT(P.columns.size(), 24 + residueCount);
}

TEST(AlignmentDriver, NaNScoresStopInsteadOfLoopingForever) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FNW aligner(GapPenalties{-3, -1, -3, -1, -5, -1}, simpleMatrix(nan, nan), simpleMatrix(nan, nan));
  Profile P = profileFromRows({"ACGT", "ACGT"});
  DriverRun run({"ACGT", "ACGT"}, aligner);
  // Comparisons with NaN are false, so no score can settle the refinement and only the width limit
  // ends it. Forty passes of two columns reach 4 + 80 = 84, which is still allowed; the next
  // reaches 86 and throws.
  EXPECT_THROW(run.align(P), FatalError);
  // Every pass appends one column per sequence; the 41st passes 4 + 10 x 8.
  EXPECT_EQ(P.columns.size(), 86u);
}

}  // namespace
}  // namespace pelorine
