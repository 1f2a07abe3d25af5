// The cells a two-sequence or two-group dynamic program visits: row i (0 .. n)
// holds the columns lo[i] .. hi[i] (0 .. m), both never falling from one row to
// the next, so that (0, 0) and (n, m) are cells and every cell is reached from
// cells of the band. A band around a given path keeps that path whole.
#pragma once

#include <cstdint>
#include <vector>

namespace pelorine::polish {

struct Band {
  std::int32_t n = 0;
  std::int32_t m = 0;
  std::vector<std::int32_t> lo;
  std::vector<std::int32_t> hi;
  // Index of row i's first cell in a table holding the band's cells row by row.
  std::vector<std::int64_t> offset;

  bool holds(std::int32_t i, std::int32_t j) const { return i >= 0 && i <= n && j >= lo[i] && j <= hi[i]; }
  std::int64_t at(std::int32_t i, std::int32_t j) const { return offset[i] + (j - lo[i]); }
  std::int64_t cells() const { return offset[n + 1]; }
};

// A path of steps: 0 both advance, 1 only the row index i, 2 only the column index j.
enum Step : std::uint8_t { kBoth = 0, kRowOnly = 1, kColumnOnly = 2 };

// The whole table when it has at most cellLimit cells, else the path's cells
// widened by halfWidth on either side, halfWidth chosen so that the band holds
// about cellLimit cells, at least minimumHalfWidth and at most maximumHalfWidth.
Band bandAround(std::int32_t n, std::int32_t m, const std::vector<Step>& path, std::int64_t cellLimit,
                std::int32_t minimumHalfWidth, std::int32_t maximumHalfWidth);

}  // namespace pelorine::polish
