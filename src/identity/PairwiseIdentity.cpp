#include "identity/PairwiseIdentity.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "identity/PairTerms.hpp"
#include "sequence/Alphabet.hpp"

namespace pelorine {

// The three per-pair percentages are summed separately over all pairs and averaged
// at the end; a single row, or a pair without residues, leaves a 0/0 in the result.
double meanPairwiseIdentity(const std::vector<std::string>& rows) {
  const std::size_t n = rows.size();
  double shorterSum = 0;
  double meanSum = 0;
  double columnSum = 0;
  std::int32_t P = 0;
  for (std::size_t a = 0; a + 1 < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const std::string& Ra = rows[a];
      const std::string& Rb = rows[b];
      const std::int32_t La = residueCount(Ra);
      const std::int32_t Lb = residueCount(Rb);
      const std::int32_t E = static_cast<std::int32_t>(Ra.size());
      const std::int32_t shorter = std::min(La, Lb);
      std::int32_t ident = 0;
      std::int32_t same = 0;
      // The pair is compared over the whole of Ra. A later row may still end first
      // (trimming can shorten it, and a row only has to be as long as the first):
      // there Rb counts as a gap, never read past its end.
      for (std::size_t j = 0; j < Ra.size(); ++j) {
        const char rbj = j < Rb.size() ? Rb[j] : kGap;
        if (Ra[j] != kGap && rbj != kGap && Ra[j] == rbj) ++ident;
        if (Ra[j] == rbj) ++same;
      }
      meanSum += meanTerm(ident, La + Lb);
      shorterSum += shorterTerm(ident, shorter);
      columnSum += columnTerm(same, E);
      ++P;
    }
  }
  const double pairs = static_cast<double>(P);
  return (shorterSum / pairs + meanSum / pairs + columnSum / pairs) / 3.0;
}

}  // namespace pelorine
