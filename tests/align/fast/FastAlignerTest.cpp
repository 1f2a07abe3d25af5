// The fast engine's promise, held here: every fast path (each kernel, the wavefront
// and the shared skewed fill, the blocked traceback, the batched fine-tuning) gives
// the bits of the readable six-table reference. The output must not depend on the
// processor, the thread count or the memory at hand, and where scores tie a single
// rounding done otherwise would move a gap; so each path keeps the reference's
// recurrence, comparisons and order of summation, and is compared with it here
// (whole runs in tests/align/driver/FastDriverTest.cpp).
//
// The cases are seeded random profiles: integer scores and penalties force ties,
// empty main columns give NaN rows, the '*' code (4) takes part, and the gap
// penalties are scaled by a sequence weight as the configuration scales them. The
// protein cases score 24 codes (the AVX2 kernels' wide lookup), ambiguity codes and
// '*' among them, half of them with BLOSUM62 scaled and shifted as a built-in matrix
// would be. Every direction, end state, score, traceback, aligned text and
// fine-tuned profile must be equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AlignTestProfiles.hpp"
#include "FastAlignerProbe.hpp"
#include "align/Blosum62.hpp"
#include "align/FNW.hpp"
#include "align/ProfileEdits.hpp"
#include "align/fast/FastAligner.hpp"
#include "align/fast/PairScoreTable.hpp"
#include "align/fast/SupportIndex.hpp"
#include "align/fast/Tracebacks.hpp"
#include "align/reference/ReferenceFineTuning.hpp"
#include "align/reference/ReferenceAlignment.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

constexpr int kCodes = 5;          // "ACGT*"
constexpr int kProteinCodes = 24;  // "ARNDCQEGHILKMFPSTWYVBZX*"
constexpr int kSupporters = 12;

const std::string& alphabetOf(int codes) { return codes == kProteinCodes ? proteinAlphabet : dnaAlphabet; }

// Draws over kCodes or kProteinCodes codes.
class RandomCases {
 public:
  explicit RandomCases(std::uint32_t seed, int codes = kCodes) : engine_(seed), codes_(codes) {}

  int below(int bound) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(bound)); }

  // Columns empty one time in eight; otherwise up to five Sites with supporters
  // drawn from kSupporters sequences (weight = number of supporters).
  Profile mainProfile(int columns) {
    Profile P;
    for (int c = 0; c < columns; ++c) {
      Column column;
      if (below(8) != 0) {
        const int sites = 1 + below(codes_);
        for (int s = 0; s < sites; ++s) {
          Site& site = column.siteFor(below(codes_));
          const int supporter = below(kSupporters);
          if (site.supporters.count(supporter) == 0) {
            site.supporters[supporter] = 1;
            site.weight += 1;
          }
        }
      }
      P.columns.push_back(column);
    }
    return P;
  }

  std::vector<std::int32_t> codes(int length) {
    std::vector<std::int32_t> out(length);
    for (auto& code : out) code = below(codes_);
    return out;
  }

  // Small integers, so equal candidates are common; one matrix in eight holds a NaN
  // or an infinity (a matrix file may say "nan" or "inf"), which the fast fill must
  // carry through its exact path. Every second protein matrix is BLOSUM62 scaled and
  // shifted, its entries rounded as a built-in matrix's are, and the aligners drawn
  // after it have penalties of its scale.
  WeightMatrix matrix() {
    penaltyScale_ = 1.0;
    if (codes_ == kProteinCodes && below(2) == 0) {
      WeightMatrix S(kProteinCodes, std::vector<double>(kProteinCodes));
      for (int a = 0; a < kProteinCodes; ++a)
        for (int b = 0; b < kProteinCodes; ++b) S[a][b] = (50.0 * blosum62(a, b) + 375.0) * 1.05;
      penaltyScale_ = 50.0;
      return S;
    }
    WeightMatrix S(codes_, std::vector<double>(codes_));
    for (auto& row : S)
      for (double& entry : row) entry = below(7) - 3;
    switch (below(16)) {
      case 0:
        S[below(codes_)][below(codes_)] = std::numeric_limits<double>::quiet_NaN();
        break;
      case 1:
        S[below(codes_)][below(codes_)] = below(2) ? std::numeric_limits<double>::infinity()
                                                   : -std::numeric_limits<double>::infinity();
        break;
      default:
        break;
    }
    return S;
  }

  // As createAligners does: the four inner penalties times 1 / weight. One aligner
  // in six has one penalty a parameters file may also give: NaN, an infinity, -0.0,
  // or a magnitude on either side of where the fast fill leaves its finite path.
  FNW aligner(const WeightMatrix& S) {
    static const double kWeights[] = {1.0, 0.5, 0.25, 0.8, 1.0 / 3.0};
    const double w = 1.0 / kWeights[below(5)];
    auto penalty = [&] { return static_cast<double>(-below(5)) * penaltyScale_; };
    double values[6];
    for (int p = 0; p < 4; ++p) values[p] = penalty() * w;
    for (int p = 4; p < 6; ++p) values[p] = penalty();
    if (below(6) == 0) {
      static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        -0.0,
                                        -1e296,
                                        -1e297,
                                        -3e297,
                                        -1e299};
      values[below(6)] = kSpecial[below(8)];
    }
    return FNW(GapPenalties{values[0], values[1], values[2], values[3], values[4], values[5]}, S, S);
  }

 private:
  std::mt19937 engine_;
  int codes_;
  double penaltyScale_ = 1.0;
};

// One random aligner and sequence per lane, drawn lane by lane, each sequence
// longer than minLength by one to spread.
struct RandomLanes {
  RandomLanes(RandomCases& random, const WeightMatrix& S, int count, int minLength, int spread) {
    for (int k = 0; k < count; ++k) {
      aligners.push_back(random.aligner(S));
      codes.push_back(random.codes(minLength + 1 + random.below(spread)));
    }
    for (int k = 0; k < count; ++k)
      inputs.push_back({&aligners[k], codes[k].data(), static_cast<int>(codes[k].size())});
  }
  RandomLanes(const RandomLanes&) = delete;  // inputs point into aligners and codes
  RandomLanes& operator=(const RandomLanes&) = delete;

  std::vector<FNW> aligners;
  std::vector<std::vector<std::int32_t>> codes;
  std::vector<LaneInput> inputs;
};

Profile profileOfCodes(const std::vector<std::int32_t>& codes, int k) {
  Profile Q;
  for (std::int32_t code : codes) {
    Column column;
    Site& site = column.siteFor(code);
    site.weight = 1;
    site.supporters[k] = 1;
    Q.columns.push_back(column);
  }
  return Q;
}

// Lane k's fast fill against the reference fill of the same pair: the end state and
// every direction table.
void expectReferenceFill(const FNW& aligner, const Profile& P, const Profile& Q, const WeightMatrix& S,
                         const FastAlignerProbe::ExpandedLane& fast, int round, int k) {
  FillTables reference(P.columns.size() + 1, Q.columns.size() + 1);
  const double end =
      aligner.fillScoreMatrices(P, Q, reference.M, reference.V, reference.H, reference.DM, reference.DV, reference.DH, S);
  ASSERT_EQ(fast.endState, static_cast<std::uint64_t>(end)) << "round " << round << " lane " << k;
  ASSERT_EQ(fast.DM, reference.DM) << "round " << round << " lane " << k;
  ASSERT_EQ(fast.DV, reference.DV) << "round " << round << " lane " << k;
  ASSERT_EQ(fast.DH, reference.DH) << "round " << round << " lane " << k;
}

struct KernelCase {
  FillKernel kernel;
  const char* name;
  int wavefrontThreads;  // 0: one thread per sweep
  int minLength = 0;     // sequences at least this long (the skewed kernel's least)
  int codes = kCodes;
  bool needsAvx2() const { return kernel == FillKernel::Avx2Lanes || kernel == FillKernel::Avx2Skewed; }
  bool oneLane() const { return kernel == FillKernel::Scalar || kernel == FillKernel::Avx2Skewed; }
};

// Several threads per sweep on these small cases: chunks down to one column wide,
// rows handed over two at a time.
void useWavefront(FastAligner& aligner, int threads) {
  if (threads > 0) aligner.setWavefront(threads, 1, 2, true);
}

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class FastFillKernel : public ::testing::TestWithParam<KernelCase> {};

// About 1.3 million cells per kernel, one to four sequences per sweep.
TEST_P(FastFillKernel, DirectionsAndEndStatesEqualTheReference) {
  if (GetParam().needsAvx2() && !processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  RandomCases random(20240611, GetParam().codes);
  FastAligner aligner(kDefaultDirectionBudget, GetParam().kernel);
  useWavefront(aligner, GetParam().wavefrontThreads);
  long cells = 0;
  for (int round = 0; round < 260; ++round) {
    // The expanded fill keeps every row whatever blocks a test asked for.
    FastAlignerProbe::setBlockRows(aligner, round % 2 == 0 ? 0 : 3);
    const Profile P = random.mainProfile(1 + random.below(90));
    const WeightMatrix S = random.matrix();
    PairScoreTable table;
    table.build(P, S);
    const int laneCount = GetParam().oneLane() ? 1 : 1 + random.below(kLanes);
    RandomLanes lanes(random, S, laneCount, GetParam().minLength, 90);
    const auto fast = FastAlignerProbe::fillExpanded(aligner, table, lanes.inputs.data(), laneCount);
    for (int k = 0; k < laneCount; ++k) {
      const Profile Q = profileOfCodes(lanes.codes[k], k);
      expectReferenceFill(lanes.aligners[k], P, Q, S, fast[k], round, k);
      if (::testing::Test::HasFatalFailure()) return;
      cells += static_cast<long>(P.columns.size()) * static_cast<long>(Q.columns.size());
    }
  }
  EXPECT_GT(cells, 500000);
}

// Same bits, or NaN for NaN: the directions, which decide every result, are held to
// the reference above; a NaN's payload decides nothing.
bool sameScore(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameTable(const ScoreTable& fast, const ScoreTable& reference) {
  for (std::size_t i = 0; i < reference.size(); ++i) {
    for (std::size_t j = 0; j < reference[i].size(); ++j) {
      if (!sameScore(fast[i][j], reference[i][j]))
        return ::testing::AssertionFailure() << "cell (" << i << ", " << j << "): " << fast[i][j] << " against "
                                             << reference[i][j];
    }
  }
  return ::testing::AssertionSuccess();
}

// The three score tables themselves, every cell, boundaries included.
TEST_P(FastFillKernel, ScoreTablesEqualTheReference) {
  if (GetParam().needsAvx2() && !processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  RandomCases random(515, GetParam().codes);
  FastAligner aligner(kDefaultDirectionBudget, GetParam().kernel);
  useWavefront(aligner, GetParam().wavefrontThreads);
  // A row per block starts a parallel region per row in the wavefront cases: fewer
  // rounds there keep them quick on a busy machine.
  const int rounds = GetParam().wavefrontThreads > 0 ? 24 : 120;
  long cells = 0;
  for (int round = 0; round < rounds; ++round) {
    const Profile P = random.mainProfile(1 + random.below(70));
    const WeightMatrix S = random.matrix();
    PairScoreTable table;
    table.build(P, S);
    const int laneCount = GetParam().oneLane() ? 1 : 1 + random.below(kLanes);
    RandomLanes lanes(random, S, laneCount, GetParam().minLength, 70);
    const auto fast = FastAlignerProbe::fillScores(aligner, table, lanes.inputs.data(), laneCount);
    for (int k = 0; k < laneCount; ++k) {
      const Profile Q = profileOfCodes(lanes.codes[k], k);
      FillTables reference(P.columns.size() + 1, Q.columns.size() + 1);
      lanes.aligners[k].fillScoreMatrices(P, Q, reference.M, reference.V, reference.H, reference.DM, reference.DV,
                                    reference.DH, S);
      ASSERT_TRUE(sameTable(fast[k].M, reference.M)) << "M, round " << round << " lane " << k;
      ASSERT_TRUE(sameTable(fast[k].V, reference.V)) << "V, round " << round << " lane " << k;
      ASSERT_TRUE(sameTable(fast[k].H, reference.H)) << "H, round " << round << " lane " << k;
      cells += static_cast<long>(P.columns.size()) * static_cast<long>(Q.columns.size());
    }
  }
  EXPECT_GT(cells, 500L * rounds);
}

// Whole and block-by-block tracebacks: texts and insertion answers as alignToProfile.
TEST_P(FastFillKernel, AlignedTextsEqualTheReference) {
  if (GetParam().needsAvx2() && !processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  RandomCases random(77, GetParam().codes);
  FastAligner aligner(kDefaultDirectionBudget, GetParam().kernel);
  useWavefront(aligner, GetParam().wavefrontThreads);
  int insertions = 0, texts = 0;
  for (int round = 0; round < 240; ++round) {
    FastAlignerProbe::setBlockRows(aligner, round % 3 == 0 ? 0 : 1 + random.below(9));
    const Profile P = random.mainProfile(GetParam().minLength + 1 + random.below(60));
    const WeightMatrix S = random.matrix();
    PairScoreTable table;
    table.build(P, S);
    const int laneCount = 1 + random.below(kLanes);
    std::vector<FNW> aligners;
    std::vector<std::vector<std::int32_t>> codes;
    for (int k = 0; k < laneCount; ++k) {
      aligners.push_back(random.aligner(S));
      // Mostly shorter than the profile, so that both answers occur.
      const int least = GetParam().minLength + 1;
      codes.push_back(random.codes(least + random.below(static_cast<int>(P.columns.size()) + 5 - least)));
    }
    std::vector<LaneInput> lanes;
    std::vector<std::string> fastTexts(laneCount, "untouched");
    std::vector<std::string*> textPointers;
    for (int k = 0; k < laneCount; ++k) {
      lanes.push_back({&aligners[k], codes[k].data(), static_cast<int>(codes[k].size())});
      textPointers.push_back(&fastTexts[k]);
    }
    bool needsInsertion[kLanes];
    const std::string& alphabet = alphabetOf(GetParam().codes);
    aligner.alignBatch(table, lanes.data(), laneCount, textPointers.data(), needsInsertion, alphabet);
    for (int k = 0; k < laneCount; ++k) {
      std::string referenceText = "untouched";
      const bool expected = alignToProfile(aligners[k], P, profileOfCodes(codes[k], k), referenceText, alphabet);
      ASSERT_EQ(needsInsertion[k], expected) << "round " << round << " lane " << k;
      ASSERT_EQ(fastTexts[k], referenceText) << "round " << round << " lane " << k;
      (expected ? insertions : texts) += 1;
    }
  }
  EXPECT_GT(insertions, 40);
  EXPECT_GT(texts, 40);
}

// Long sequences against long profiles: the directions and end states of the whole
// fill, and the texts of tracebacks that fill blocks of rows again.
TEST_P(FastFillKernel, LongSequencesEqualTheReference) {
  if (GetParam().needsAvx2() && !processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  RandomCases random(3131, GetParam().codes);
  FastAligner aligner(kDefaultDirectionBudget, GetParam().kernel);
  useWavefront(aligner, GetParam().wavefrontThreads);
  const std::string& alphabet = alphabetOf(GetParam().codes);
  for (int round = 0; round < 2; ++round) {
    const Profile P = random.mainProfile(200 + random.below(200));
    const WeightMatrix S = random.matrix();
    PairScoreTable table;
    table.build(P, S);
    const int laneCount = GetParam().oneLane() ? 1 : 1 + random.below(kLanes);
    RandomLanes lanes(random, S, laneCount, 150, 400);
    FastAlignerProbe::setBlockRows(aligner, 0);
    const auto fast = FastAlignerProbe::fillExpanded(aligner, table, lanes.inputs.data(), laneCount);
    std::vector<std::string> texts(laneCount, "untouched");
    std::vector<std::string*> textPointers;
    for (std::string& text : texts) textPointers.push_back(&text);
    bool needsInsertion[kLanes];
    FastAlignerProbe::setBlockRows(aligner, 7 + random.below(40));
    aligner.alignBatch(table, lanes.inputs.data(), laneCount, textPointers.data(), needsInsertion, alphabet);
    for (int k = 0; k < laneCount; ++k) {
      const Profile Q = profileOfCodes(lanes.codes[k], k);
      expectReferenceFill(lanes.aligners[k], P, Q, S, fast[k], round, k);
      if (::testing::Test::HasFatalFailure()) return;
      std::string referenceText = "untouched";
      ASSERT_EQ(needsInsertion[k], alignToProfile(lanes.aligners[k], P, Q, referenceText, alphabet))
          << "round " << round << " lane " << k;
      ASSERT_EQ(texts[k], referenceText) << "round " << round << " lane " << k;
    }
  }
}

// Every kernel and wavefront over the nucleotide codes and over the protein ones.
INSTANTIATE_TEST_SUITE_P(Kernels, FastFillKernel,
                         ::testing::Values(KernelCase{FillKernel::Scalar, "Scalar", 0},
                                           KernelCase{FillKernel::ScalarLanes, "ScalarLanes", 0},
                                           KernelCase{FillKernel::Avx2Lanes, "Avx2Lanes", 0},
                                           KernelCase{FillKernel::Scalar, "ScalarWavefront", 5},
                                           KernelCase{FillKernel::ScalarLanes, "ScalarLanesWavefront", 3},
                                           KernelCase{FillKernel::Avx2Lanes, "Avx2LanesWavefront", 4},
                                           KernelCase{FillKernel::Avx2Skewed, "Avx2Skewed", 0, kSkewMinLength},
                                           KernelCase{FillKernel::Avx2Skewed, "Avx2SkewedWavefront", 3,
                                                      kSkewMinLength},
                                           KernelCase{FillKernel::Scalar, "ProteinScalar", 0, 0, kProteinCodes},
                                           KernelCase{FillKernel::ScalarLanes, "ProteinScalarLanes", 0, 0,
                                                      kProteinCodes},
                                           KernelCase{FillKernel::Avx2Lanes, "ProteinAvx2Lanes", 0, 0, kProteinCodes},
                                           KernelCase{FillKernel::Scalar, "ProteinScalarWavefront", 5, 0,
                                                      kProteinCodes},
                                           KernelCase{FillKernel::ScalarLanes, "ProteinScalarLanesWavefront", 3, 0,
                                                      kProteinCodes},
                                           KernelCase{FillKernel::Avx2Lanes, "ProteinAvx2LanesWavefront", 4, 0,
                                                      kProteinCodes},
                                           KernelCase{FillKernel::Avx2Skewed, "ProteinAvx2Skewed", 0, kSkewMinLength,
                                                      kProteinCodes},
                                           KernelCase{FillKernel::Avx2Skewed, "ProteinAvx2SkewedWavefront", 3,
                                                      kSkewMinLength, kProteinCodes}),
                         [](const ::testing::TestParamInfo<KernelCase>& kernelCase) { return kernelCase.param.name; });

// The fine-tuning pass's own path for one sequence (a whole traceback recorded
// against the profile's row constants, then folded) grows the profile as the
// reference does, after every sequence, with whole tables and with blocks filled
// again during the traceback; and the answer of whether a fold would change the
// profile, read before it, is what the fold then does.
TEST(FastFineTuning, ProfilesEqualTheReferenceAfterEverySequence) {
  RandomCases nucleotides(4242);
  RandomCases proteins(4243, kProteinCodes);
  // Sequences of kSkewMinLength and more take the skewed kernel where AVX2 is.
  struct Case {
    int blockRows, minLength;
    int codes = kCodes;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{5, 0}, Case{0, kSkewMinLength}, Case{2, kSkewMinLength},
                       Case{0, 0, kProteinCodes}, Case{5, 0, kProteinCodes}, Case{0, kSkewMinLength, kProteinCodes},
                       Case{2, kSkewMinLength, kProteinCodes}}) {
    RandomCases& random = c.codes == kCodes ? nucleotides : proteins;
    const int blockRows = c.blockRows;
    FastAligner aligner;
    FastAlignerProbe::setBlockRows(aligner, blockRows);
    // The long sequences' second case shares each skewed sweep among threads.
    useWavefront(aligner, blockRows == 1 || (c.minLength > 0 && blockRows == 0) ? 0 : 3);
    for (int round = 0; round < 12; ++round) {
      Profile reference = random.mainProfile(c.minLength + 1 + random.below(40));
      Profile fast = reference;
      const WeightMatrix S = random.matrix();
      for (int k = 0; k < kSupporters; ++k) {
        const FNW sequenceAligner = random.aligner(S);
        const std::vector<std::int32_t> codes = random.codes(c.minLength + 1 + random.below(50));
        const Profile Q = profileOfCodes(codes, k);
        fineTuneProfile(sequenceAligner, reference, Q, k);
        PairScoreTable table;
        table.build(fast, S);
        const LaneInput lane{&sequenceAligner, codes.data(), static_cast<int>(codes.size())};
        TracedPath path;
        TracedPath* paths[1] = {&path};
        aligner.recordPaths(table, &lane, 1, paths);
        const bool wouldChange = foldWouldChange(fast, path, codes.data(), k);
        const Profile before = fast;
        EXPECT_EQ(foldTracedPath(fast, path, codes.data(), k), wouldChange);
        EXPECT_EQ(!test::sameProfile(fast, before), wouldChange);
        ASSERT_TRUE(test::sameProfile(fast, reference))
            << c.codes << " codes, blocks of " << blockRows << ", round " << round << ", k " << k;
      }
    }
  }
}

// Passes folding several sequences per sweep, as a fine-tuning round does: up to
// four lanes, each with its own penalties, recorded against the profile as it
// stands, folded in order while the folds before left the profile unchanged (a
// sweep made stale by a change is recorded again). Two passes give the
// reference's profile; the second, which changes little, folds many sweeps made
// ahead of their turn.
TEST(FastFineTuning, BatchedPassesEqualTheReference) {
  for (const int codeCount : {kCodes, kProteinCodes}) {
    const std::string& alphabet = alphabetOf(codeCount);
    RandomCases random(codeCount == kCodes ? 99 : 98, codeCount);
    int sweptAhead = 0;
    for (int round = 0; round < 10; ++round) {
      // Rows of an alignment of related sequences, and those sequences: most of
      // their residues already support the columns they stand in.
      const std::vector<std::int32_t> ancestor = random.codes(10 + random.below(30));
      std::vector<std::string> rows;
      std::vector<std::vector<std::int32_t>> codes;
      for (int k = 0; k < kSupporters; ++k) {
        std::string row;
        std::vector<std::int32_t> residues;
        for (std::int32_t code : ancestor) {
          const int event = random.below(12);
          const std::int32_t shown = event == 1 ? random.below(codeCount) : code;
          if (event == 0) {
            row += '-';
          } else {
            row += alphabet[static_cast<std::size_t>(shown)];
            residues.push_back(shown);
          }
        }
        if (residues.empty()) residues.push_back(ancestor[0]);
        rows.push_back(row);
        codes.push_back(residues);
      }
      Profile reference = test::profileFromRows(rows, alphabet);
      Profile fast = reference;
      WeightMatrix S = test::simpleMatrix(3, -1, static_cast<std::size_t>(codeCount));
      std::vector<FNW> aligners;
      std::vector<Profile> Qs;
      for (int k = 0; k < kSupporters; ++k) {
        aligners.push_back(random.aligner(S));
        Qs.push_back(profileOfCodes(codes[k], k));
      }
      FastAligner aligner;
      FastAlignerProbe::setBlockRows(aligner, round % 2 == 0 ? 0 : 3);
      useWavefront(aligner, round % 3 == 0 ? 0 : 2 + round % 4);
      for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kSupporters; ++k) fineTuneProfile(aligners[k], reference, Qs[k], k);
        for (int a = 0; a < kSupporters;) {
          const int count = std::min(kLanes, kSupporters - a);
          PairScoreTable table;
          table.build(fast, S);
          LaneInput lanes[kLanes];
          TracedPath paths[kLanes];
          TracedPath* pathPointers[kLanes];
          for (int k = 0; k < count; ++k) {
            lanes[k] = {&aligners[a + k], codes[a + k].data(), static_cast<int>(codes[a + k].size())};
            pathPointers[k] = &paths[k];
          }
          aligner.recordPaths(table, lanes, count, pathPointers);
          int done = 0;
          while (done < count) {
            const int k = a + done;
            ++done;
            if (foldTracedPath(fast, paths[done - 1], codes[k].data(), k)) break;
          }
          sweptAhead += done - 1;
          a += done;
        }
        ASSERT_TRUE(test::sameProfile(fast, reference)) << codeCount << " codes, round " << round << ", pass " << pass;
      }
    }
    EXPECT_GT(sweptAhead, 10) << codeCount << " codes";
  }
}

// The one kernel choice: several sequences share the lanes, a lone one long enough
// is skewed over them where AVX2 is (and shared out only where threads may share
// it), and a kernel a test asks for gives way where it cannot run.
TEST(FastFill, KernelChoiceFollowsLanesLengthAndProcessor) {
  struct Case {
    FillKernel wanted;
    int lanes, rows, longest;
    bool avx2;
    int threads;
    FillKernel kernel;
    int groups;
  };
  constexpr FillKernel Auto = FillKernel::Auto, Scalar = FillKernel::Scalar, ScalarLanes = FillKernel::ScalarLanes,
                       Lanes = FillKernel::Avx2Lanes, Skewed = FillKernel::Avx2Skewed;
  const Case cases[] = {
      {Auto, 4, 100, 100, true, 1, Lanes, 1},
      {Auto, 2, 100, 100, false, 1, ScalarLanes, 1},
      {Auto, 1, 100, kSkewMinLength, true, 1, Skewed, 1},
      {Auto, 1, 100, kSkewMinLength - 1, true, 1, Scalar, 1},
      {Auto, 1, 100, 100, false, 1, Scalar, 1},
      {Auto, 1, 0, 100, true, 1, Scalar, 1},
      {Auto, 1, 3000, 3000, true, 4, Skewed, 4},
      {Auto, 1, 3000, 3000, true, 1, Skewed, 1},
      {Scalar, 3, 100, 100, true, 1, Lanes, 1},
      {Skewed, 1, 100, 10, true, 1, Scalar, 1},
      {Skewed, 2, 100, 100, false, 1, ScalarLanes, 1},
      {Lanes, 4, 100, 100, false, 1, ScalarLanes, 1},
      {ScalarLanes, 1, 100, 100, true, 1, ScalarLanes, 1},
  };
  for (const Case& c : cases) {
    const KernelChoice choice =
        chooseKernel(c.wanted, c.lanes, c.rows, c.longest, c.avx2, SweepSharing{c.threads, 1 << 20, false});
    EXPECT_EQ(choice.kernel, c.kernel) << c.lanes << " lanes, " << c.rows << " x " << c.longest;
    EXPECT_EQ(choice.skewGroups, c.groups) << c.lanes << " lanes, " << c.rows << " x " << c.longest;
  }
}

// After a fold the table moves the rows of the columns left alone and builds the
// changed and inserted ones (at the front, inside, at the end, an empty column's
// NaN row among them): bit for bit the table built afresh, for a matrix of the
// nucleotide codes and for one of the protein codes. The support index answers as
// the supporter maps do through the same edits.
TEST(FastFineTuning, RowConstantsAndSupportAfterAFoldEqualAFreshRead) {
  for (const std::size_t matrixSize : {std::size_t{kCodes}, std::size_t{kProteinCodes}}) {
    const WeightMatrix S = test::simpleMatrix(7, -3, matrixSize);
    Profile P = test::profileFromRows({"AC-GTA-C", "AC-GTTGC", "TCAG-A-C"});
    P.columns.push_back(Column{});  // a column of gaps
    PairScoreTable table;
    table.build(P, S);
    SupportIndex index;
    ASSERT_TRUE(index.build(P, 4, std::size_t{1} << 20));
    const int sequence = 3;
    // Sequence 3 folds into columns 1 and 4 and is inserted before 0, 4 and the end.
    const std::vector<int> changed = {1, 4};
    const std::vector<int> inserted = {0, 4, static_cast<int>(P.columns.size())};
    for (const int i : changed) {
      EXPECT_TRUE(foldResidue(P, i, 2, sequence));
      index.add(sequence, i, 2);
    }
    PendingColumns pending;
    for (const int at : inserted) pending[at] = residueColumn(at % 4, sequence);
    insertPendingColumns(P, pending);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) index.insertColumn(it->first, sequence, it->first % 4);
    table.update(P, S, changed, inserted);
    PairScoreTable fresh;
    fresh.build(P, S);
    ASSERT_EQ(table.rows(), fresh.rows());
    EXPECT_EQ(table.pairsFinite(), fresh.pairsFinite());
    EXPECT_EQ(table.largestMagnitude(), fresh.largestMagnitude());
    for (int i = 0; i < fresh.rows(); ++i) {
      EXPECT_EQ(table.finiteRow(i), fresh.finiteRow(i)) << "row " << i;
      ASSERT_EQ(table.rowDoubles(), fresh.rowDoubles());
      EXPECT_EQ(std::memcmp(table.row(i), fresh.row(i), sizeof(double) * static_cast<std::size_t>(fresh.rowDoubles())),
                0)
          << matrixSize << " codes, row " << i;
      for (int k = 0; k < 4; ++k)
        for (int code = 0; code < kCodes; ++code) {
          const Site* site = P.columns[static_cast<std::size_t>(i)].findSite(code);
          EXPECT_EQ(index.supports(k, i, code), site != nullptr && site->supporters.count(k) != 0)
              << "sequence " << k << ", column " << i << ", code " << code;
        }
    }
  }
}

TEST(FastFill, SequenceCodesOnlyFromOneSiteOfWeightOne) {
  std::vector<std::int32_t> codes;
  EXPECT_TRUE(sequenceCodesOf(test::sequenceProfile("AC*G", 3), codes));
  EXPECT_EQ(codes, (std::vector<std::int32_t>{0, 1, 4, 2}));
  EXPECT_FALSE(sequenceCodesOf(test::profileFromRows({"AC", "GC"}), codes));
  EXPECT_FALSE(sequenceCodesOf(test::profileFromRows({"AC", "AC"}), codes));
}

// A real four-lane sweep holds what its plan says and no more than its side buffers
// besides: the whole directions under a large budget; under a small one, blocks with
// checkpoints in less than the whole directions take, and the same texts.
TEST(FastFill, SweepHoldsWhatItsPlanSays) {
  RandomCases random(99);
  const int rows = 600, length = 500;
  const Profile P = random.mainProfile(rows);
  const WeightMatrix S = test::simpleMatrix(4, -2);
  PairScoreTable table;
  table.build(P, S);
  std::vector<FNW> aligners;
  std::vector<std::vector<std::int32_t>> codes;
  std::vector<LaneInput> lanes;
  for (int k = 0; k < kLanes; ++k) {
    aligners.emplace_back(GapPenalties{-10, -2, -10, -2, -3, -1}, S, S);
    codes.push_back(random.codes(length));
  }
  for (int k = 0; k < kLanes; ++k) lanes.push_back({&aligners[k], codes[k].data(), length});
  const std::uint64_t sideBytes = std::uint64_t{length} * kLanes * sizeof(std::int32_t) +
                                  std::uint64_t{length} * kLookupInts * sizeof(std::int32_t);
  const std::uint64_t cells = std::uint64_t{rows} * length * kLanes;
  const std::uint64_t cellBytes = cells / 2;  // two cells to a byte
  std::vector<std::string> firstTexts;
  std::vector<bool> firstAnswers;
  for (std::size_t budget : {kDefaultDirectionBudget, std::size_t{64} << 10}) {
    FastAligner aligner(budget);
    std::vector<std::string> texts(kLanes);
    std::vector<std::string*> textPointers;
    for (std::string& text : texts) textPointers.push_back(&text);
    bool needsInsertion[kLanes];
    aligner.alignBatch(table, lanes.data(), kLanes, textPointers.data(), needsInsertion, dnaAlphabet);
    const FillPlan plan = planFill(rows, length, kLanes, budget);
    EXPECT_GE(aligner.bytesHeld(), plan.totalBytes()) << budget;
    EXPECT_LE(aligner.bytesHeld(), plan.totalBytes() + sideBytes) << budget;
    if (budget == kDefaultDirectionBudget) {
      EXPECT_EQ(plan.directionBytes, cellBytes);
      firstTexts = texts;
      firstAnswers.assign(needsInsertion, needsInsertion + kLanes);
    } else {
      EXPECT_GT(plan.blocks, 1);
      EXPECT_LT(aligner.bytesHeld(), cellBytes);
      EXPECT_EQ(texts, firstTexts);
      EXPECT_EQ(std::vector<bool>(needsInsertion, needsInsertion + kLanes), firstAnswers);
    }
  }
}

// The layout the memory check counts by is what a sweep reserves: four lanes, and
// a lone sequence skewed over the lanes in three groups that hand rows over.
TEST(FastFill, SweepHoldsWhatItsLayoutCounts) {
  RandomCases random(17);
  const int rows = 300, length = 400;
  const Profile P = random.mainProfile(rows);
  const WeightMatrix S = test::simpleMatrix(4, -2);
  PairScoreTable table;
  table.build(P, S);
  const FNW aligner(GapPenalties{-10, -2, -10, -2, -3, -1}, S, S);
  std::vector<std::vector<std::int32_t>> codes;
  std::vector<LaneInput> lanes;
  for (int k = 0; k < kLanes; ++k) codes.push_back(random.codes(length));
  for (int k = 0; k < kLanes; ++k) lanes.push_back({&aligner, codes[k].data(), length});
  std::vector<std::string> texts(kLanes);
  std::vector<std::string*> textPointers;
  for (std::string& text : texts) textPointers.push_back(&text);
  bool needsInsertion[kLanes];

  FastAligner four;
  four.alignBatch(table, lanes.data(), kLanes, textPointers.data(), needsInsertion, dnaAlphabet);
  const FillKernel lanesKernel = processorHasAvx2() ? FillKernel::Avx2Lanes : FillKernel::ScalarLanes;
  const std::uint64_t fourBytes = SweepLayout::of(rows, length, lanesKernel, 1, kDefaultDirectionBudget).bytes();
  EXPECT_EQ(four.bytesHeld(), fourBytes);

  if (!processorHasAvx2()) GTEST_SKIP() << "the skewed kernel needs AVX2";
  FastAligner lone;
  lone.setWavefront(3, 0, 2, true);
  lone.alignBatch(table, lanes.data(), 1, textPointers.data(), needsInsertion, dnaAlphabet);
  const int groups = skewGroupsOf(rows, length, 3, 0, true);
  EXPECT_EQ(groups, 3);
  const SweepLayout skewed = SweepLayout::of(rows, length, FillKernel::Avx2Skewed, groups, kDefaultDirectionBudget);
  EXPECT_EQ(lone.bytesHeld(), skewed.bytes());
}

// Sizes past four gigabytes are counted in full even where size_t has 32 bits.
TEST(FastFill, PlansBeyondFourGigabytesDoNotWrap) {
  const int most = std::numeric_limits<int>::max();
  const FillPlan plan = planFill(most, most, kLanes, kDefaultDirectionBudget);
  ASSERT_GT(plan.blocks, 1);
  // Two cells to a byte: the odd last entry of a lane takes a byte of its own.
  EXPECT_EQ(plan.directionBytes, std::uint64_t{1073741824} * kLanes * static_cast<std::uint64_t>(plan.blockRows));
  EXPECT_EQ(plan.rowBytes, std::uint64_t{3} * sizeof(double) * 2147483648u * kLanes *
                               static_cast<std::uint64_t>(plan.blocks));
  EXPECT_GT(plan.totalBytes(), std::uint64_t{1} << 40);
}

}  // namespace
}  // namespace pelorine
