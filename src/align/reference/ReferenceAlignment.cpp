#include "align/reference/ReferenceAlignment.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

#include "align/ProfileEdits.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

bool alignToProfile(const FNW& aligner, const Profile& P, const Profile& Q, std::string& alignedText,
                    const std::string& alphabet) {
  std::size_t i = P.columns.size();
  std::size_t j = Q.columns.size();
  FillTables tables(i + 1, j + 1);
  std::uint64_t state = static_cast<std::uint64_t>(aligner.fillScoreMatrices(
      P, Q, tables.M, tables.V, tables.H, tables.DM, tables.DV, tables.DH, aligner.motifMatrix()));

  // Collected back to front. The order of the tests matters: once the sequence is
  // used up every remaining main column is a gap, and reaching the top row with
  // residues left means an insertion, whatever the state says.
  std::string reversed;
  reversed.reserve(i);
  while (true) {
    if (i == 0 && j == 0) {
      alignedText.assign(reversed.rbegin(), reversed.rend());
      return false;
    }
    if (i == 0) return true;
    if (j == 0 || state == kVerticalGap) {
      reversed.push_back('-');
      state = tables.DV[i][j];
      --i;
    } else if (state == kHorizontalGap) {
      return true;
    } else if (state == kMatch) {
      const Column& residue = Q.columns[j - 1];
      assert(!residue.sites.empty());
      reversed.push_back(letterOf(residue.sites.begin()->first, alphabet));
      state = tables.DM[i][j];
      --i;
      --j;
    } else {
      throw FatalError("Unknown Direction!\n", Stream::Out);
    }
  }
}

}  // namespace pelorine
