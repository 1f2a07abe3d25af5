/*
 * Builds columns for inserted residues and puts pending ones into the profile.
 */
#include "align/ProfileEdits.hpp"

#include "sequence/FatalError.hpp"

namespace pelorine {

Column residueColumn(std::int32_t code, int sequence) {
  Column column;
  Site& site = column.siteFor(code);
  site.weight = 1;
  site.supporters[sequence] = 1;
  return column;
}

// With positions 2 and 5, 5 goes in first; starting with 2 would put the other one column too
// early.
void insertPendingColumns(Profile& P, const PendingColumns& pending) {
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    P.columns.insert(P.columns.begin() + it->first, it->second);
}

void refuseCodeWithoutLetter(std::int32_t code, const std::string& alphabet) {
  throw FatalError("Error: residue code " + std::to_string(code) + " has no letter in the alphabet \"" + alphabet +
                   "\"\n");
}

}  // namespace pelorine
