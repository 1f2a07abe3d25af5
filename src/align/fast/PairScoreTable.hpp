// The row constants of a fast fill, built once per main profile and scoring matrix.
#pragma once

#include <vector>

#include "align/FNW.hpp"

namespace pelorine {

// The per-row constants of the fill for one main profile and one scoring matrix,
// for a second profile whose every column is one Site of weight 1: pair(i)[c] is
// the pair score s of main column i against residue code c, summed over the main
// Sites in ascending code order exactly as the reference does, and term(i)[c] is
// maxWeightRatio(i) * s (NaN for an empty column, as in the reference).
class PairScoreTable {
 public:
  // The most residue codes (rows of the scoring matrix) a table takes: the fast
  // engine scores nucleotide alphabets, and fastEngineTakes sends any wider matrix to
  // the reference engine.
  static constexpr int kMaxCodes = 8;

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
  // Rows are padded with zeros to kMaxCodes entries, so a kernel may load 8.
  int stride() const { return stride_; }
  const double* pair(int i) const { return pair_.data() + static_cast<std::size_t>(i) * stride_; }
  const double* term(int i) const { return term_.data() + static_cast<std::size_t>(i) * stride_; }

 private:
  int rows_ = 0;
  int codeCount_ = 0;
  int stride_ = kMaxCodes;
  std::vector<char> finite_;
  double largest_ = 0.0;
  bool pairsFinite_ = true;
  // Row i from column i of P, into the rows at index i of the vectors.
  void buildRow(const Profile& P, const WeightMatrix& S, int i);
  void summarise();

  std::vector<double> pair_;
  std::vector<double> term_;
  std::vector<double> rowLargest_;
  std::vector<char> rowPairsFinite_;
  // The previous table's rows, while update moves them.
  std::vector<double> oldPair_, oldTerm_, oldRowLargest_;
  std::vector<char> oldFinite_, oldRowPairsFinite_;
};

}  // namespace pelorine
