// The polishing objective's scores: for pairs of sequences, how strongly each pair
// of their residues belongs in one column. Built from the pair model's match
// posteriors, made consistent through third sequences (a pair of residues gains
// where both align well with the same residue of another sequence), and kept as
// whole numbers so that every sum of them is exact.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "polish/PairPosteriors.hpp"
#include "polish/ResidueColumns.hpp"

namespace pelorine::polish {

struct LibrarySettings {
  // Rows of amino acids: the pair model's emissions are BLOSUM62's (its identity
  // is not used), else nucleotides.
  bool protein = false;
  PairModel model;
  // Rounds of the transformation through third sequences (on a library of every
  // pair only: with few partners per sequence it gains little for its memory).
  int consistencyRounds = 1;
  // Above 0: near copies count less. A pair's distance is the share of the pair
  // model's expected matches that pair different letters (so it does not depend on
  // the alignment given); a row's weight is 1 / (the rows it is paired with nearer
  // than this, itself included), relative to the largest. Third sequences count by
  // their weights, and each pair's weights are scaled by 2 / (the sum of its rows'
  // counts), relative to the largest: a cluster of near copies then pulls little
  // harder than one sequence of it would.
  double redundancyDistance = 0.0;
  // Every pair of sequences up to this many sequences; beyond it each sequence is
  // paired with its nearest ones by identity in the alignment and with as many
  // more at evenly spaced places of the order further away (spread), which tie
  // distant clusters together.
  std::int32_t allPairsUpTo = 60;
  std::int32_t neighbours = 4;
  std::int32_t spread = 4;
  // Posteriors below these are dropped: with every pair, and with neighbours.
  double threshold = 0.01;
  double neighbourThreshold = 0.05;
  // Dynamic programs larger than this many cells follow a band around the alignment.
  std::int64_t cellLimit = 100000;
  int threads = 1;
};

// The unit of a library weight: a posterior of 1 scores kWeightScale.
constexpr std::int32_t kWeightScale = 1000;

// The weights kept for one pair of rows (first < second): for each residue x of
// the first row, its partners y in the second row and their weights.
struct PairWeights {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::vector<std::int32_t> start;  // one more entry than the first row has residues
  std::vector<std::int32_t> column;
  // At most kWeightScale: two bytes each.
  std::vector<std::uint16_t> weight;
};

class ResidueLibrary {
 public:
  const std::vector<PairWeights>& pairs() const { return pairs_; }
  // The indices in pairs() of the pairs that hold row k, ascending.
  const std::vector<std::int32_t>& pairsOf(std::int32_t row) const { return pairsOf_[static_cast<std::size_t>(row)]; }
  // The number of weighted residue pairs.
  std::int64_t size() const;

  // Entries given as (g, h, weight) triples of residue indices of columns, each
  // pair of residues once.
  static ResidueLibrary fromPairs(const ResidueColumns& columns,
                                  const std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>>& pairs);
  // The pairs' weights, in ascending order of (first, second).
  static ResidueLibrary fromWeights(std::int32_t rows, std::vector<PairWeights> pairs);

 private:
  std::vector<PairWeights> pairs_;
  std::vector<std::vector<std::int32_t>> pairsOf_;
};

// Distances between rows: 1 - the share of identical letters (upper-cased) among
// the columns where both have a residue; 1 where they share no column.
std::vector<std::vector<float>> rowDistances(const ResidueColumns& columns, const std::vector<std::string>& letters,
                                             int threads);

// The library of the alignment's rows (letters: each row's residues, in order).
ResidueLibrary buildLibrary(const ResidueColumns& columns, const std::vector<std::string>& letters,
                            const std::vector<std::vector<float>>& distances, const LibrarySettings& settings);

// The objective: the sum of the weights of the library's residue pairs that stand
// in one column.
std::int64_t objective(const ResidueColumns& columns, const ResidueLibrary& library);

}  // namespace pelorine::polish
