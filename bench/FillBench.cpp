// Cells per second of the reference fill (six tables allocated per alignment, as
// alignToProfile does) and of the fast engine's kernels, fill and traceback
// included, on a main profile of many sequences and nucleotide sequences; the
// kernels and the reference also with protein sequences and a 24-code matrix.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <omp.h>
#include <sys/resource.h>

#include "align/Blosum62.hpp"
#include "align/driver/AlignmentDriver.hpp"
#include "align/FNW.hpp"
#include "align/fast/FastAligner.hpp"
#include "align/reference/ReferenceAlignment.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

struct Inputs {
  Profile mainProfile;
  std::vector<std::vector<std::int32_t>> codes;
  std::vector<Profile> sequenceProfiles;
  WeightMatrix S;
  FNW aligner{GapPenalties{-20, -2, -20, -2, -15, -1}, {}, {}};
};

// Nucleotides: the residues A, C, G, T of "ACGT*", a 5 x 5 matrix of match and
// mismatch. Proteins: the 20 amino acids of the protein alphabet's 24 codes, and
// BLOSUM62 over all 24 scaled and shifted as a built-in matrix is (entries rounded),
// with penalties of its scale.
enum class Residues { Nucleotide, Protein };

const std::string kAlphabet = "ACGT*";
const std::string& alphabetOf(Residues residues) { return residues == Residues::Protein ? proteinAlphabet : kAlphabet; }

// Columns of 200 sequences mostly agreeing, with a few other residues and gaps.
Inputs makeInputs(int length, Residues residues = Residues::Nucleotide) {
  std::mt19937 random(12345);
  Inputs in;
  const bool protein = residues == Residues::Protein;
  const unsigned letters = protein ? 20 : 4;
  if (protein) {
    in.S = WeightMatrix(kBlosum62Codes, std::vector<double>(kBlosum62Codes));
    for (int a = 0; a < kBlosum62Codes; ++a)
      for (int b = 0; b < kBlosum62Codes; ++b) in.S[a][b] = (50.0 * blosum62(a, b) + 375.0) * 1.05;
    in.aligner = FNW(GapPenalties{-1000, -100, -1000, -100, -750, -50}, in.S, in.S);
  } else {
    in.S = WeightMatrix(5, std::vector<double>(5, -4.0));
    for (int c = 0; c < 5; ++c) in.S[c][c] = 9.0;
    in.aligner = FNW(GapPenalties{-20, -2, -20, -2, -15, -1}, in.S, in.S);
  }
  for (int p = 0; p < length; ++p) {
    Column column;
    const int consensus = static_cast<int>(random() % letters);
    for (int row = 0; row < 200; ++row) {
      const unsigned roll = random() % 100;
      if (roll < 3) continue;
      const int code = roll < 90 ? consensus : static_cast<int>(random() % letters);
      Site& site = column.siteFor(code);
      site.weight += 1;
      site.supporters[row] = 1;
    }
    in.mainProfile.columns.push_back(column);
  }
  for (int k = 0; k < kLanes; ++k) {
    std::vector<std::int32_t> codes(length);
    Profile Q;
    for (auto& code : codes) {
      code = static_cast<std::int32_t>(random() % letters);
      Column column;
      Site& site = column.siteFor(code);
      site.weight = 1;
      site.supporters[k] = 1;
      Q.columns.push_back(column);
    }
    in.codes.push_back(codes);
    in.sequenceProfiles.push_back(Q);
  }
  return in;
}

void setCells(benchmark::State& state, double cellsPerIteration) {
  state.counters["cells/s"] =
      benchmark::Counter(cellsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void referenceFill(benchmark::State& state, Residues residues) {
  const int length = static_cast<int>(state.range(0));
  const Inputs in = makeInputs(length, residues);
  std::string text;
  for (auto _ : state) {
    const bool insertion =
        alignToProfile(in.aligner, in.mainProfile, in.sequenceProfiles[0], text, alphabetOf(residues));
    benchmark::DoNotOptimize(insertion);
  }
  setCells(state, static_cast<double>(length) * length);
}
void ReferenceFill(benchmark::State& state) { referenceFill(state, Residues::Nucleotide); }
void ReferenceFillProtein(benchmark::State& state) { referenceFill(state, Residues::Protein); }

// Times alignBatch of the first `lanes` sequences of inputs of `length` positions
// against their main profile, fill and traceback.
void timeBatches(benchmark::State& state, FastAligner& aligner, int length, int lanes,
                 Residues residues = Residues::Nucleotide) {
  const Inputs in = makeInputs(length, residues);
  PairScoreTable table;
  table.build(in.mainProfile, in.S);
  LaneInput input[kLanes];
  std::string texts[kLanes];
  std::string* pointers[kLanes];
  bool insertion[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    input[k] = LaneInput{&in.aligner, in.codes[k].data(), length};
    pointers[k] = &texts[k];
  }
  for (auto _ : state) {
    aligner.alignBatch(table, input, lanes, pointers, insertion, alphabetOf(residues));
    benchmark::DoNotOptimize(insertion[0]);
  }
  setCells(state, static_cast<double>(length) * length * lanes);
}

// One sequence of `length` positions against a main profile of `columns` columns:
// the first of the inputs' sequences, cut or lengthened.
struct LoneSequence {
  LoneSequence(int columns, int length) : in(makeInputs(columns)) {
    in.codes[0].resize(static_cast<std::size_t>(length), 1);
    table.build(in.mainProfile, in.S);
    input = LaneInput{&in.aligner, in.codes[0].data(), length};
  }
  // Times alignBatch of the sequence, fill and traceback.
  void time(benchmark::State& state, FastAligner& aligner) {
    std::string text;
    std::string* pointer = &text;
    bool insertion = false;
    for (auto _ : state) {
      aligner.alignBatch(table, &input, 1, &pointer, &insertion, kAlphabet);
      benchmark::DoNotOptimize(insertion);
    }
    setCells(state, static_cast<double>(table.rows()) * input.length);
  }
  Inputs in;
  PairScoreTable table;
  LaneInput input{};
};

void timeLoneSequence(benchmark::State& state, FastAligner& aligner, int columns, int length) {
  LoneSequence(columns, length).time(state, aligner);
}

bool skipWithoutAvx2(benchmark::State& state, FillKernel kernel) {
  if ((kernel != FillKernel::Avx2Lanes && kernel != FillKernel::Avx2Skewed) || processorHasAvx2()) return false;
  state.SkipWithError("no AVX2 on this processor");
  return true;
}

void fastKernel(benchmark::State& state, FillKernel kernel, int lanes, Residues residues = Residues::Nucleotide) {
  if (skipWithoutAvx2(state, kernel)) return;
  FastAligner aligner(kDefaultDirectionBudget, kernel);
  aligner.setWavefront(1, FastAligner::kWavefrontMinCells);  // one core
  timeBatches(state, aligner, static_cast<int>(state.range(0)), lanes, residues);
}

void FastScalar(benchmark::State& state) { fastKernel(state, FillKernel::Scalar, 1); }
void FastScalarProtein(benchmark::State& state) { fastKernel(state, FillKernel::Scalar, 1, Residues::Protein); }

// One sequence (and one sweep of four) filled by T threads in the wavefront over
// column chunks, as fine-tuning does outside the parallel region (real time).
void wavefront(benchmark::State& state, FillKernel kernel, int lanes) {
  if (skipWithoutAvx2(state, kernel)) return;
  FastAligner aligner(kDefaultDirectionBudget, kernel);
  aligner.setWavefront(static_cast<int>(state.range(0)), FastAligner::kWavefrontMinCells,
                       state.range(1) > 0 ? static_cast<int>(state.range(1)) : FastAligner::kWavefrontGroupRows);
  timeBatches(state, aligner, 1500, lanes);
}
void WavefrontScalar(benchmark::State& state) { wavefront(state, FillKernel::Scalar, 1); }
void WavefrontAvx2Lanes(benchmark::State& state) { wavefront(state, FillKernel::Avx2Lanes, kLanes); }
void WavefrontAvx2Skewed(benchmark::State& state) { wavefront(state, FillKernel::Avx2Skewed, 1); }

// One sequence of L positions against a profile of 2000 columns, its skewed sweep
// shared by exactly T groups of four lanes whatever their width (real time): where
// more threads on one fine-tuning sweep stop paying.
void SharedLoneSweep(benchmark::State& state) {
  if (skipWithoutAvx2(state, FillKernel::Avx2Skewed)) return;
  const int threads = static_cast<int>(state.range(0));
  const int length = static_cast<int>(state.range(1));
  FastAligner aligner(kDefaultDirectionBudget, FillKernel::Avx2Skewed);
  const int groupRows = state.range(2) > 0 ? static_cast<int>(state.range(2)) : FastAligner::kWavefrontGroupRows;
  aligner.setWavefront(threads, 0, groupRows, true);
  timeLoneSequence(state, aligner, 2000, length);
}

// A 30 kb sequence against a profile of 33 000 columns (a viral genome), T threads;
// peak resident memory of the process, so run it alone (--benchmark_filter).
void LongAlignment(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  FastAligner aligner;
  aligner.setWavefront(threads, FastAligner::kWavefrontMinCells);
  timeLoneSequence(state, aligner, 33000, 30000);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["engine MB"] = static_cast<double>(aligner.bytesHeld()) / (1024.0 * 1024.0);
}
// One sequence of L positions against a profile of 1.3 L columns (a fine-tuning
// sweep of a long sequence) on T threads as the engine shares it (real time);
// `cpu/real` is the processor time of the whole process per second of the timed
// loop, so that waiting that burns a core shows.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void LoneSweep(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int length = static_cast<int>(state.range(1));
  FastAligner aligner;
  aligner.setWavefront(threads, FastAligner::kWavefrontMinCells);
  LoneSequence lone(length + length * 3 / 10, length);
  const double cpuBefore = processorSeconds();
  const auto start = std::chrono::steady_clock::now();
  lone.time(state, aligner);
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["cpu/real"] = (processorSeconds() - cpuBefore) / real;
  state.counters["engine MB"] = static_cast<double>(aligner.bytesHeld()) / (1024.0 * 1024.0);
}
void FastScalarLanes(benchmark::State& state) { fastKernel(state, FillKernel::ScalarLanes, kLanes); }
void FastAvx2Lanes(benchmark::State& state) { fastKernel(state, FillKernel::Avx2Lanes, kLanes); }
// One sequence in the four lanes by column chunks.
void FastAvx2Skewed(benchmark::State& state) { fastKernel(state, FillKernel::Avx2Skewed, 1); }
void FastScalarLanesProtein(benchmark::State& state) {
  fastKernel(state, FillKernel::ScalarLanes, kLanes, Residues::Protein);
}
void FastAvx2LanesProtein(benchmark::State& state) {
  fastKernel(state, FillKernel::Avx2Lanes, kLanes, Residues::Protein);
}
void FastAvx2SkewedProtein(benchmark::State& state) { fastKernel(state, FillKernel::Avx2Skewed, 1, Residues::Protein); }

// The row constants of one pass (or of one fine-tuning step).
void PairScoreTableBuild(benchmark::State& state) {
  const Inputs in = makeInputs(static_cast<int>(state.range(0)));
  PairScoreTable table;
  for (auto _ : state) {
    table.build(in.mainProfile, in.S, omp_get_max_threads());
    benchmark::DoNotOptimize(table.row(0));
  }
}

// One whole alignment pass of the driver: 1000 sequences of 1500 nt against their
// profile, on the given number of threads; the pass needs no insertion, so
// fine-tuning does not take part. The fill's cost does not depend on the residues.
void AlignmentPass(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  constexpr int kSequences = 1000, kLength = 1500;
  std::mt19937 random(777);
  std::string ancestor;
  for (int p = 0; p < kLength; ++p) ancestor += "ACGT"[random() % 4];
  std::vector<FSequence> sequences;
  std::vector<Profile> sequenceProfiles;
  Profile mainProfile;
  mainProfile.columns.resize(kLength);
  for (int k = 0; k < kSequences; ++k) {
    // Every sequence the same: with this scoring any residue a column holds few of
    // is cheaper against a gap, and the pass would stop for an insertion.
    const std::string& residues = ancestor;
    sequences.emplace_back("seq" + std::to_string(k + 1), residues, kAlphabet);
    Profile Q;
    for (int p = 0; p < kLength; ++p) {
      const int code = sequences.back().residueCodes[p];
      Site& site = mainProfile.columns[p].siteFor(code);
      site.weight += 1;
      site.supporters[k] = 1;
      Column column;
      Site& own = column.siteFor(code);
      own.weight = 1;
      own.supporters[k] = 1;
      Q.columns.push_back(column);
    }
    sequenceProfiles.push_back(Q);
  }
  WeightMatrix S(5, std::vector<double>(5, -4.0));
  for (int c = 0; c < 5; ++c) S[c][c] = 9.0;
  const std::vector<FNW> aligners(kSequences, FNW(GapPenalties{-200, -20, -150, -10, -200, -20}, S, S));
  omp_set_num_threads(threads);
  for (auto _ : state) {
    int stepNumber = 1;
    alignSequencesToProfile(AlignmentTask{sequences, aligners, kAlphabet, false}, mainProfile, sequenceProfiles,
                            stepNumber);
    if (stepNumber != 2) {
      state.SkipWithError("the pass needed an insertion");
      break;
    }
  }
  setCells(state, static_cast<double>(kSequences) * kLength * kLength);
}

BENCHMARK(ReferenceFill)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastScalar)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastScalarLanes)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastAvx2Lanes)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastAvx2Skewed)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceFillProtein)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastScalarProtein)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastScalarLanesProtein)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastAvx2LanesProtein)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(FastAvx2SkewedProtein)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
// Arguments: threads, rows handed over at a time (0: the engine's figure).
BENCHMARK(WavefrontScalar)->ArgsProduct({{1, 4, 15}, {0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WavefrontAvx2Lanes)->ArgsProduct({{1, 4, 8, 15}, {0, 32}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WavefrontAvx2Skewed)->ArgsProduct({{1, 2, 3, 4, 8, 15}, {0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SharedLoneSweep)
    ->ArgsProduct({{1, 2, 3, 4, 6, 8, 10, 12, 15}, {500, 1000, 1500, 3000}, {0, 8, 16, 32, 128}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LoneSweep)
    ->ArgsProduct({{1, 4, 8, 15}, {3000, 10000, 30000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LongAlignment)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PairScoreTableBuild)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(AlignmentPass)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace pelorine

BENCHMARK_MAIN();
