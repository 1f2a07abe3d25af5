// One aligner: the gap penalties of one input sequence and the run's two residue
// weight matrices, which every aligner of the run shares, with the three-state fill
// that scores every way of aligning the columns of the main profile (rows i) with
// those of a second profile (columns j).
// This six-table fill is the readable reference every faster fill is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "align/Scoring.hpp"
#include "profile/Profile.hpp"

namespace pelorine {

using ScoreTable = std::vector<std::vector<double>>;
using DirectionTable = std::vector<std::vector<std::uint64_t>>;

// State codes of the dynamic programming; the numbers are part of the tables.
constexpr std::uint64_t kMatch = 1;
constexpr std::uint64_t kVerticalGap = 2;    // a main column against a gap
constexpr std::uint64_t kHorizontalGap = 3;  // a residue against no main column

// The six tables of one fill, rows x entries each, zeroed: scores of the three
// states and the state each was reached from.
struct FillTables {
  FillTables(std::size_t rows, std::size_t entries)
      : M(rows, std::vector<double>(entries, 0.0)),
        V(rows, std::vector<double>(entries, 0.0)),
        H(rows, std::vector<double>(entries, 0.0)),
        DM(rows, std::vector<std::uint64_t>(entries, 0)),
        DV(rows, std::vector<std::uint64_t>(entries, 0)),
        DH(rows, std::vector<std::uint64_t>(entries, 0)) {}

  ScoreTable M;
  ScoreTable V;
  ScoreTable H;
  DirectionTable DM;
  DirectionTable DV;
  DirectionTable DH;
};

// Three doubles and three 64-bit state codes per cell.
constexpr std::uint64_t kFillBytesPerCell = 48;

class FNW {
 public:
  // An aligner of the run: its penalties and the run's matrices.
  FNW(const GapPenalties& penalties, std::shared_ptr<const ResidueMatrices> matrices);
  // An aligner with matrices of its own.
  FNW(const GapPenalties& penalties, WeightMatrix motifMatrix, WeightMatrix aligningMatrix);
  FNW(const FNW&) = default;
  FNW(FNW&&) = default;
  FNW& operator=(const FNW&) = default;
  FNW& operator=(FNW&&) = default;
  virtual ~FNW() = default;

  // Fills the caller's tables (n+1 rows of m+1 entries, zeroed) for main profile P
  // and second profile Q scored with S; returns the end state as 1.0, 2.0 or 3.0.
  double fillScoreMatrices(const Profile& P, const Profile& Q, ScoreTable& M, ScoreTable& V, ScoreTable& H,
                           DirectionTable& DM, DirectionTable& DV, DirectionTable& DH,
                           const WeightMatrix& S) const;

  const WeightMatrix& motifMatrix() const { return matrices_->motifMatrix; }
  const WeightMatrix& aligningMatrix() const { return matrices_->aligningMatrix; }
  // Whether two aligners read one pair of matrices.
  bool sharesMatricesWith(const FNW& other) const { return matrices_ == other.matrices_; }

  GapPenalties penalties;

 private:
  std::shared_ptr<const ResidueMatrices> matrices_;
};

}  // namespace pelorine
