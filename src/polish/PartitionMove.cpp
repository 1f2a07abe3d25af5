#include "polish/PartitionMove.hpp"

#include <algorithm>
#include <limits>

namespace pelorine::polish {
namespace {

constexpr std::int64_t kUnreached = std::numeric_limits<std::int64_t>::min() / 4;

// Each column's index among the columns of the first group and of the second
// (-1 where the group has no residue there); gives both groups' column counts.
std::pair<std::int32_t, std::int32_t> groupColumns(const ResidueColumns& columns, const std::vector<char>& inFirst,
                                                   std::vector<std::int32_t>& firstIndex,
                                                   std::vector<std::int32_t>& secondIndex) {
  firstIndex.assign(static_cast<std::size_t>(columns.width), -1);
  secondIndex.assign(static_cast<std::size_t>(columns.width), -1);
  for (std::int32_t g = 0; g < columns.residues(); ++g) {
    const std::size_t c = static_cast<std::size_t>(columns.columnOf[static_cast<std::size_t>(g)]);
    (inFirst[static_cast<std::size_t>(columns.rowOf[static_cast<std::size_t>(g)])] ? firstIndex : secondIndex)[c] = 0;
  }
  std::int32_t n = 0;
  std::int32_t m = 0;
  for (std::int32_t c = 0; c < columns.width; ++c) {
    if (firstIndex[static_cast<std::size_t>(c)] == 0) firstIndex[static_cast<std::size_t>(c)] = n++;
    if (secondIndex[static_cast<std::size_t>(c)] == 0) secondIndex[static_cast<std::size_t>(c)] = m++;
  }
  return {n, m};
}

}  // namespace

MoveResult evaluateMove(const ResidueColumns& columns, const ResidueLibrary& library, const std::vector<char>& inFirst,
                        std::int64_t cellLimit, std::int32_t halfWidth, MoveWorkspace& work) {
  const auto [n, m] = groupColumns(columns, inFirst, work.firstIndex, work.secondIndex);
  MoveResult result;
  if (n == 0 || m == 0) return result;
  std::vector<Step> present;
  present.reserve(static_cast<std::size_t>(columns.width));
  for (std::int32_t c = 0; c < columns.width; ++c) {
    const bool first = work.firstIndex[static_cast<std::size_t>(c)] >= 0;
    const bool second = work.secondIndex[static_cast<std::size_t>(c)] >= 0;
    present.push_back(first && second ? kBoth : (first ? kRowOnly : kColumnOnly));
  }
  const Band band = bandAround(n, m, present, cellLimit, std::min(8, halfWidth), halfWidth);
  work.scores.assign(static_cast<std::size_t>(band.cells()), 0);

  // The weights between the groups, read from the side with fewer residues.
  std::int64_t firstResidues = 0;
  for (std::int32_t k = 0; k < columns.rows(); ++k) firstResidues += inFirst[static_cast<std::size_t>(k)] ? columns.rowLength(k) : 0;
  const bool fromFirst = 2 * firstResidues <= columns.residues();
  // Every pair of rows across the cut is met once, from its row on that side.
  for (std::int32_t k = 0; k < columns.rows(); ++k) {
    if ((inFirst[static_cast<std::size_t>(k)] != 0) != fromFirst) continue;
    for (const std::int32_t p : library.pairsOf(k)) {
      const PairWeights& pair = library.pairs()[static_cast<std::size_t>(p)];
      const std::int32_t other = pair.first == k ? pair.second : pair.first;
      if ((inFirst[static_cast<std::size_t>(other)] != 0) == fromFirst) continue;
      const bool firstRowInFirst = inFirst[static_cast<std::size_t>(pair.first)] != 0;
      const std::int32_t* ca = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(pair.first)];
      const std::int32_t* cb = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(pair.second)];
      for (std::size_t x = 0; x + 1 < pair.start.size(); ++x) {
        for (std::int32_t e = pair.start[x]; e < pair.start[x + 1]; ++e) {
          const std::int32_t columnA = ca[x];
          const std::int32_t columnB = cb[pair.column[static_cast<std::size_t>(e)]];
          const std::int32_t i = 1 + work.firstIndex[static_cast<std::size_t>(firstRowInFirst ? columnA : columnB)];
          const std::int32_t j = 1 + work.secondIndex[static_cast<std::size_t>(firstRowInFirst ? columnB : columnA)];
          if (band.holds(i, j)) work.scores[static_cast<std::size_t>(band.at(i, j))] += pair.weight[static_cast<std::size_t>(e)];
        }
      }
    }
  }

  // Best arrangement, and among the best the one with the most steps of the present
  // arrangement: where the library says nothing the columns stay as they are. Both
  // in one whole number, the score times more than the longest path plus the
  // steps kept. On equal values a pairing of columns goes before a column of the
  // first group alone, and that before one of the second group alone.
  const std::int64_t scale = static_cast<std::int64_t>(n) + m + 1;
  constexpr std::uint8_t kOffPath = 3;
  work.arrivals.assign(static_cast<std::size_t>(band.cells()), kOffPath);
  std::int64_t presentScore = 0;
  {
    std::int32_t i = 0;
    std::int32_t j = 0;
    for (const Step step : present) {
      i += step != kColumnOnly ? 1 : 0;
      j += step != kRowOnly ? 1 : 0;
      const std::size_t cell = static_cast<std::size_t>(band.at(i, j));
      work.arrivals[cell] = step;
      if (step == kBoth) presentScore += work.scores[cell];
    }
  }
  work.directions.assign(static_cast<std::size_t>(band.cells()), 0);
  work.previousRow.assign(static_cast<std::size_t>(m) + 1, kUnreached);
  work.currentRow.assign(static_cast<std::size_t>(m) + 1, kUnreached);
  // Cells outside a row's band hold kUnreached, far enough below every reachable
  // value (all are at least 0) that no sum of scores brings it up to one.
  {
    std::int64_t* row = work.currentRow.data();
    const std::uint8_t* arrival = work.arrivals.data();
    std::uint8_t* direction = work.directions.data();
    row[0] = 0;
    for (std::int32_t j = 1; j <= band.hi[0]; ++j) {
      row[j] = row[j - 1] + (arrival[j] == kColumnOnly ? 1 : 0);
      direction[j] = kColumnOnly;
    }
    std::swap(work.previousRow, work.currentRow);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t lo = band.lo[static_cast<std::size_t>(i)];
    const std::int32_t hi = band.hi[static_cast<std::size_t>(i)];
    // The buffer holds the row before the previous one: only its band was written.
    if (i >= 2) {
      std::fill(work.currentRow.begin() + band.lo[static_cast<std::size_t>(i) - 2],
                work.currentRow.begin() + band.hi[static_cast<std::size_t>(i) - 2] + 1, kUnreached);
    }
    const std::int64_t* previous = work.previousRow.data();
    std::int64_t* row = work.currentRow.data();
    const std::int64_t base = band.offset[static_cast<std::size_t>(i)] - lo;
    const std::int64_t* score = work.scores.data();
    const std::uint8_t* arrival = work.arrivals.data();
    std::uint8_t* direction = work.directions.data();
    std::int32_t j = lo;
    if (j == 0) {
      row[0] = previous[0] + (arrival[base] == kRowOnly ? 1 : 0);
      direction[base] = kRowOnly;
      j = 1;
    }
    for (; j <= hi; ++j) {
      const std::int64_t cell = base + j;
      const std::uint8_t kept = arrival[cell];
      std::int64_t best = previous[j - 1] + score[cell] * scale + (kept == kBoth ? 1 : 0);
      std::uint8_t from = kBoth;
      const std::int64_t down = previous[j] + (kept == kRowOnly ? 1 : 0);
      if (down > best) {
        best = down;
        from = kRowOnly;
      }
      const std::int64_t right = row[j - 1] + (kept == kColumnOnly ? 1 : 0);
      if (right > best) {
        best = right;
        from = kColumnOnly;
      }
      row[j] = best;
      direction[cell] = from;
    }
    std::swap(work.previousRow, work.currentRow);
  }
  // The steps kept add less than one unit of score.
  const std::int64_t bestScore = work.previousRow[static_cast<std::size_t>(m)] / scale;
  result.gain = bestScore - presentScore;
  if (result.gain <= 0) return result;
  std::int32_t i = n;
  std::int32_t j = m;
  while (i > 0 || j > 0) {
    const Step step = static_cast<Step>(work.directions[static_cast<std::size_t>(band.at(i, j))]);
    result.path.push_back(step);
    if (step != kColumnOnly) --i;
    if (step != kRowOnly) --j;
  }
  std::reverse(result.path.begin(), result.path.end());
  return result;
}

void applyMove(ResidueColumns& columns, const std::vector<char>& inFirst, const std::vector<Step>& path) {
  std::vector<std::int32_t> firstIndex;
  std::vector<std::int32_t> secondIndex;
  const auto [n, m] = groupColumns(columns, inFirst, firstIndex, secondIndex);
  std::vector<std::int32_t> firstColumn(static_cast<std::size_t>(n));
  std::vector<std::int32_t> secondColumn(static_cast<std::size_t>(m));
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::int32_t width = 0;
  for (const Step step : path) {
    if (step != kColumnOnly) firstColumn[static_cast<std::size_t>(i++)] = width;
    if (step != kRowOnly) secondColumn[static_cast<std::size_t>(j++)] = width;
    ++width;
  }
  for (std::int32_t g = 0; g < columns.residues(); ++g) {
    std::int32_t& c = columns.columnOf[static_cast<std::size_t>(g)];
    c = inFirst[static_cast<std::size_t>(columns.rowOf[static_cast<std::size_t>(g)])]
            ? firstColumn[static_cast<std::size_t>(firstIndex[static_cast<std::size_t>(c)])]
            : secondColumn[static_cast<std::size_t>(secondIndex[static_cast<std::size_t>(c)])];
  }
  columns.width = width;
}

}  // namespace pelorine::polish
