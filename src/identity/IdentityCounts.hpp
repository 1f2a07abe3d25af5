// The pairwise identities of the starting alignment counted on every core and with
// wide compares. A pair's identical residues and equal columns are integers, so they
// may be counted in any way; the per-pair percentages are then added in pair order,
// which gives the readable meanPairwiseIdentity's result to the last bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelorine {

// How the bytes of two rows are compared: Auto takes AVX2 where the processor has
// it, 64-bit words elsewhere.
enum class IdentityKernel { Auto, Words, Avx2 };
bool processorRunsAvx2Counts();

// The rows padded with gaps to a common stride, as the kernels read them.
struct PackedRows {
  std::vector<unsigned char> bytes;
  std::vector<std::int32_t> lengths;  // each row's own length
  std::size_t stride = 0;
  explicit PackedRows(const std::vector<std::string>& rows);
  const unsigned char* row(std::size_t k) const { return bytes.data() + k * stride; }
};

// Over row a's length: columns where both rows show the same residue (no gap), and
// columns where they agree at all, gaps included. Past its end a row counts as gaps.
struct PairCounts {
  std::int32_t identical = 0;
  std::int32_t same = 0;
};

// Row a against each row b = a + 1 .. count - 1, into out[b - a - 1].
void countAgainstLaterRowsWords(const PackedRows& rows, std::size_t a, PairCounts* out);
void countAgainstLaterRowsAvx2(const PackedRows& rows, std::size_t a, PairCounts* out);

// How the pairs are counted and shared out; the defaults are the run's. Member 0
// adds up the pairs in order while the others count rows of pairs ahead of it, by
// up to ringPairs pairs (at least a row's). Less work than bytesPerMember byte
// compares for each member is done faster than helpers wake, and membersPerChunkPair
// members for every 64 bytes of a row keep member 0 busy.
struct IdentitySharing {
  IdentityKernel kernel = IdentityKernel::Auto;
  std::int64_t ringPairs = std::int64_t{1} << 18;
  std::int64_t bytesPerMember = std::int64_t{1} << 22;
  std::int64_t membersPerChunkPair = 1;
};

// meanPairwiseIdentity(rows) bit for bit, over rows already trimmed and upper-cased,
// the pairs shared among up to threads members of the engine's team of threads.
double fastMeanPairwiseIdentity(const std::vector<std::string>& rows, int threads,
                                const IdentitySharing& sharing = IdentitySharing{});

}  // namespace pelorine
