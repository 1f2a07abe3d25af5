// How likely each residue of one sequence is aligned with each residue of
// another: the match posteriors of a three-state pair model (match, residue of the
// first sequence against a gap, residue of the second against a gap), by the
// forward and backward sums over the band's alignments. Only +, *, / and exact
// powers of two are used, so the values are the same on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "polish/Band.hpp"

namespace pelorine::polish {

// Residues as the pair model reads them: 0 A, 1 C, 2 G, 3 T or U (either case),
// 4 any other letter (an ambiguity letter: it matches everything alike).
constexpr std::uint8_t kWildcard = 4;
std::uint8_t pairModelCode(char letter);

struct PairModel {
  // Probability of opening a gap from the match state, and of staying in a gap.
  double gapOpen = 0.03;
  double gapExtend = 0.7;
  // Probability that two aligned nucleotides are the same letter.
  double identity = 0.5;
};

// Rows x (residues of the first sequence) of (column y, value) entries, y ascending.
struct SparseRows {
  std::vector<std::int32_t> start;  // one more entry than rows
  std::vector<std::int32_t> column;
  std::vector<float> value;

  std::int32_t rows() const { return static_cast<std::int32_t>(start.size()) - 1; }
};

// The same entries by column: rows y of (x, value); columns is the second
// sequence's length.
SparseRows transposed(const SparseRows& rows, std::int32_t columns);

// Work space one thread reuses from pair to pair.
struct PairWorkspace {
  std::vector<double> forwardMatch, forwardFirst, forwardSecond;
  std::vector<double> backwardMatch[2], backwardFirst[2], backwardSecond[2];
  std::vector<std::int32_t> forwardExponent;
  std::vector<std::int32_t> foundRow, foundColumn;
  std::vector<float> foundValue;
};

// Posteriors of at least threshold of residue x of first against y of second,
// over the alignments inside band (band.n = first's length, band.m = second's).
SparseRows pairPosteriors(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second,
                          const Band& band, const PairModel& model, double threshold, PairWorkspace& work);

}  // namespace pelorine::polish
