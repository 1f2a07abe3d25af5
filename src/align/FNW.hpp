// One aligner: the gap penalties of one input sequence and the run's two residue
// weight matrices, with the three-state fill that scores every way of aligning the
// columns of the main profile (rows i) with those of a second profile (columns j).
// This six-table fill is the readable reference every faster fill is checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "profile/Profile.hpp"

namespace pelorine {

// Indexed [row code][column code].
using WeightMatrix = std::vector<std::vector<double>>;
using ScoreTable = std::vector<std::vector<double>>;
using DirectionTable = std::vector<std::vector<std::uint64_t>>;

// State codes of the dynamic programming; the numbers are part of the tables.
constexpr std::uint64_t kMatch = 1;
constexpr std::uint64_t kVerticalGap = 2;    // a main column against a gap
constexpr std::uint64_t kHorizontalGap = 3;  // a residue against no main column

class FNW {
 public:
  FNW(double HGOP, double HGEP, double VGOP, double VGEP, double TGOP, double TGEP,
      WeightMatrix motifMatrix, WeightMatrix aligningMatrix);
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

  double HGOP;
  double HGEP;
  double VGOP;
  double VGEP;
  double TGOP;
  double TGEP;
  WeightMatrix motifMatrix;
  WeightMatrix aligningMatrix;
};

}  // namespace pelorine
