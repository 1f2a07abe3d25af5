/*
 * Tests the alignment polisher from its small parts up to the whole stage. Hand-made rows and
 * libraries pin down the objective, a single regrouping move and the cuts of the guide tree, with
 * results that can be worked out by hand. The protein pair model is compared with a brute-force
 * sum over alignments. The stage tests make related rows from seeded generators, polish a copy in
 * place and compare it with the untouched start, so a failure repeats on the next run. The helpers
 * in between build inputs, strip gaps and check that polishing moved gaps and nothing else.
 */
#include "polish/Polish.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "polish/GuideTree.hpp"
#include "polish/PairPosteriors.hpp"
#include "polish/PartitionMove.hpp"
#include "polish/ResidueColumns.hpp"
#include "polish/ResidueLibrary.hpp"
#include "support/AlignmentInvariants.hpp"

namespace pelorine::polish {
namespace {

// A residue as (row, residue number in the row).
struct Residue {
  std::int32_t row;
  // Counted from 0 without the gaps, so it stays the same when the row is shifted or regapped.
  std::int32_t number;
};
struct Weighted {
  Residue one;
  Residue two;
  std::int32_t weight;
};

// A residue's index in the library is its row's start plus its number: with a row start of 2,
// residue number 1 gets index 3. The columns must therefore come from the same rows that the
// entries speak of. The entries in these tests name the lower row first.
ResidueLibrary libraryOf(const ResidueColumns& columns, const std::vector<Weighted>& entries) {
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> pairs;
  for (const Weighted& e : entries) {
    pairs.push_back({{columns.rowStart[static_cast<std::size_t>(e.one.row)] + e.one.number,
                      columns.rowStart[static_cast<std::size_t>(e.two.row)] + e.two.number},
                     e.weight});
  }
  return ResidueLibrary::fromPairs(columns, pairs);
}

struct ObjectiveCase {
  const char* what;
  std::vector<std::string> rows;
  std::vector<Weighted> library;
  // The expected sum, worked out by hand from the rows and the library.
  std::int64_t objective;
};

TEST(PolishObjective, SumsTheWeightsOfThePairsThatShareAColumn) {
  // In the shifted case row 0's A stands in column 1 over row 1's C, so the entry of 200 counts.
  // The two A's and the two C's stand in different columns, so 500 and 300 do not.
  const std::vector<ObjectiveCase> cases = {
      {"both pairs in their columns", {"AC", "AC"}, {{{0, 0}, {1, 0}, 500}, {{0, 1}, {1, 1}, 300}}, 800},
      {"the second pair split by a gap", {"AC-", "A-C"}, {{{0, 0}, {1, 0}, 500}, {{0, 1}, {1, 1}, 300}}, 500},
      {"a shifted row meets other partners", {"-AC", "AC-"},
       {{{0, 0}, {1, 0}, 500}, {{0, 0}, {1, 1}, 200}, {{0, 1}, {1, 1}, 300}}, 200},
      {"three rows in one column", {"A", "A", "A"}, {{{0, 0}, {1, 0}, 1}, {{0, 0}, {2, 0}, 2}, {{1, 0}, {2, 0}, 4}}, 7},
      {"only the first and third row together", {"A-", "-A", "A-"},
       {{{0, 0}, {1, 0}, 1}, {{0, 0}, {2, 0}, 2}, {{1, 0}, {2, 0}, 4}}, 2},
      {"an all-gap column counts for nothing", {"A--C", "A--C"}, {{{0, 0}, {1, 0}, 10}, {{0, 1}, {1, 1}, 20}}, 30},
      {"no library, no score", {"ACG", "ACG"}, {}, 0},
  };
  for (const ObjectiveCase& c : cases) {
    const ResidueColumns columns = residueColumnsOf(c.rows);
    EXPECT_EQ(objective(columns, libraryOf(columns, c.library)), c.objective) << c.what;
  }
}

TEST(PolishMove, RealignsTwoGroupsToTheBestArrangementAndGivesItsGain) {
  // Row 0 against rows 1 and 2: the library wants row 0's A with the others' A.
  const std::vector<std::string> rows = {"-A", "A-", "A-"};
  // Not const, because applyMove rewrites these columns further down.
  ResidueColumns columns = residueColumnsOf(rows);
  const ResidueLibrary library =
      libraryOf(columns, {{{0, 0}, {1, 0}, 100}, {{0, 0}, {2, 0}, 100}, {{1, 0}, {2, 0}, 50}});
  // At the start rows 1 and 2 share column 0, which gives their 50, while row 0's A stands alone
  // in column 1.
  EXPECT_EQ(objective(columns, library), 50);
  MoveWorkspace work;
  // One flag for each row: rows marked 1 form one group, the rest the other. Each group keeps its
  // inner arrangement during the move.
  const std::vector<char> first = {1, 0, 0};
  const MoveResult move = evaluateMove(columns, library, first, 1 << 20, 64, work);
  // The two pairs across the groups bring 100 + 100. The 50 between rows 1 and 2 lies inside one
  // group and is there before and after, so it is no part of the gain.
  EXPECT_EQ(move.gain, 200);
  // The path fits the columns and the grouping it was computed from, so it is applied with the
  // same mask and before anything else changes the columns.
  applyMove(columns, first, move.path);
  EXPECT_EQ(objective(columns, library), 250);
  // All three A's now share one column, so the second one must be gone and not stay behind as a
  // column of gaps.
  EXPECT_EQ(columns.width, 1);
  // Nothing is left to gain.
  EXPECT_EQ(evaluateMove(columns, library, first, 1 << 20, 64, work).gain, 0);
}

TEST(PolishTree, CutsEveryEdgeOnce) {
  const std::vector<std::vector<float>> distances = {
      {0, 0.1f, 0.5f, 0.6f}, {0.1f, 0, 0.5f, 0.6f}, {0.5f, 0.5f, 0, 0.2f}, {0.6f, 0.6f, 0.2f, 0}};
  // An unrooted tree with n leaves has 2n - 3 edges, so four rows give 5 cuts and two rows give 1.
  const std::vector<std::vector<char>> splits = treeSplits(distances);
  // Four single rows and {0, 1}; {2, 3} is the same cut as {0, 1}.
  ASSERT_EQ(splits.size(), 5u);
  // Rows 0 and 1 are the closest pair at 0.1, so the inner edge parts them from rows 2 and 3. The
  // test also fixes the order, with this cut after the four single rows.
  EXPECT_EQ(splits[4], (std::vector<char>{1, 1, 0, 0}));
  // With two rows, taking out row 0 or row 1 is the same cut, so it must be listed once. A single
  // row has nothing to be parted from.
  EXPECT_EQ(treeSplits({{0, 1}, {1, 0}}).size(), 1u);
  EXPECT_TRUE(treeSplits({{0}}).empty());
}

// Related rows (from one ancestor, with substitutions, insertions and deletions)
// put into a random alignment of their own.
std::vector<std::string> randomStart(std::mt19937& random, int rows, int length, const std::string& letters) {
  std::uniform_int_distribution<int> letter(0, static_cast<int>(letters.size()) - 1);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::string ancestor;
  // The remainder keeps the ancestor to the first four letters. Lower case and ambiguity letters
  // come in later, through substitutions and insertions.
  for (int k = 0; k < length; ++k) ancestor.push_back(letters[static_cast<std::size_t>(letter(random)) % 4]);
  std::vector<std::string> residues;
  std::size_t longest = 0;
  for (int r = 0; r < rows; ++r) {
    std::string own;
    for (const char c : ancestor) {
      const double roll = chance(random);
      // One roll decides the fate of a letter: below 0.05 it is deleted, from 0.05 to 0.25 it is
      // redrawn, possibly as the same letter, and otherwise it is copied. A deleted letter also
      // skips the insertion below.
      if (roll < 0.05) continue;
      own.push_back(roll < 0.25 ? letters[static_cast<std::size_t>(letter(random))] : c);
      if (chance(random) < 0.04) own.push_back(letters[static_cast<std::size_t>(letter(random))]);
    }
    // Deletions could use up the whole ancestor, and every row needs at least one residue.
    if (own.empty()) own.push_back(letters[0]);
    longest = std::max(longest, own.size());
    residues.push_back(own);
  }
  // At least as wide as the longest row, so that all residues fit, with up to 11 columns to spare.
  const std::size_t width = longest + static_cast<std::size_t>(random() % 12);
  std::vector<std::string> aligned;
  for (const std::string& own : residues) {
    // Residues in width columns, each column taken with the chance that fills them.
    std::string row;
    std::size_t placed = 0;
    for (std::size_t c = 0; c < width; ++c) {
      const std::size_t leftColumns = width - c;
      const std::size_t leftResidues = own.size() - placed;
      // Three residues left for four columns are placed with chance 3/4. Once as many residues as
      // columns are left the test holds for every roll, since a roll is below 1, so no residue is
      // left over at the end.
      if (leftResidues > 0 && chance(random) * static_cast<double>(leftColumns) < static_cast<double>(leftResidues)) {
        row.push_back(own[placed++]);
      } else {
        row.push_back('-');
      }
    }
    aligned.push_back(row);
  }
  // No column of gaps only, as the run hands over.
  std::vector<std::string> kept(aligned.size());
  for (std::size_t c = 0; c < width; ++c) {
    bool residue = false;
    for (const std::string& row : aligned) residue = residue || row[c] != '-';
    if (!residue) continue;
    for (std::size_t r = 0; r < aligned.size(); ++r) kept[r].push_back(aligned[r][c]);
  }
  return kept;
}

std::string withoutGaps(const std::string& row) {
  std::string own;
  for (const char c : row) {
    if (c != '-') own.push_back(c);
  }
  return own;
}

std::string fastaText(const std::vector<std::string>& rows, bool gapped) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Names follow the row's position, counted from 1, so the gapped and the ungapped text give
    // the same row the same name.
    text += ">s" + std::to_string(r + 1) + "\n" + (gapped ? rows[r] : withoutGaps(rows[r])) + "\n";
  }
  return text;
}

// The rows keep their letters exactly (case and ambiguity letters too) and their
// order; the output is an alignment of them without an all-gap column.
void expectSameRows(const std::vector<std::string>& start, const std::vector<std::string>& polished) {
  // The loop below indexes both vectors by the rows of start, so a wrong count has to end this
  // helper first.
  ASSERT_EQ(polished.size(), start.size());
  for (std::size_t r = 0; r < start.size(); ++r) EXPECT_EQ(withoutGaps(polished[r]), withoutGaps(start[r])) << r;
  // Case is already compared in the loop above, on the rows as they are. The copy is turned to
  // upper case just for the alignment check.
  std::vector<std::string> upper = polished;
  for (std::string& row : upper) {
    for (char& c : row) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(test::isAlignmentOf(fastaText(upper, true), fastaText(start, false)));
}

TEST(PolishStage, NeverLowersItsObjectiveFromRandomStarts) {
  // One generator serves all trials, so the input of a trial depends on the trials before it.
  // Changing the number or order of draws changes every later input.
  std::mt19937 random(20261225);
  for (int trial = 0; trial < 24; ++trial) {
    // Over the 24 trials this gives 2 to 12 rows, grown from ancestors of 20 to 55 letters.
    const int rows = 2 + trial % 11;
    const std::string letters = trial % 3 == 0 ? "ACGUacguNRY" : "ACGU";
    const std::vector<std::string> start = randomStart(random, rows, 20 + 7 * (trial % 6), letters);
    PolishSettings settings;
    settings.threads = 1 + trial % 3;
    // polishRows works in place, so start is kept to compare with.
    std::vector<std::string> polished = start;
    const PolishOutcome outcome = polishRows(polished, settings);
    // Small sets: every pair, whole tables, so the library does not depend on the
    // alignment and both objectives can be taken afresh.
    EXPECT_EQ(outcome.objectiveBefore, polishObjective(start, settings)) << trial;
    EXPECT_EQ(outcome.objectiveAfter, polishObjective(polished, settings)) << trial;
    EXPECT_GE(outcome.objectiveAfter, outcome.objectiveBefore) << trial;
    // Holds in both directions: without a kept move the rows must be untouched, and with one they
    // must differ from the start.
    EXPECT_EQ(outcome.movesKept == 0, polished == start) << trial;
    expectSameRows(start, polished);
  }
}

TEST(PolishStage, GainsOnAShuffledAlignmentOfRelatedRows) {
  std::mt19937 random(7);
  const std::vector<std::string> start = randomStart(random, 8, 60, "ACGU");
  std::vector<std::string> polished = start;
  const PolishOutcome outcome = polishRows(polished, PolishSettings());
  // Strictly greater, where the random trials accept equality, so a stage that does nothing fails
  // here.
  EXPECT_GT(outcome.objectiveAfter, outcome.objectiveBefore);
  EXPECT_GT(outcome.movesKept, 0);
  EXPECT_GE(outcome.rounds, 2);  // the last round keeps nothing, or the limit ends it
}

TEST(PolishStage, GivesTheSameAlignmentOnEveryNumberOfThreads) {
  std::mt19937 random(99);
  const std::vector<std::string> start = randomStart(random, 40, 90, "ACGUN");
  PolishSettings settings;
  // Neighbours instead of all pairs, and bands in both dynamic programs.
  settings.library.allPairsUpTo = 10;
  settings.library.neighbours = 4;
  // Rows of about 90 residues need some 90 x 90 = 8100 cells for a full table, well above both
  // limits. The 40 rows are likewise above the all-pairs limit of 10.
  settings.library.cellLimit = 1500;
  settings.moveCellLimit = 2000;
  std::vector<std::string> expected;
  PolishOutcome first;
  // One thread has to come first, because its result is what the later runs are compared with.
  for (const int threads : {1, 2, 4, 15}) {
    settings.threads = threads;
    std::vector<std::string> polished = start;
    const PolishOutcome outcome = polishRows(polished, settings);
    expectSameRows(start, polished);
    if (threads == 1) {
      expected = polished;
      first = outcome;
      // Without a kept move all runs would simply return the start, and their agreement would show
      // nothing.
      EXPECT_GT(outcome.movesKept, 0);
      continue;
    }
    EXPECT_EQ(polished, expected) << threads;
    EXPECT_EQ(outcome.objectiveAfter, first.objectiveAfter) << threads;
    // Equal counts ask for the same course of moves, not just the same final rows.
    EXPECT_EQ(outcome.movesTried, first.movesTried) << threads;
    EXPECT_EQ(outcome.movesKept, first.movesKept) << threads;
  }
}

TEST(PolishProteinModel, ReadsAminoAcidsAndTheirAmbiguityCodes) {
  const struct {
    char letter;
    // The plain amino acids are numbered in the order ARNDCQEGHILKMFPSTWYV, so W is 17. U shares
    // code 4 with C and O shares 11 with K, while B, Z and J have codes of their own from 20 on.
    std::uint8_t code;
  } cases[] = {{'A', 0}, {'a', 0}, {'R', 1}, {'N', 2}, {'D', 3}, {'C', 4}, {'w', 17}, {'V', 19}, {'B', 20},
               {'z', 21}, {'J', 22}, {'U', 4}, {'o', 11}, {'X', kProteinWildcard}, {'*', kProteinWildcard},
               {'1', kProteinWildcard}, {'\0', kProteinWildcard}};
  for (const auto& c : cases) EXPECT_EQ(proteinPairModelCode(c.letter), c.code) << c.letter;
  // The nucleotide codes are as they were.
  EXPECT_EQ(pairModelCode('u'), 3);
  // R is arginine, code 1, in the protein model, but an ambiguity letter for A or G among
  // nucleotides, so the two functions must differ on it.
  EXPECT_EQ(pairModelCode('R'), kWildcard);
}

TEST(PolishProteinModel, EmitsFromBlosumTargetFrequencies) {
  const ProteinEmissions e = proteinEmissions(8);
  double background = 0;
  double joint = 0;
  for (int a = 0; a < kAminoAcids; ++a) {
    EXPECT_GT(e.background[a], 0.0) << a;
    background += e.background[a];
    double row = 0;
    for (int b = 0; b < kAminoAcids; ++b) {
      // Compared exactly, without a tolerance: both halves of the table have to hold the very same
      // values.
      EXPECT_EQ(e.joint[a][b], e.joint[b][a]) << a << " " << b;
      row += e.joint[a][b];
      joint += e.joint[a][b];
      // An amino acid is likelier aligned with its own kind than with any other.
      if (b != a) {
        // Dividing both sides by the background of a turns them into odds, so this says that a
        // with a has higher odds than a with b.
        EXPECT_GT(e.joint[a][a] / e.background[a], e.joint[a][b] / e.background[b]) << a << " " << b;
      }
    }
    EXPECT_NEAR(row, e.background[a], 1e-12) << a;  // the background is the joint's margin
  }
  EXPECT_NEAR(background, 1.0, 1e-12);
  EXPECT_NEAR(joint, 1.0, 1e-12);
  // Odds: W with W above L with I; an ambiguity code between its members; the
  // wildcard alike with everything.
  const EmissionOdds odds = proteinOdds(8);
  ASSERT_EQ(odds.codes, kProteinCodes);
  const std::uint8_t w = proteinPairModelCode('W');
  const std::uint8_t i = proteinPairModelCode('I');
  const std::uint8_t l = proteinPairModelCode('L');
  const std::uint8_t j = proteinPairModelCode('J');
  EXPECT_GT(odds.of(w, w), odds.of(l, i));
  EXPECT_GT(odds.of(l, i), 1.0);
  EXPECT_GT(odds.of(j, i), std::min(odds.of(i, i), odds.of(l, i)) - 1e-12);
  EXPECT_LT(odds.of(j, i), std::max(odds.of(i, i), odds.of(l, i)));
  for (int a = 0; a < kProteinCodes; ++a) {
    // Odds of 1 leave a path's weight as it is, so a wildcard speaks neither for nor against a
    // match.
    EXPECT_EQ(odds.of(kProteinWildcard, static_cast<std::uint8_t>(a)), 1.0);
    for (int b = 0; b < kProteinCodes; ++b) {
      EXPECT_EQ(odds.of(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)),
                odds.of(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)));
    }
  }
}

// The posteriors by the sum over every alignment of the two sequences, each taken
// as its states one after the other: 0 match, 1 and 2 a residue of the first or
// the second against a gap, 3 and 4 the same as the longer kind of gap.
struct BruteForce {
  // These members are references, so the sequences, the model and the odds must outlive the
  // struct.
  const std::vector<std::uint8_t>& first;
  const std::vector<std::uint8_t>& second;
  const PairModel& model;
  const EmissionOdds& odds;
  // For residues x and y, the summed weight of the alignments that match them. Divided by total it
  // is their posterior.
  std::vector<std::vector<double>> matched;
  double total = 0;

  double transition(int from, int to) const {
    const double open[5] = {0, model.gapOpen, model.gapOpen, model.longGapOpen, model.longGapOpen};
    const double extend[5] = {0, model.gapExtend, model.gapExtend, model.longGapExtend, model.longGapExtend};
    // The chances out of a state add up to 1. With gapOpen 0.1 and longGapOpen 0.05 a match
    // follows a match with 0.7, and the four gap states take 0.1 + 0.1 + 0.05 + 0.05.
    if (from == 0) return to == 0 ? 1.0 - 2.0 * model.gapOpen - 2.0 * model.longGapOpen : open[to];
    if (to == 0) return 1.0 - extend[from];
    // A gap goes on or returns to a match. One gap state never leads straight to another, so a gap
    // in the other sequence needs a match in between.
    return to == from ? extend[from] : 0.0;
  }

  // Takes every possible next state and recurses, with pairs as the stack of matches made so far.
  // Each step uses up at least one residue, so the recursion ends, but the number of paths grows
  // so fast that the sequences must stay very short.
  void walk(std::size_t i, std::size_t j, int state, double weight, std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    // A path may end in any state, and no further factor is taken for ending.
    if (i == first.size() && j == second.size()) {
      total += weight;
      for (const auto& [x, y] : pairs) matched[x][y] += weight;
      return;
    }
    for (int next = 0; next < 5; ++next) {
      // down uses a residue of the first sequence (states 0, 1 and 3), right one of the second
      // (states 0, 2 and 4).
      const bool down = next != 2 && next != 4;
      const bool right = next != 1 && next != 3;
      if ((down && i == first.size()) || (right && j == second.size())) continue;
      double w = weight * transition(state, next);
      if (next == 0) {
        // Only matches bring in odds. A residue against a gap adds no factor besides the
        // transition.
        w *= odds.of(first[i], second[j]);
        pairs.emplace_back(i, j);
      }
      if (w > 0) walk(i + (down ? 1 : 0), j + (right ? 1 : 0), next, w, pairs);
      // Undoes the push above even when the recursion was skipped for zero weight. Otherwise later
      // paths would be credited with a match they do not have.
      if (next == 0) pairs.pop_back();
    }
  }
};

TEST(PolishPairModel, PosteriorsAreTheSumsOverEveryAlignment) {
  const std::vector<std::uint8_t> first = {proteinPairModelCode('W'), proteinPairModelCode('K'), proteinPairModelCode('D'),
                                           proteinPairModelCode('L')};
  const std::vector<std::uint8_t> second = {proteinPairModelCode('W'), proteinPairModelCode('E'), proteinPairModelCode('I')};
  PairModel oneKind;
  oneKind.gapOpen = 0.1;
  oneKind.gapExtend = 0.4;
  PairModel twoKinds = oneKind;
  twoKinds.longGapOpen = 0.05;
  twoKinds.longGapExtend = 0.8;
  const EmissionOdds odds = proteinOdds(6);
  // Four steps down and three across form a valid path from corner to corner without a match. The
  // band around it has to take in the whole table, because the brute force leaves no alignment
  // out.
  std::vector<Step> path(first.size(), kRowOnly);
  path.insert(path.end(), second.size(), kColumnOnly);
  const Band whole = bandAround(4, 3, path, 1000, 16, 1000);
  for (const PairModel& model : {oneKind, twoKinds}) {
    BruteForce brute{first, second, model, odds, std::vector<std::vector<double>>(4, std::vector<double>(3, 0.0))};
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Both start in the match state with weight 1 before any residue is read, so the first step
    // already pays its transition.
    brute.walk(0, 0, 0, 1.0, pairs);
    PairWorkspace work;
    const SparseRows found = pairPosteriors(first, second, whole, model, odds, 0.0, work);
    for (std::int32_t x = 0; x < 4; ++x) {
      // The entries of row x run from start[x] up to start[x + 1]. With the threshold at 0.0 all
      // three columns must be there, so the loop below compares every cell.
      ASSERT_EQ(found.start[static_cast<std::size_t>(x) + 1] - found.start[static_cast<std::size_t>(x)], 3) << x;
      for (std::int32_t e = found.start[static_cast<std::size_t>(x)]; e < found.start[static_cast<std::size_t>(x) + 1]; ++e) {
        const std::int32_t y = found.column[static_cast<std::size_t>(e)];
        EXPECT_NEAR(found.value[static_cast<std::size_t>(e)],
                    brute.matched[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] / brute.total, 1e-6)
            << x << " " << y << " " << model.longGapOpen;
      }
    }
  }
}

// Related protein rows without insertions or deletions, aligned as they are.
std::vector<std::string> relatedProteins(std::mt19937& random, int rows, int length, double change = 0.3) {
  const std::string letters = "ARNDCQEGHILKMFPSTWYV";
  std::uniform_int_distribution<int> letter(0, 19);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::string ancestor;
  for (int k = 0; k < length; ++k) ancestor.push_back(letters[static_cast<std::size_t>(letter(random))]);
  std::vector<std::string> result;
  for (int r = 0; r < rows; ++r) {
    std::string own = ancestor;
    for (char& c : own) {
      // The new letter may equal the old one, so a change of 0.3 alters about 0.3 x 19/20 = 28.5%
      // of the letters.
      if (chance(random) < change) c = letters[static_cast<std::size_t>(letter(random))];
    }
    result.push_back(own);
  }
  return result;
}

TEST(PolishStage, PutsAShiftedProteinRowBackInPlace) {
  std::mt19937 random(62);
  const std::vector<std::string> truth = relatedProteins(random, 6, 50);
  // Row 2 moved four columns to the right, the others padded to the new width.
  std::vector<std::string> shifted;
  // All rows become 54 wide. Residue k of row 2 stands in column k + 4, that of the other rows in
  // column k.
  for (std::size_t r = 0; r < truth.size(); ++r) shifted.push_back(r == 2 ? "----" + truth[r] : truth[r] + "----");
  // The second pass checks that lower case leads to the same alignment and is still given back in
  // lower case.
  for (const bool lowerCase : {false, true}) {
    std::vector<std::string> rows = shifted;
    if (lowerCase) {
      for (std::string& row : rows) {
        for (char& c : row) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    const std::vector<std::string> start = rows;
    PolishSettings settings;
    settings.protein = true;
    settings.threads = 1;
    const PolishOutcome outcome = polishRows(rows, settings);
    EXPECT_GT(outcome.objectiveAfter, outcome.objectiveBefore) << lowerCase;
    EXPECT_EQ(outcome.objectiveAfter, polishObjective(rows, settings)) << lowerCase;
    expectSameRows(start, rows);
    for (std::size_t r = 0; r < truth.size(); ++r) {
      std::string upper = rows[r];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // truth has no gaps, so equality asks for more than row 2 back in place: the four extra
      // columns must be gone too.
      EXPECT_EQ(upper, truth[r]) << r << " " << lowerCase;
    }
  }
}

// The weights of a library built from the rows as they stand, by pair of rows.
std::vector<PairWeights> libraryWeights(const std::vector<std::string>& rows, const LibrarySettings& settings) {
  const ResidueColumns columns = residueColumnsOf(rows);
  std::vector<std::string> letters;
  for (const std::string& row : rows) {
    letters.emplace_back();
    for (const char c : row) {
      if (c != '-') letters.back().push_back(c);
    }
  }
  return buildLibrary(columns, letters, rowDistances(columns, letters, 1), settings).pairs();
}

TEST(PolishLibrary, NearCopiesCountLess) {
  std::mt19937 random(7);
  // With a change of 0.6 two rows agree at only about a fifth of their positions, which keeps them
  // apart under the distance of 0.5 used below, while copies agree everywhere.
  const std::vector<std::string> distinct = relatedProteins(random, 4, 40, 0.6);
  // Three copies of row 0 beside one other row.
  const std::vector<std::string> copies = {distinct[0], distinct[0], distinct[0], distinct[1]};
  LibrarySettings plain = proteinLibrarySettings();
  // Gives the unscaled weights that the weighted library is held against.
  plain.redundancyDistance = 0.0;
  LibrarySettings weighted = proteinLibrarySettings();
  weighted.redundancyDistance = 0.5;
  // Rows no nearer to each other than the distance keep their weights.
  const std::vector<PairWeights> far = libraryWeights(distinct, plain);
  const std::vector<PairWeights> farWeighted = libraryWeights(distinct, weighted);
  ASSERT_EQ(far.size(), farWeighted.size());
  for (std::size_t p = 0; p < far.size(); ++p) {
    EXPECT_EQ(far[p].column, farWeighted[p].column) << p;
    EXPECT_EQ(far[p].weight, farWeighted[p].weight) << p;
  }
  // Without the transformation through third sequences each pair's weights are
  // only scaled: a pair of copies by 2 / (3 + 3) against 2 / (3 + 1) for a copy
  // with the other row.
  plain.consistencyRounds = 0;
  weighted.consistencyRounds = 0;
  const std::vector<PairWeights> full = libraryWeights(copies, plain);
  const std::vector<PairWeights> scaled = libraryWeights(copies, weighted);
  // Four rows make 4 x 3 / 2 = 6 pairs.
  ASSERT_EQ(full.size(), 6u);
  ASSERT_EQ(scaled.size(), 6u);
  for (std::size_t p = 0; p < full.size(); ++p) {
    // Rows 0 to 2 are the copies and second is the higher row of a pair, so a second below 3 means
    // that both are copies.
    const bool bothCopies = full[p].second < 3;
    ASSERT_FALSE(full[p].weight.empty()) << p;
    ASSERT_EQ(full[p].start.size(), scaled[p].start.size()) << p;
    for (std::size_t x = 0; x + 1 < full[p].start.size(); ++x) {
      for (std::int32_t f = full[p].start[x]; f < full[p].start[x + 1]; ++f) {
        // The factors 1/3 for two copies and 1/2 for a copy with the other row are taken relative
        // to the larger one: the latter keeps its full weight and the former gets 2/3 of it. A
        // weight of 600 between copies becomes 400.
        const double expected = bothCopies ? full[p].weight[static_cast<std::size_t>(f)] * 2.0 / 3.0
                                           : full[p].weight[static_cast<std::size_t>(f)];
        // Weights that round to nothing are not kept.
        if (expected < 1.0) continue;
        // The scaled library may have dropped small entries, so position f does not carry over and
        // the entry is looked up by its column within the same row.
        std::int32_t e = scaled[p].start[x];
        while (e < scaled[p].start[x + 1] && scaled[p].column[static_cast<std::size_t>(e)] != full[p].column[static_cast<std::size_t>(f)]) ++e;
        ASSERT_LT(e, scaled[p].start[x + 1]) << p << " " << x;
        // Weights are whole numbers, so rounding before and after the scaling can shift the result
        // by up to about one.
        EXPECT_NEAR(scaled[p].weight[static_cast<std::size_t>(e)], expected, 1.0) << p << " " << x;
      }
    }
  }
}

TEST(PolishStage, LeavesFewerThanTwoRowsAlone) {
  std::vector<std::string> rows = {"AC-GU"};
  const PolishOutcome outcome = polishRows(rows, PolishSettings());
  // A single row has no second group to be moved against. It comes back exactly as given, even
  // with its gap, which here is a column of gaps only.
  EXPECT_EQ(rows, (std::vector<std::string>{"AC-GU"}));
  EXPECT_EQ(outcome.movesTried, 0);
}

}  // namespace
}  // namespace pelorine::polish
