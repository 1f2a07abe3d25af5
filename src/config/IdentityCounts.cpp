/*
 * Computes the mean pairwise identity of aligned rows by comparing packed bytes many at a time and
 * sharing the rows among threads. The rows are first copied into one gap-padded block, a kernel
 * then counts one row against its later rows, and the counts become three percentages per pair.
 * Pairs go through in windows: members claim rows of the current window while member 0 adds up the
 * window before it. Since one member adds the terms in pair order, the result does not depend on
 * how many threads counted.
 */
#include "config/IdentityCounts.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "config/AlignmentMetrics.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

// Function-local, so the team exists from its first use on; threadTeam hands out a reference to
// it, so a later useThreadTeam changes what a holder of that reference sees.
ThreadTeam& installedTeam() {
  static ThreadTeam team;
  return team;
}

// The AVX2 kernel reads whole 32-byte chunks of a row; the words kernel 8 bytes.
constexpr std::size_t kChunk = 32;

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7FULL;
// A word XORed with this has a zero byte exactly where the row has a gap.
constexpr std::uint64_t kGaps = kLowBits * static_cast<unsigned char>(kGap);

std::uint64_t loadWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The top bit of every byte of v that is zero, and no other bit (no carry crosses a
// byte: each sum is at most 0x7F + 0x7F).
std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLowSeven) + kLowSeven) | v | kLowSeven); }

// Expects top bits only. The product gathers the sum of the eight 0/1 bytes in the highest byte,
// and at most 8 cannot overflow it: 0x8000000000000080 gives 2.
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

// One pair's percentages: identical residues over the smaller and over the mean residue count, and
// equal columns, shared gaps included, over the earlier row's length.
struct PairTerms {
  double shorter;
  double mean;
  double column;
};

}  // namespace

void useThreadTeam(ThreadTeam team) { installedTeam() = std::move(team); }
const ThreadTeam& threadTeam() { return installedTeam(); }

PackedRows::PackedRows(const std::vector<std::string>& rows) {
  std::size_t longest = 0;
  for (const std::string& row : rows) longest = std::max(longest, row.size());
  // At least one chunk, so a kernel's last read stays within the row's own padding: a longest row
  // of 40 gives 64, and rows that are all empty give 32.
  stride = std::max<std::size_t>(kChunk, (longest + kChunk - 1) / kChunk * kChunk);
  bytes.assign(rows.size() * stride, static_cast<unsigned char>(kGap));
  lengths.reserve(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::memcpy(bytes.data() + k * stride, rows[k].data(), rows[k].size());
    lengths.push_back(static_cast<std::int32_t>(rows[k].size()));
  }
}

// Columns run to the end of row a: a shorter later row counts as gaps beyond its end, and what a
// longer one has there is ignored. out needs room for n - a - 1 entries.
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
      // Past the end of row a its padding would match the gaps of the other row and inflate same.
      if (w == words) equal &= tailMask;
      same += topBitCount(equal);
      identical += topBitCount(equal & ~zeroBytes(x ^ kGaps));
    }
    out[b - a - 1] = PairCounts{identical, same};
  }
}

double fastMeanPairwiseIdentity(const std::vector<std::string>& rows, const ThreadTeam& team,
                                const IdentitySharing& sharing) {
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
  const int members =
      team.run ? static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(team.size, work / std::max<std::int64_t>(1, sharing.bytesPerMember))))
               : 1;

  // Windows of whole first rows; the last row has no later one.
  std::vector<std::size_t> windowStarts{0};
  // A window takes at least one row, even one with more pairs than pairsPerWindow, so the loop
  // advances. With 5 rows and a limit of 6, row 0 (4 pairs) stands alone, as 4 + 3 exceeds 6, and
  // rows 1 to 3 (3 + 2 + 1) follow: starts 0, 1, 4.
  while (windowStarts.back() + 1 < n) {
    std::size_t end = windowStarts.back();
    std::int64_t pairs = 0;
    do {
      pairs += N - 1 - static_cast<std::int64_t>(end);
      ++end;
    } while (end + 1 < n && pairs + (N - 1 - static_cast<std::int64_t>(end)) <= sharing.pairsPerWindow);
    windowStarts.push_back(end);
  }
  const std::size_t windows = windowStarts.size() - 1;

  // The three sums in pair order, as the readable measure adds them.
  double shorterSum = 0;
  double meanSum = 0;
  double columnSum = 0;
  // Two buffers take turns, so the window being summed is never the one being written.
  std::vector<PairTerms> terms[2];
  std::vector<std::vector<PairCounts>> memberCounts(static_cast<std::size_t>(members), std::vector<PairCounts>(n));
  std::atomic<std::size_t> nextRow{0};

  // Step w counts window w (when there is one) and adds up window w - 1, whose
  // terms member 0 sums first before it joins the counting.
  for (std::size_t w = 0; w <= windows; ++w) {
    const std::size_t begin = w < windows ? windowStarts[w] : 0;
    const std::size_t end = w < windows ? windowStarts[w + 1] : 0;
    std::vector<PairTerms>& current = terms[w % 2];
    const std::vector<PairTerms>& previous = terms[(w + 1) % 2];
    if (w < windows) {
      current.resize(static_cast<std::size_t>(pairsBefore(static_cast<std::int64_t>(end), N) -
                                              pairsBefore(static_cast<std::int64_t>(begin), N)));
    }
    nextRow.store(begin, std::memory_order_relaxed);
    const auto job = [&](int member) {
      if (member == 0 && w > 0) {
        for (const PairTerms& t : previous) {
          shorterSum += t.shorter;
          meanSum += t.mean;
          columnSum += t.column;
        }
      }
      PairCounts* rowCounts = memberCounts[static_cast<std::size_t>(member)].data();
      for (std::size_t a = nextRow.fetch_add(1, std::memory_order_relaxed); a < end;
           a = nextRow.fetch_add(1, std::memory_order_relaxed)) {
        count(packed, a, rowCounts);
        // Each row has its own slice of the window's terms, so members write without a lock.
        PairTerms* out = current.data() + (pairsBefore(static_cast<std::int64_t>(a), N) -
                                           pairsBefore(static_cast<std::int64_t>(begin), N));
        const std::int32_t La = residues[a];
        const std::int32_t E = packed.lengths[a];
        for (std::size_t b = a + 1; b < n; ++b) {
          const std::int32_t Lb = residues[b];
          const std::int32_t shorter = std::min(La, Lb);
          // Single precision on purpose, as in the readable measure.
          const double mean = static_cast<double>(static_cast<float>(La + Lb) * 0.5f);
          const PairCounts c = rowCounts[b - a - 1];
          // For AC-G against A--G, identical is 2, same 3, the residue counts 3 and 2: the terms
          // are 2/2, 2/2.5 and 3/4, or 100, 80 and 75. A row without residues gives 0/0, and the
          // NaN carries into the result.
          out[b - a - 1] = PairTerms{static_cast<double>(c.identical) / static_cast<double>(shorter) * 100,
                                     static_cast<double>(c.identical) / mean * 100,
                                     static_cast<double>(c.same) / static_cast<double>(E) * 100};
        }
      }
    };
    if (members > 1 && w < windows) {
      // Relies on member 0 being among those run, or the previous window is not summed, and on all
      // members being done at return, since the next step reuses the buffers and nextRow.
      team.run(members, job);
    } else {
      job(0);
    }
  }
  const double pairs = static_cast<double>(allPairs);
  return (shorterSum / pairs + meanSum / pairs + columnSum / pairs) / 3.0;
}

}  // namespace pelorine
