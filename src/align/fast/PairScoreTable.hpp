// The row constants of a fast fill, built once per main profile and scoring matrix.
#pragma once

#include <vector>

#include "align/FNW.hpp"

namespace pelorine {

// The per-row constants of the fill for one main profile and one scoring matrix,
// for a second profile whose every column is one Site of weight 1: pair(i, c) is
// the pair score s of main column i against residue code c, summed over the main
// Sites in ascending code order exactly as the reference does, and term(i, c) is
// maxWeightRatio(i) * s (NaN for an empty column, as in the reference). A row holds
// the two side by side per code, so that one 16-byte load gives a kernel both.
class PairScoreTable {
 public:
  // The most residue codes (rows of the scoring matrix) a table takes: room for the
  // nucleotide and protein alphabets and more; fastEngineTakes sends any wider matrix
  // to the reference engine.
  static constexpr int kMaxCodes = 64;

  // Large tables are built by up to `threads` threads (outside the work of a team).
  void build(const Profile& P, const WeightMatrix& S, int threads = 1);
  // The table of P after a fold whose edits are given, from the table of P before
  // it (built with the same S): the rows of the columns the fold left alone are
  // moved, the others built. The same table as build(P, S) gives.
  void update(const Profile& P, const WeightMatrix& S, const std::vector<int>& changed,
              const std::vector<int>& inserted);

  int rows() const { return rows_; }
  // Whether every term of row i is a finite number (false for an empty column),
  // whether every pair score of the table is, and the largest finite magnitude.
  bool finiteRow(int i) const { return finite_[static_cast<std::size_t>(i)] != 0; }
  bool pairsFinite() const { return pairsFinite_; }
  double largestMagnitude() const { return largest_; }
  int codeCount() const { return codeCount_; }
  // Row i: entry 2c is the pair score of code c, entry 2c + 1 its term.
  int rowDoubles() const { return 2 * codeCount_; }
  const double* row(int i) const { return entries_.data() + static_cast<std::size_t>(i) * rowDoubles(); }

 private:
  int rows_ = 0;
  int codeCount_ = 0;
  std::vector<char> finite_;
  double largest_ = 0.0;
  bool pairsFinite_ = true;
  // Row i from column i of P, into the rows at index i of the vectors.
  void buildRow(const Profile& P, const WeightMatrix& S, int i);
  void summarise();

  std::vector<double> entries_;
  std::vector<double> rowLargest_;
  std::vector<char> rowPairsFinite_;
  // The previous table's rows, while update moves them.
  std::vector<double> oldEntries_, oldRowLargest_;
  std::vector<char> oldFinite_, oldRowPairsFinite_;
};

}  // namespace pelorine
