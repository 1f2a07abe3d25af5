#include "identity/IdentityCounts.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "align/fast/WorkerTeam.hpp"
#include "identity/PairwiseIdentity.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

// The AVX2 kernel reads whole 32-byte chunks of a row; the words kernel 8 bytes.
constexpr std::size_t kChunk = 32;

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kGaps = kLowBits * static_cast<unsigned char>(kGap);

std::uint64_t loadWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The top bit of every byte of v that is zero, and no other bit (no carry crosses a
// byte: each sum is at most 0x7F + 0x7F).
std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLowSeven) + kLowSeven) | v | kLowSeven); }

int topBitCount(std::uint64_t bits) { return static_cast<int>(((bits >> 7) * kLowBits) >> 56); }

// The top bits of the first `bytes` bytes of a word in memory order, whatever the
// byte order of the machine.
std::uint64_t leadingBytesMask(std::size_t bytes) {
  unsigned char pattern[8] = {};
  std::memset(pattern, 0x80, bytes);
  return loadWord(pattern);
}

// The pairs (a, b) with a before `a`, in pair order.
std::int64_t pairsBefore(std::int64_t a, std::int64_t n) { return a * (n - 1) - a * (a - 1) / 2; }

struct PairTerms {
  double shorter;
  double mean;
  double column;
};

// The per-pair percentages, each as the readable measure computes it.
double shorterTerm(std::int32_t identical, std::int32_t shorter) {
  return static_cast<double>(identical) / static_cast<double>(shorter) * 100;
}
double meanTerm(std::int32_t identical, std::int32_t lengthSum) {
  // Single precision on purpose: the mean length is rounded to a float first.
  const double mean = static_cast<double>(static_cast<float>(lengthSum) * 0.5f);
  return static_cast<double>(identical) / mean * 100;
}
double columnTerm(std::int32_t same, std::int32_t length) {
  return static_cast<double>(same) / static_cast<double>(length) * 100;
}

// Short rows give few distinct percentages, which are cheaper looked up than
// divided out for each of many pairs: every value of the two residue terms, by
// (shorter length or length sum, identical residues).
struct TermTables {
  std::size_t width = 0;  // the longest row's residues + 1; 0: no tables
  std::vector<double> shorter;
  std::vector<double> mean;

  TermTables(std::int32_t mostResidues, std::int64_t pairs) {
    const auto w = static_cast<std::int64_t>(mostResidues) + 1;
    if (3 * w * w > pairs / 4) return;
    width = static_cast<std::size_t>(w);
    shorter.resize(width * width);
    mean.resize(2 * width * width);

    for (std::int32_t identical = 0; identical < w; ++identical) {
      for (std::int32_t length = 0; length < w; ++length) {
        shorter[static_cast<std::size_t>(length) * width + static_cast<std::size_t>(identical)] =
            shorterTerm(identical, length);
      }
      for (std::int32_t sum = 0; sum < 2 * w; ++sum) {
        mean[static_cast<std::size_t>(sum) * width + static_cast<std::size_t>(identical)] = meanTerm(identical, sum);
      }
    }
  }
};

}  // namespace

PackedRows::PackedRows(const std::vector<std::string>& rows) {
  std::size_t longest = 0;
  for (const std::string& row : rows) longest = std::max(longest, row.size());
  stride = std::max<std::size_t>(kChunk, (longest + kChunk - 1) / kChunk * kChunk);
  bytes.assign(rows.size() * stride, static_cast<unsigned char>(kGap));
  lengths.reserve(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::memcpy(bytes.data() + k * stride, rows[k].data(), rows[k].size());
    lengths.push_back(static_cast<std::int32_t>(rows[k].size()));
  }
}

void countAgainstLaterRowsWords(const PackedRows& rows, std::size_t a, PairCounts* out) {
  const std::size_t n = rows.lengths.size();
  const std::size_t length = static_cast<std::size_t>(rows.lengths[a]);
  const std::size_t words = length / 8;
  const std::size_t tail = length % 8;
  const std::uint64_t tailMask = leadingBytesMask(tail);
  const unsigned char* ra = rows.row(a);
  for (std::size_t b = a + 1; b < n; ++b) {
    const unsigned char* rb = rows.row(b);
    int identical = 0;
    int same = 0;
    for (std::size_t w = 0; w < words + (tail > 0 ? 1 : 0); ++w) {
      const std::uint64_t x = loadWord(ra + 8 * w);
      std::uint64_t equal = zeroBytes(x ^ loadWord(rb + 8 * w));
      if (w == words) equal &= tailMask;
      same += topBitCount(equal);
      identical += topBitCount(equal & ~zeroBytes(x ^ kGaps));
    }
    out[b - a - 1] = PairCounts{identical, same};
  }
}

double fastMeanPairwiseIdentity(const std::vector<std::string>& rows, int threads, const IdentitySharing& sharing) {
  const std::size_t n = rows.size();
  if (n < 2) return meanPairwiseIdentity(rows);
  IdentityKernel kernel = sharing.kernel;
  if (kernel == IdentityKernel::Auto) kernel = processorRunsAvx2Counts() ? IdentityKernel::Avx2 : IdentityKernel::Words;
  if (!processorRunsAvx2Counts()) kernel = IdentityKernel::Words;
  const auto count = kernel == IdentityKernel::Avx2 ? countAgainstLaterRowsAvx2 : countAgainstLaterRowsWords;

  const PackedRows packed(rows);
  std::vector<std::int32_t> residues(n);
  for (std::size_t k = 0; k < n; ++k) {
    residues[k] = static_cast<std::int32_t>(rows[k].size() -
                                            static_cast<std::size_t>(std::count(rows[k].begin(), rows[k].end(), kGap)));
  }

  const auto N = static_cast<std::int64_t>(n);
  const std::int64_t allPairs = pairsBefore(N - 1, N);
  const std::int64_t work = allPairs * static_cast<std::int64_t>(packed.stride);
  // Member 0 adds up every pair, which costs about what comparing two 32-byte
  // chunks does: more members than keep it busy would only wait for it.
  const std::int64_t busy = std::max<std::int64_t>(1, static_cast<std::int64_t>(packed.stride / 64));
  const std::int64_t worth = work / std::max<std::int64_t>(1, sharing.bytesPerMember);
  const int members = static_cast<int>(std::max<std::int64_t>(
      1, std::min({static_cast<std::int64_t>(threads), worth, 1 + busy * sharing.membersPerChunkPair})));

  // Row a's terms go to the ring at pairsBefore(a), modulo its size, once the rows
  // before have been added up far enough to free the places. Member 0 adds up the
  // rows in order as they are ready and counts rows while the next is not, so a
  // member that falls behind holds up only the sums, never the others' counting.
  // The row being added next always fits: its own pairs are fewer than the ring.
  const std::int64_t ringSize = std::max(std::min(sharing.ringPairs, allPairs), N - 1);
  const TermTables tables(*std::max_element(residues.begin(), residues.end()), allPairs);
  // With the tables, the ring carries each pair's counts, a third of its terms'
  // bytes, and member 0 looks the terms up as it adds them.
  const bool countsInRing = tables.width > 0;
  std::vector<PairTerms> ring(countsInRing ? 0 : static_cast<std::size_t>(ringSize));
  std::vector<PairCounts> countRing(countsInRing ? static_cast<std::size_t>(ringSize) : 0);
  const std::size_t ringLength = static_cast<std::size_t>(ringSize);
  std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[n]);
  for (std::size_t a = 0; a < n; ++a) ready[a].store(false, std::memory_order_relaxed);
  std::atomic<std::int64_t> pairsAdded{0};
  std::atomic<std::size_t> nextRow{0};
  const std::size_t lastFirstRow = n - 1;  // the last row has no later one

  std::vector<std::vector<PairCounts>> memberCounts(static_cast<std::size_t>(members), std::vector<PairCounts>(n));
  std::vector<std::vector<double>> memberColumnTerms(static_cast<std::size_t>(members));

  // The three sums in pair order, as the readable measure adds them.
  double shorterSum = 0;
  double meanSum = 0;
  double columnSum = 0;
  std::size_t nextToAdd = 0;
  std::vector<double> addedColumnTerms;  // member 0's, for one row length
  // Each row's residues times the tables' width: where its entries start.
  std::vector<std::size_t> scaledResidues(n);
  for (std::size_t k = 0; k < n; ++k) scaledResidues[k] = static_cast<std::size_t>(residues[k]) * tables.width;
  // Member 0's part: adds up every row that is ready, in order; false when none was.
  const auto addReadyRows = [&]() {
    bool added = false;
    // In locals: sums held in memory would wait on their own stores.
    double shorter = shorterSum;
    double mean = meanSum;
    double column = columnSum;
    while (nextToAdd < lastFirstRow && ready[nextToAdd].load(std::memory_order_acquire)) {
      const std::int64_t first = pairsBefore(static_cast<std::int64_t>(nextToAdd), N);
      const std::int64_t last = first + (N - 1 - static_cast<std::int64_t>(nextToAdd));
      std::size_t at = static_cast<std::size_t>(first % ringSize);
      if (countsInRing) {
        const std::int32_t E = packed.lengths[nextToAdd];
        const std::size_t offsetA = scaledResidues[nextToAdd];
        const double* meanRow = tables.mean.data() + offsetA;
        const std::size_t pairs = n - nextToAdd - 1;
        // The row's pairs in the ring: up to its end, then from its start.
        const std::size_t beforeWrap = std::min(pairs, ringLength - at);
        const PairCounts* pieces[2] = {countRing.data() + at, countRing.data()};
        const std::size_t pieceLengths[2] = {beforeWrap, pairs - beforeWrap};
        const std::size_t* laterResidues = scaledResidues.data() + nextToAdd + 1;
        const bool columnTable = static_cast<std::size_t>(E) < pairs;
        if (columnTable && addedColumnTerms.size() != static_cast<std::size_t>(E) + 1) {
          addedColumnTerms.resize(static_cast<std::size_t>(E) + 1);
          for (std::int32_t same = 0; same <= E; ++same) {
            addedColumnTerms[static_cast<std::size_t>(same)] = columnTerm(same, E);
          }
        }
        for (int piece = 0; piece < 2; ++piece) {
          const PairCounts* c = pieces[piece];
          const std::size_t length = pieceLengths[piece];
          const auto addResidueTerms = [&](std::size_t k) {
            const std::size_t offsetB = laterResidues[k];
            const auto identical = static_cast<std::size_t>(c[k].identical);
            shorter += tables.shorter[std::min(offsetA, offsetB) + identical];
            mean += meanRow[offsetB + identical];
          };
          if (columnTable) {
            for (std::size_t k = 0; k < length; ++k) {
              addResidueTerms(k);
              column += addedColumnTerms[static_cast<std::size_t>(c[k].same)];
            }
          } else {
            for (std::size_t k = 0; k < length; ++k) {
              addResidueTerms(k);
              column += columnTerm(c[k].same, E);
            }
          }
          laterResidues += length;
        }
      } else {
        for (std::int64_t pair = first; pair < last; ++pair) {
          const PairTerms& t = ring[at];
          shorter += t.shorter;
          mean += t.mean;
          column += t.column;
          if (++at == ringLength) at = 0;
        }
      }
      ++nextToAdd;
      pairsAdded.store(last, std::memory_order_release);
      added = true;
    }
    shorterSum = shorter;
    meanSum = mean;
    columnSum = column;
    return added;
  };

  const auto countRow = [&](int member, std::size_t a) {
    std::size_t at = static_cast<std::size_t>(pairsBefore(static_cast<std::int64_t>(a), N) % ringSize);
    if (countsInRing) {
      // Straight into the ring, in two pieces where it wraps.
      const std::size_t pairs = n - a - 1;
      const std::size_t before = std::min(pairs, ringLength - at);
      if (before == pairs) {
        count(packed, a, countRing.data() + at);
      } else {
        PairCounts* rowCounts = memberCounts[static_cast<std::size_t>(member)].data();
        count(packed, a, rowCounts);
        std::copy(rowCounts, rowCounts + before, countRing.data() + at);
        std::copy(rowCounts + before, rowCounts + pairs, countRing.data());
      }
      ready[a].store(true, std::memory_order_release);
      return;
    }
    PairCounts* rowCounts = memberCounts[static_cast<std::size_t>(member)].data();
    count(packed, a, rowCounts);
    const std::int32_t La = residues[a];
    const std::int32_t E = packed.lengths[a];
    // The column term has one divisor per first row: a row of many pairs looks
    // its values up too.
    std::vector<double>& columns = memberColumnTerms[static_cast<std::size_t>(member)];
    const bool columnTable = static_cast<std::size_t>(E) < (n - a - 1) / 2;
    if (columnTable && columns.size() != static_cast<std::size_t>(E) + 1) {
      columns.resize(static_cast<std::size_t>(E) + 1);
      for (std::int32_t same = 0; same <= E; ++same) columns[static_cast<std::size_t>(same)] = columnTerm(same, E);
    }
    for (std::size_t b = a + 1; b < n; ++b) {
      const std::int32_t Lb = residues[b];
      const std::int32_t shorter = std::min(La, Lb);
      const PairCounts c = rowCounts[b - a - 1];
      PairTerms& t = ring[at];
      t.shorter = shorterTerm(c.identical, shorter);
      t.mean = meanTerm(c.identical, La + Lb);
      t.column = columnTable ? columns[static_cast<std::size_t>(c.same)] : columnTerm(c.same, E);
      if (++at == ringLength) at = 0;
    }
    ready[a].store(true, std::memory_order_release);
  };

  // Whether row a's places in the ring are free.
  const auto fits = [&](std::size_t a) {
    const std::int64_t end = pairsBefore(static_cast<std::int64_t>(a), N) + (N - 1 - static_cast<std::int64_t>(a));
    return end - pairsAdded.load(std::memory_order_acquire) <= ringSize;
  };

  const auto job = [&](int member) {
    for (std::size_t a = nextRow.fetch_add(1, std::memory_order_relaxed); a < lastFirstRow;
         a = nextRow.fetch_add(1, std::memory_order_relaxed)) {
      for (int spin = 0; !fits(a); ++spin) {
        if (member == 0 && addReadyRows()) continue;
        if (spin > 64) std::this_thread::yield();
      }
      countRow(member, a);
      if (member == 0) addReadyRows();
    }
    if (member != 0) return;
    for (int spin = 0; nextToAdd < lastFirstRow; ++spin) {
      if (!addReadyRows() && spin > 64) std::this_thread::yield();
    }
  };
  if (members > 1) {
    WorkerTeam::shared().run(members, job);
  } else {
    job(0);
  }
  const double pairs = static_cast<double>(allPairs);
  return (shorterSum / pairs + meanSum / pairs + columnSum / pairs) / 3.0;
}

}  // namespace pelorine
