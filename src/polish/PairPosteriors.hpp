// How likely each residue of one sequence is aligned with each residue of
// another: the match posteriors of a three-state pair model (match, residue of the
// first sequence against a gap, residue of the second against a gap; optionally a
// second pair of gap states for longer gaps), by the
// forward and backward sums over the band's alignments. Only +, *, / and exact
// powers of two are used, so the values are the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "polish/Band.hpp"

namespace pelorine::polish {

// Residues as the pair model reads them: 0 A, 1 C, 2 G, 3 T or U (either case),
// 4 any other letter (an ambiguity letter: it matches everything alike).
constexpr std::uint8_t kWildcard = 4;
std::uint8_t pairModelCode(char letter);

// Amino acids as the protein pair model reads them (either case): 0 to 19 the
// letters ARNDCQEGHILKMFPSTWYV, 20 B (N or D), 21 Z (Q or E), 22 J (I or L);
// U reads as C and O as K; X, '*' and any other letter are 23, which matches
// everything alike.
constexpr std::uint8_t kAminoAcids = 20;
constexpr std::uint8_t kProteinCodes = 24;
constexpr std::uint8_t kProteinWildcard = 23;
std::uint8_t proteinPairModelCode(char letter);

struct PairModel {
  // Probability of opening a gap from the match state, and of staying in a gap.
  double gapOpen = 0.03;
  double gapExtend = 0.7;
  // Probability that two aligned nucleotides are the same letter (nucleotides only).
  double identity = 0.5;
  // The scale of BLOSUM62's scores in the emissions, in sixteenths of ln 2
  // (proteins only; see proteinEmissions).
  int lambdaSixteenths = 8;
  // A second, longer kind of gap, opened from the match state beside the first:
  // its probabilities of opening and of staying. 0: one kind of gap only.
  double longGapOpen = 0;
  double longGapExtend = 0;
};

// How much likelier two residues are aligned than drawn independently, by their
// codes (codes x codes, row by row).
struct EmissionOdds {
  std::int32_t codes = 0;
  std::vector<double> odds;

  double of(std::uint8_t a, std::uint8_t b) const { return odds[static_cast<std::size_t>(a) * static_cast<std::size_t>(codes) + b]; }
};

// Nucleotides: identical letters share model.identity, the twelve other pairs the rest.
EmissionOdds nucleotideOdds(const PairModel& model);

// The amino acids' background frequencies q and joint frequencies p of aligned
// pairs, from BLOSUM62's target frequencies: p_ab = q_a q_b exp(lambda s_ab), where
// q solves sum_b q_b exp(lambda s_ab) = 1 for every a and is then scaled to sum to
// 1, and p is scaled to sum to 1 with it. lambda = lambdaSixteenths * ln 2 / 16:
// 8 gives ln 2 / 2, the matrix's own half bits; less makes the pairs' preferences
// milder. Computed with +, *, / and exact powers of two only, so that every
// machine gets the same values.
struct ProteinEmissions {
  double background[kAminoAcids];
  double joint[kAminoAcids][kAminoAcids];
};
ProteinEmissions proteinEmissions(int lambdaSixteenths);

// The odds of the 24 protein codes: an ambiguity code stands for the sum of its
// amino acids' frequencies; the wildcard's odds are 1.
EmissionOdds proteinOdds(int lambdaSixteenths);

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
  std::vector<double> forwardFirstLong, forwardSecondLong;
  std::vector<double> backwardMatch[2], backwardFirst[2], backwardSecond[2];
  std::vector<double> backwardFirstLong[2], backwardSecondLong[2];
  std::vector<std::int32_t> forwardExponent;
  std::vector<std::int32_t> foundRow, foundColumn;
  std::vector<float> foundValue;
};

// Posteriors of at least threshold of residue x of first against y of second,
// over the alignments inside band (band.n = first's length, band.m = second's);
// the gaps from model, the emissions from odds (which covers the codes).
SparseRows pairPosteriors(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second,
                          const Band& band, const PairModel& model, const EmissionOdds& odds, double threshold,
                          PairWorkspace& work);

}  // namespace pelorine::polish
