/*
 * Turns gapped rows into residue columns and back. residueColumnsOf drops the columns without
 * residues and numbers the rest; rowsOf starts from rows of gaps and puts each row's letters at
 * the columns its residues have by then.
 */
#include "polish/ResidueColumns.hpp"

#include <cstddef>

namespace pelorine::polish {

namespace {
constexpr char kGapLetter = '-';
}

ResidueColumns residueColumnsOf(const std::vector<std::string>& rows) {
  ResidueColumns columns;
  std::size_t length = 0;
  for (const std::string& row : rows) length = row.size() > length ? row.size() : length;
  // -1 marks a column with no residue so far, 0 one that has some; the loop below turns each 0
  // into the new column number. Rows "A-C" and "G--" give 0, -1, 0 and then 0, -1, 1, with width
  // 2.
  std::vector<std::int32_t> kept(length, -1);
  for (const std::string& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c] != kGapLetter) kept[c] = 0;
    }
  }
  std::int32_t width = 0;
  for (std::int32_t& column : kept) {
    if (column == 0) column = width++;
  }
  columns.width = width;
  // The leading 0 makes rowLength a plain difference and gives rows() 0 for no input.
  columns.rowStart.push_back(0);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (std::size_t c = 0; c < rows[k].size(); ++c) {
      if (rows[k][c] == kGapLetter) continue;
      columns.rowOf.push_back(static_cast<std::int32_t>(k));
      columns.columnOf.push_back(kept[c]);
    }
    columns.rowStart.push_back(static_cast<std::int32_t>(columns.columnOf.size()));
  }
  return columns;
}

std::vector<std::string> rowsOf(const ResidueColumns& columns, const std::vector<std::string>& letters) {
  std::vector<std::string> rows;
  rows.reserve(letters.size());
  for (std::int32_t k = 0; k < columns.rows(); ++k) {
    std::string row(static_cast<std::size_t>(columns.width), kGapLetter);
    const std::string& own = letters[static_cast<std::size_t>(k)];
    for (std::int32_t r = 0; r < columns.rowLength(k); ++r) {
      row[static_cast<std::size_t>(columns.columnOf[static_cast<std::size_t>(columns.rowStart[k] + r)])] =
          own[static_cast<std::size_t>(r)];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pelorine::polish
