/*
 * Chooses which cells of an alignment table are worth visiting. It starts from the whole table and
 * narrows each row around the path only when the cell limit is exceeded; the row offsets are
 * summed last, because they depend on the final bounds.
 */
#include "polish/Band.hpp"

#include <algorithm>

namespace pelorine::polish {

Band bandAround(std::int32_t n, std::int32_t m, const std::vector<Step>& path, std::int64_t cellLimit,
                std::int32_t minimumHalfWidth, std::int32_t maximumHalfWidth) {
  Band band;
  band.n = n;
  band.m = m;
  band.lo.assign(static_cast<std::size_t>(n) + 1, 0);
  band.hi.assign(static_cast<std::size_t>(n) + 1, m);
  const std::int64_t whole = (static_cast<std::int64_t>(n) + 1) * (static_cast<std::int64_t>(m) + 1);
  if (whole > cellLimit) {
    // Twice the half width times the rows should come near the limit: n = m = 999 and a limit of
    // 100000 give 100000 / 2000 = 50. The minimum is applied last, so it wins over the limit, m
    // and the maximum.
    const std::int64_t fitting = cellLimit / (2 * (static_cast<std::int64_t>(n) + 1));
    const std::int32_t halfWidth =
        static_cast<std::int32_t>(std::max<std::int64_t>(minimumHalfWidth, std::min<std::int64_t>({fitting, m, maximumHalfWidth})));
    // The path's first and last column in each row.
    std::vector<std::int32_t> first(static_cast<std::size_t>(n) + 1, 0);
    std::vector<std::int32_t> last(static_cast<std::size_t>(n) + 1, 0);
    std::int32_t i = 0;
    std::int32_t j = 0;
    for (const Step step : path) {
      if (step != kColumnOnly) {
        ++i;
        // j has not moved yet, so a kBoth step enters the new row one column further on, while a
        // kRowOnly step enters it in column j.
        first[static_cast<std::size_t>(i)] = j + (step == kBoth ? 1 : 0);
      }
      if (step != kRowOnly) ++j;
      last[static_cast<std::size_t>(i)] = j;
    }
    for (std::int32_t row = 0; row <= n; ++row) {
      band.lo[static_cast<std::size_t>(row)] = std::max(0, first[static_cast<std::size_t>(row)] - halfWidth);
      band.hi[static_cast<std::size_t>(row)] = std::min(m, last[static_cast<std::size_t>(row)] + halfWidth);
    }
  }
  // The extra last entry becomes the total that cells() reads.
  band.offset.assign(static_cast<std::size_t>(n) + 2, 0);
  for (std::int32_t row = 0; row <= n; ++row) {
    band.offset[static_cast<std::size_t>(row) + 1] =
        band.offset[static_cast<std::size_t>(row)] + (band.hi[static_cast<std::size_t>(row)] - band.lo[static_cast<std::size_t>(row)] + 1);
  }
  return band;
}

}  // namespace pelorine::polish
