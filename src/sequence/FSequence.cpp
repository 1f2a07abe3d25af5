#include "sequence/FSequence.hpp"

#include <algorithm>

#include "sequence/Alphabet.hpp"

namespace pelorine {

FSequence::FSequence(const std::string& name_, const std::string& residues_, const std::string& alphabet)
    : name(name_), residues(residues_) {
  residueCodes.reserve(residues.size());
  for (char c : residues) residueCodes.push_back(residueCode(alphabet, c));
}

void assignLengthWeights(std::vector<FSequence>& sequences) {
  std::size_t longest = 0;
  for (const FSequence& sequence : sequences) longest = std::max(longest, sequence.residues.size());
  // With only empty records there is no length to share; 0.0 keeps them marked
  // as empty instead of turning into NaN.
  for (FSequence& sequence : sequences) {
    sequence.weight = longest == 0 ? 0.0
                                   : static_cast<double>(sequence.residues.size()) / static_cast<double>(longest);
  }
}

}  // namespace pelorine
