#include "align/FNW.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

#include "align/TerminalGaps.hpp"

namespace pelorine {

FNW::FNW(const GapPenalties& penalties_, std::shared_ptr<const ResidueMatrices> matrices)
    : penalties(penalties_), matrices_(std::move(matrices)) {}

FNW::FNW(const GapPenalties& penalties_, WeightMatrix motifMatrix, WeightMatrix aligningMatrix)
    : FNW(penalties_,
          std::make_shared<const ResidueMatrices>(ResidueMatrices{std::move(motifMatrix), std::move(aligningMatrix)})) {
}

namespace {

#ifndef NDEBUG
bool isShaped(const ScoreTable& table, std::size_t rows, std::size_t entries) {
  if (table.size() != rows) return false;
  for (const auto& row : table) {
    if (row.size() != entries) return false;
  }
  return true;
}

bool isShaped(const DirectionTable& table, std::size_t rows, std::size_t entries) {
  if (table.size() != rows) return false;
  for (const auto& row : table) {
    if (row.size() != entries) return false;
  }
  return true;
}

// Every code must name a row, and a column within every row: the pair score reads
// S[code of one profile][code of the other].
bool codesAreIndices(const Profile& profile, const WeightMatrix& S) {
  const std::size_t scorable = scorableCodes(S);
  for (const Column& column : profile.columns) {
    for (const auto& [code, site] : column.sites) {
      if (!isScorable(code, scorable)) return false;
    }
  }
  return true;
}
#endif

// Score of main column p against second column q: every pair of Sites, the weights
// multiplied as integers before the matrix entry scales them. The summation order
// (q outer, p inner, ascending codes) fixes the rounding.
double pairScore(const Column& p, const Column& q, const WeightMatrix& S) {
  double s = 0.0;
  for (const auto& [qCode, qSite] : q.sites) {
    for (const auto& [pCode, pSite] : p.sites) {
      const int weights = qSite.weight * pSite.weight;
      const double term = static_cast<double>(weights) * S[qCode][pCode];
      s = term + s;
    }
  }
  return s;
}

}  // namespace

// Row i runs over the n main columns, entry j over the m second columns. For the
// cell (i+1, j+1), with s the pair score of main column i against second column j
// and r = maxWeightRatio(i):
//
//   V[i+1][j+1] = max( (M[i][j+1] + VGOP) - r*s ,  V[i][j+1] + VGEP )    up
//   H[i+1][j+1] = max( (M[i+1][j] + HGOP) - r*s ,  H[i+1][j] + HGEP )    left
//   M[i+1][j+1] = max(  M[i][j] + s, V[i][j] + s, H[i][j] + s )          diag
//
// The three sums are compared, not the three scores before s is added: once
// rounded, two sums may tie where the scores did not, and the tie rule decides.
// Row 0 and column 0 hold the terminal gaps (terminalGap), in all three tables. Every comparison is an ordered one, so a
// NaN candidate never wins: an empty main column (r = NaN) only extends its gaps.
// Ties open rather than extend, and go to match, then vertical: the tracebacks
// depend on that order.
double FNW::fillScoreMatrices(const Profile& P, const Profile& Q, ScoreTable& M, ScoreTable& V, ScoreTable& H,
                              DirectionTable& DM, DirectionTable& DV, DirectionTable& DH,
                              const WeightMatrix& S) const {
  const double HGOP = penalties.HGOP, HGEP = penalties.HGEP, VGOP = penalties.VGOP, VGEP = penalties.VGEP;
  const double TGOP = penalties.TGOP, TGEP = penalties.TGEP;
  const std::size_t n = P.columns.size();
  const std::size_t m = Q.columns.size();
  assert(n > 0 && m > 0);
  assert(codesAreIndices(P, S) && codesAreIndices(Q, S));
  assert(isShaped(M, n + 1, m + 1) && isShaped(V, n + 1, m + 1) && isShaped(H, n + 1, m + 1));
  assert(isShaped(DM, n + 1, m + 1) && isShaped(DV, n + 1, m + 1) && isShaped(DH, n + 1, m + 1));

  for (std::size_t i = 1; i <= n; ++i) {
    const int d = static_cast<int>(i);
    M[i][0] = terminalGap(d, M[i - 1][0], TGOP, TGEP);
    V[i][0] = terminalGap(d, V[i - 1][0], TGOP, TGEP);
    H[i][0] = terminalGap(d, H[i - 1][0], TGOP, TGEP);
    DM[i][0] = DV[i][0] = DH[i][0] = kVerticalGap;
  }
  for (std::size_t j = 1; j <= m; ++j) {
    const int d = static_cast<int>(j);
    M[0][j] = terminalGap(d, M[0][j - 1], TGOP, TGEP);
    V[0][j] = terminalGap(d, V[0][j - 1], TGOP, TGEP);
    H[0][j] = terminalGap(d, H[0][j - 1], TGOP, TGEP);
    DM[0][j] = DV[0][j] = DH[0][j] = kHorizontalGap;
  }

  for (std::size_t i = 0; i < n; ++i) {
    const Column& mainColumn = P.columns[i];
    const double r = P.maxWeightRatio(static_cast<int>(i));
    for (std::size_t j = 0; j < m; ++j) {
      const double s = pairScore(mainColumn, Q.columns[j], S);
      const double rs = r * s;

      // up: (i, j+1), main column i against a gap.
      const double verticalOpen = (M[i][j + 1] + VGOP) - rs;
      const double verticalExtend = V[i][j + 1] + VGEP;
      if (verticalOpen >= verticalExtend) {
        V[i + 1][j + 1] = verticalOpen;
        DV[i + 1][j + 1] = kMatch;
      } else {
        V[i + 1][j + 1] = verticalExtend;
        DV[i + 1][j + 1] = kVerticalGap;
      }

      // left: (i+1, j), second column j against a gap.
      const double horizontalOpen = (M[i + 1][j] + HGOP) - rs;
      const double horizontalExtend = H[i + 1][j] + HGEP;
      if (horizontalOpen >= horizontalExtend) {
        H[i + 1][j + 1] = horizontalOpen;
        DH[i + 1][j + 1] = kMatch;
      } else {
        H[i + 1][j + 1] = horizontalExtend;
        DH[i + 1][j + 1] = kHorizontalGap;
      }

      // diag: (i, j), main column i against second column j.
      const double fromMatch = M[i][j] + s;
      const double fromVertical = V[i][j] + s;
      const double fromHorizontal = H[i][j] + s;
      if (fromMatch >= fromVertical && fromMatch >= fromHorizontal) {
        M[i + 1][j + 1] = fromMatch;
        DM[i + 1][j + 1] = kMatch;
      } else if (fromVertical >= fromMatch && fromVertical >= fromHorizontal) {
        M[i + 1][j + 1] = fromVertical;
        DM[i + 1][j + 1] = kVerticalGap;
      } else {
        M[i + 1][j + 1] = fromHorizontal;
        DM[i + 1][j + 1] = kHorizontalGap;
      }
    }
  }

  const double endMatch = M[n][m];
  const double endVertical = V[n][m];
  const double endHorizontal = H[n][m];
  if (endMatch >= endVertical && endMatch >= endHorizontal) return 1.0;
  if (endVertical >= endMatch && endVertical >= endHorizontal) return 2.0;
  return 3.0;
}

}  // namespace pelorine
