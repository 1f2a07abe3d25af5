// What the fine-tuning walks do to the main profile, reference and fast alike: a
// matched residue folded into its column, a residue against a gap kept as a pending
// column, the pending columns inserted once the walk is over; and the letter a
// residue code is written as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "profile/Profile.hpp"

namespace pelorine {

// Folds residue `code` of sequence `sequence` into main column mainColumn: support
// for the Site of that code, or a new Site. Returns whether the profile changed (a
// sequence never supports one Site twice). Inline, as the walks call it per residue.
inline bool foldResidue(Profile& P, int mainColumn, std::int32_t code, int sequence) {
  if (P.hasResidue(mainColumn, code)) {
    if (P.isSupporter(mainColumn, code, sequence)) return false;
    P.addSupport(mainColumn, code, 1, sequence);
    return true;
  }
  Site fresh;
  fresh.weight = 1;
  fresh.supporters[sequence] = 1;
  P.columns[mainColumn].siteFor(code) = fresh;
  return true;
}

// The one-Site column a residue of sequence `sequence` becomes when it is inserted.
Column residueColumn(std::int32_t code, int sequence);

// Pending columns by position: position i means "in front of the column that has
// index i now". Inserted from the back, so that the positions still to come stay
// valid.
using PendingColumns = std::map<int, Column>;

// Keeps the column of a residue that a fine-tuning traceback sets against a gap at
// position i. A traceback meets a run of horizontal steps at one row from the run's
// last residue to its first, and the residue met last replaces the others: the run's
// first in sequence order stays, and the next pass places the rest.
inline void pendResidueAgainstGap(PendingColumns& pending, int position, Column&& column) {
  pending[position] = std::move(column);
}

void insertPendingColumns(Profile& P, const PendingColumns& pending);

// The letter of code in alphabet; a code without one ends the run.
[[noreturn]] void refuseCodeWithoutLetter(std::int32_t code, const std::string& alphabet);
inline char letterOf(std::int32_t code, const std::string& alphabet) {
  if (code < 0 || static_cast<std::size_t>(code) >= alphabet.size()) refuseCodeWithoutLetter(code, alphabet);
  return alphabet[static_cast<std::size_t>(code)];
}

}  // namespace pelorine
