#include "align/reference/ReferenceFineTuning.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "align/ProfileEdits.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

void fineTuneProfile(const FNW& aligner, Profile& P, const Profile& Q, int sequenceIndex) {
  std::size_t i = P.columns.size();
  std::size_t j = Q.columns.size();
  FillTables tables(i + 1, j + 1);
  std::uint64_t state = static_cast<std::uint64_t>(aligner.fillScoreMatrices(
      P, Q, tables.M, tables.V, tables.H, tables.DM, tables.DV, tables.DH, aligner.motifMatrix()));

  // Position i means "in front of the column that has index i now".
  PendingColumns pendingInsertions;
  while (i != 0 || j != 0) {
    std::uint64_t step = state;
    if (i == 0) {
      step = kHorizontalGap;
    } else if (j == 0) {
      step = kVerticalGap;
    }

    if (step == kVerticalGap) {
      state = tables.DV[i][j];
      --i;
    } else if (step == kHorizontalGap) {
      pendResidueAgainstGap(pendingInsertions, static_cast<int>(i), Column(Q.columns[j - 1]));
      state = tables.DH[i][j];
      --j;
    } else if (step == kMatch) {
      const int column = static_cast<int>(i - 1);
      // Matching only ever adds support, and never twice for one sequence, so the
      // column count stays and every row index of the tables stays valid.
      for (const auto& [code, site] : Q.columns[j - 1].sites) foldResidue(P, column, code, sequenceIndex);
      state = tables.DM[i][j];
      --i;
      --j;
    } else {
      throw FatalError("Unknown Direction!\n", Stream::Out);
    }
  }

  insertPendingColumns(P, pendingInsertions);
}

}  // namespace pelorine
