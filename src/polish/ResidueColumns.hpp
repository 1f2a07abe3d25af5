// An alignment seen as the column of every residue: the polishing moves change
// only where residues stand, never which residues a row holds, so a row's letters
// are kept aside and written back in their new columns at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelorine::polish {

struct ResidueColumns {
  // The residues of all rows one after the other: row k's residue r is residue
  // rowStart[k] + r. rowStart has one more entry than there are rows.
  std::vector<std::int32_t> rowStart;
  // The row of each residue.
  std::vector<std::int32_t> rowOf;
  // The column of each residue; within a row strictly increasing.
  std::vector<std::int32_t> columnOf;
  std::int32_t width = 0;

  std::int32_t rows() const { return static_cast<std::int32_t>(rowStart.size()) - 1; }
  std::int32_t residues() const { return rowStart.back(); }
  std::int32_t rowLength(std::int32_t row) const { return rowStart[row + 1] - rowStart[row]; }
};

// The columns of the residues of equally long gapped rows ('-' is the gap, every
// other character a residue); columns that hold no residue are left out.
ResidueColumns residueColumnsOf(const std::vector<std::string>& rows);

// The rows again: each row's own residue letters, in order, in their columns.
std::vector<std::string> rowsOf(const ResidueColumns& columns, const std::vector<std::string>& letters);

}  // namespace pelorine::polish
