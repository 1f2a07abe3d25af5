#include "identity/IdentityCounts.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "align/fast/WorkerTeam.hpp"
#include "identity/PairTerms.hpp"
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

namespace {

using CountAgainstLaterRows = void (*)(const PackedRows&, std::size_t, PairCounts*);

// The rows as the counting reads them: packed for the kernels, with each row's
// residues, and the term tables when the rows are short enough for them.
struct CountedRows {
  CountedRows(const std::vector<std::string>& rows, CountAgainstLaterRows kernel)
      : n(rows.size()),
        N(static_cast<std::int64_t>(rows.size())),
        allPairs(pairsBefore(N - 1, N)),
        packed(rows),
        residues(residueCounts(rows)),
        tables(*std::max_element(residues.begin(), residues.end()), allPairs),
        count(kernel) {
    // Each row's residues times the tables' width: where its entries start.
    scaledResidues.resize(n);
    for (std::size_t k = 0; k < n; ++k) scaledResidues[k] = static_cast<std::size_t>(residues[k]) * tables.width;
  }

  static std::vector<std::int32_t> residueCounts(const std::vector<std::string>& rows) {
    std::vector<std::int32_t> counts(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) counts[k] = residueCount(rows[k]);
    return counts;
  }

  const std::size_t n;
  const std::int64_t N;
  const std::int64_t allPairs;
  const PackedRows packed;
  const std::vector<std::int32_t> residues;
  const TermTables tables;
  std::vector<std::size_t> scaledResidues;
  const CountAgainstLaterRows count;
};

// Where the members that count rows of pairs leave them for member 0, which adds
// them up in pair order. Row a's pairs go to the ring at pairsBefore(a), modulo its
// size, once the rows before have been added up far enough to free the places.
// With the term tables the ring carries each pair's counts, a third of its terms'
// bytes, and the adder looks the terms up; without them, the terms themselves.
class CountRing {
 public:
  CountRing(const CountedRows& rows, std::int64_t ringPairs, int members)
      // The row being added next always fits: its own pairs are fewer than the ring.
      : rows_(rows),
        ringSize_(std::max(std::min(ringPairs, rows.allPairs), rows.N - 1)),
        ringLength_(static_cast<std::size_t>(ringSize_)),
        countsInRing_(rows.tables.width > 0),
        terms_(countsInRing_ ? 0 : ringLength_),
        counts_(countsInRing_ ? ringLength_ : 0),
        ready_(new std::atomic<bool>[rows.n]),
        memberCounts_(static_cast<std::size_t>(members), std::vector<PairCounts>(rows.n)),
        memberColumnTerms_(static_cast<std::size_t>(members)) {
    for (std::size_t a = 0; a < rows.n; ++a) ready_[a].store(false, std::memory_order_relaxed);
  }

  // Whether row a's places in the ring are free.
  bool fits(std::size_t a) const {
    const std::int64_t end =
        pairsBefore(static_cast<std::int64_t>(a), rows_.N) + (rows_.N - 1 - static_cast<std::int64_t>(a));
    return end - pairsAdded_.load(std::memory_order_acquire) <= ringSize_;
  }

  // Counts row a's pairs into the ring and marks the row ready.
  void countRow(int member, std::size_t a) {
    const std::size_t n = rows_.n;
    std::size_t at = placeOf(a);
    if (countsInRing_) {
      // Straight into the ring, in two pieces where it wraps.
      const std::size_t pairs = n - a - 1;
      const std::size_t before = std::min(pairs, ringLength_ - at);
      if (before == pairs) {
        rows_.count(rows_.packed, a, counts_.data() + at);
      } else {
        PairCounts* rowCounts = memberCounts_[static_cast<std::size_t>(member)].data();
        rows_.count(rows_.packed, a, rowCounts);
        std::copy(rowCounts, rowCounts + before, counts_.data() + at);
        std::copy(rowCounts + before, rowCounts + pairs, counts_.data());
      }
      ready_[a].store(true, std::memory_order_release);
      return;
    }
    PairCounts* rowCounts = memberCounts_[static_cast<std::size_t>(member)].data();
    rows_.count(rows_.packed, a, rowCounts);
    const std::int32_t La = rows_.residues[a];
    const std::int32_t E = rows_.packed.lengths[a];
    // The column term has one divisor per first row: a row of many pairs looks
    // its values up too.
    std::vector<double>& columns = memberColumnTerms_[static_cast<std::size_t>(member)];
    const bool columnTable = static_cast<std::size_t>(E) < (n - a - 1) / 2;
    if (columnTable && columns.size() != static_cast<std::size_t>(E) + 1) {
      columns.resize(static_cast<std::size_t>(E) + 1);
      for (std::int32_t same = 0; same <= E; ++same) columns[static_cast<std::size_t>(same)] = columnTerm(same, E);
    }
    for (std::size_t b = a + 1; b < n; ++b) {
      const std::int32_t Lb = rows_.residues[b];
      const std::int32_t shorter = std::min(La, Lb);
      const PairCounts c = rowCounts[b - a - 1];
      PairTerms& t = terms_[at];
      t.shorter = shorterTerm(c.identical, shorter);
      t.mean = meanTerm(c.identical, La + Lb);
      t.column = columnTable ? columns[static_cast<std::size_t>(c.same)] : columnTerm(c.same, E);
      if (++at == ringLength_) at = 0;
    }
    ready_[a].store(true, std::memory_order_release);
  }

  bool ready(std::size_t a) const { return ready_[a].load(std::memory_order_acquire); }
  // The pairs up to last are added up: their places may be used again.
  void release(std::int64_t last) { pairsAdded_.store(last, std::memory_order_release); }

  std::size_t placeOf(std::size_t a) const {
    return static_cast<std::size_t>(pairsBefore(static_cast<std::int64_t>(a), rows_.N) % ringSize_);
  }
  std::size_t length() const { return ringLength_; }
  bool countsInRing() const { return countsInRing_; }
  const PairCounts* counts() const { return counts_.data(); }
  const PairTerms* terms() const { return terms_.data(); }

 private:
  const CountedRows& rows_;
  const std::int64_t ringSize_;
  const std::size_t ringLength_;
  const bool countsInRing_;
  std::vector<PairTerms> terms_;
  std::vector<PairCounts> counts_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::atomic<std::int64_t> pairsAdded_{0};
  std::vector<std::vector<PairCounts>> memberCounts_;
  std::vector<std::vector<double>> memberColumnTerms_;
};

// Member 0's part: the three sums in pair order, as the readable measure adds them.
class OrderedAdder {
 public:
  explicit OrderedAdder(const CountedRows& rows) : rows_(rows) {}

  // Adds up every row that is ready, in order; false when none was.
  bool addReadyRows(CountRing& ring) {
    const std::size_t n = rows_.n;
    const std::size_t lastFirstRow = n - 1;
    const TermTables& tables = rows_.tables;
    bool added = false;
    // In locals: sums held in memory would wait on their own stores.
    double shorter = shorterSum_;
    double mean = meanSum_;
    double column = columnSum_;
    while (nextToAdd_ < lastFirstRow && ring.ready(nextToAdd_)) {
      const std::int64_t first = pairsBefore(static_cast<std::int64_t>(nextToAdd_), rows_.N);
      const std::int64_t last = first + (rows_.N - 1 - static_cast<std::int64_t>(nextToAdd_));
      std::size_t at = ring.placeOf(nextToAdd_);
      if (ring.countsInRing()) {
        const std::int32_t E = rows_.packed.lengths[nextToAdd_];
        const std::size_t offsetA = rows_.scaledResidues[nextToAdd_];
        const double* meanRow = tables.mean.data() + offsetA;
        const std::size_t pairs = n - nextToAdd_ - 1;
        // The row's pairs in the ring: up to its end, then from its start.
        const std::size_t beforeWrap = std::min(pairs, ring.length() - at);
        const PairCounts* pieces[2] = {ring.counts() + at, ring.counts()};
        const std::size_t pieceLengths[2] = {beforeWrap, pairs - beforeWrap};
        const std::size_t* laterResidues = rows_.scaledResidues.data() + nextToAdd_ + 1;
        const bool columnTable = static_cast<std::size_t>(E) < pairs;
        if (columnTable && columnTerms_.size() != static_cast<std::size_t>(E) + 1) {
          columnTerms_.resize(static_cast<std::size_t>(E) + 1);
          for (std::int32_t same = 0; same <= E; ++same) {
            columnTerms_[static_cast<std::size_t>(same)] = columnTerm(same, E);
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
              column += columnTerms_[static_cast<std::size_t>(c[k].same)];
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
        const PairTerms* terms = ring.terms();
        const std::size_t ringLength = ring.length();
        for (std::int64_t pair = first; pair < last; ++pair) {
          const PairTerms& t = terms[at];
          shorter += t.shorter;
          mean += t.mean;
          column += t.column;
          if (++at == ringLength) at = 0;
        }
      }
      ++nextToAdd_;
      ring.release(last);
      added = true;
    }
    shorterSum_ = shorter;
    meanSum_ = mean;
    columnSum_ = column;
    return added;
  }

  bool done() const { return nextToAdd_ >= rows_.n - 1; }

  double meanIdentity() const {
    const double pairs = static_cast<double>(rows_.allPairs);
    return (shorterSum_ / pairs + meanSum_ / pairs + columnSum_ / pairs) / 3.0;
  }

 private:
  const CountedRows& rows_;
  double shorterSum_ = 0;
  double meanSum_ = 0;
  double columnSum_ = 0;
  std::size_t nextToAdd_ = 0;
  // For one row length.
  std::vector<double> columnTerms_;
};

}  // namespace

double fastMeanPairwiseIdentity(const std::vector<std::string>& rows, int threads, const IdentitySharing& sharing) {
  const std::size_t n = rows.size();
  if (n < 2) return meanPairwiseIdentity(rows);
  IdentityKernel kernel = sharing.kernel;
  if (kernel == IdentityKernel::Auto) kernel = processorRunsAvx2Counts() ? IdentityKernel::Avx2 : IdentityKernel::Words;
  if (!processorRunsAvx2Counts()) kernel = IdentityKernel::Words;
  const CountedRows counted(rows,
                            kernel == IdentityKernel::Avx2 ? countAgainstLaterRowsAvx2 : countAgainstLaterRowsWords);

  const std::int64_t work = counted.allPairs * static_cast<std::int64_t>(counted.packed.stride);
  // Member 0 adds up every pair, which costs about what comparing two 32-byte
  // chunks does: more members than keep it busy would only wait for it.
  const std::int64_t busy = std::max<std::int64_t>(1, static_cast<std::int64_t>(counted.packed.stride / 64));
  const std::int64_t worth = work / std::max<std::int64_t>(1, sharing.bytesPerMember);
  const int members = static_cast<int>(std::max<std::int64_t>(
      1, std::min({static_cast<std::int64_t>(threads), worth, 1 + busy * sharing.membersPerChunkPair})));

  CountRing ring(counted, sharing.ringPairs, members);
  OrderedAdder adder(counted);
  std::atomic<std::size_t> nextRow{0};
  const std::size_t lastFirstRow = n - 1;  // the last row has no later one
  // Member 0 adds up the rows in order as they are ready and counts rows while the
  // next is not, so a member that falls behind holds up only the sums, never the
  // others' counting.
  const auto job = [&](int member) {
    for (std::size_t a = nextRow.fetch_add(1, std::memory_order_relaxed); a < lastFirstRow;
         a = nextRow.fetch_add(1, std::memory_order_relaxed)) {
      for (int spin = 0; !ring.fits(a); ++spin) {
        if (member == 0 && adder.addReadyRows(ring)) continue;
        if (spin > 64) std::this_thread::yield();
      }
      ring.countRow(member, a);
      if (member == 0) adder.addReadyRows(ring);
    }
    if (member != 0) return;
    for (int spin = 0; !adder.done(); ++spin) {
      if (!adder.addReadyRows(ring) && spin > 64) std::this_thread::yield();
    }
  };
  if (members > 1) {
    WorkerTeam::shared().run(members, job);
  } else {
    job(0);
  }
  return adder.meanIdentity();
}

}  // namespace pelorine
