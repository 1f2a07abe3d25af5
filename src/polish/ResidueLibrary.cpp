/*
 * Builds a sparse table of whole-number weights for pairs of residues and scores an alignment by
 * the weights of the pairs that share a column. buildLibrary chooses the row pairs, gets each
 * pair's posteriors inside a band around the present alignment, may discount near copies and mix
 * in evidence from third rows, and then rounds the posteriors to weights. A pair's index p in the
 * chosen list ties everything together: posteriors, distances, factors and weights are parallel
 * arrays over it. Parallel loops write only to slot p of their results and take scratch space by
 * the member number, so settings.threads must be the real thread count, at least 1. rowDistances
 * comes first, since its matrix decides which pairs are chosen in large sets.
 */
#include "polish/ResidueLibrary.hpp"

#include <algorithm>
#include <cctype>

#include "polish/Parallel.hpp"

namespace pelorine::polish {
namespace {

using Pair = std::pair<std::int32_t, std::int32_t>;

// The two rows' residues in the order the alignment interleaves them.
std::vector<Step> pathBetween(const ResidueColumns& columns, std::int32_t a, std::int32_t b) {
  std::vector<Step> path;
  const std::int32_t* ca = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(a)];
  const std::int32_t* cb = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(b)];
  const std::int32_t na = columns.rowLength(a);
  const std::int32_t nb = columns.rowLength(b);
  std::int32_t x = 0;
  std::int32_t y = 0;
  while (x < na || y < nb) {
    // The end tests come before the column comparisons, so neither row is read past its last
    // residue. With columns {0, 2} for a and {0, 1} for b the steps are kBoth, kColumnOnly,
    // kRowOnly: the shared column 0, then b's column 1, then a's column 2.
    if (y == nb || (x < na && ca[x] < cb[y])) {
      path.push_back(kRowOnly);
      ++x;
    } else if (x == na || cb[y] < ca[x]) {
      path.push_back(kColumnOnly);
      ++y;
    } else {
      path.push_back(kBoth);
      ++x;
      ++y;
    }
  }
  return path;
}

// Gives each pair once, the smaller row first, in ascending order; the later steps rely on the
// smaller row being first. Up to allPairsUpTo rows every pair is taken. Beyond that each row adds
// at most neighbours + spread pairs, so the work grows with the number of rows and not with its
// square.
std::vector<Pair> chosenPairs(std::int32_t rows, const std::vector<std::vector<float>>& distances,
                              const LibrarySettings& settings) {
  std::vector<Pair> pairs;
  if (rows <= settings.allPairsUpTo) {
    for (std::int32_t a = 0; a < rows; ++a) {
      for (std::int32_t b = a + 1; b < rows; ++b) pairs.emplace_back(a, b);
    }
    return pairs;
  }
  for (std::int32_t a = 0; a < rows; ++a) {
    std::vector<std::pair<float, std::int32_t>> others;
    for (std::int32_t b = 0; b < rows; ++b) {
      if (b != a) others.emplace_back(distances[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)], b);
    }
    const std::size_t keep = std::min<std::size_t>(others.size(), static_cast<std::size_t>(settings.neighbours));
    // Equal distances fall back on the row number, so the choice of neighbours is the same on
    // every run.
    std::sort(others.begin(), others.end());
    for (std::size_t k = 0; k < keep; ++k) pairs.emplace_back(std::min(a, others[k].second), std::max(a, others[k].second));
    // And rows at evenly spaced places further down the order, so that the library
    // also ties distant clusters together.
    const std::size_t further = others.size() - keep;
    for (std::int32_t k = 1; k <= settings.spread && further > 0; ++k) {
      // Dividing by spread + 1 keeps the places inside the list and off its very start and end
      // when enough rows remain. With keep 10, further 10 and spread 4 they are 12, 14, 16 and 18.
      // With further 2 they are 10, 10, 11 and 11; such repeats go in the clean-up below.
      const std::size_t at = keep + further * static_cast<std::size_t>(k) / (static_cast<std::size_t>(settings.spread) + 1);
      pairs.emplace_back(std::min(a, others[at].second), std::max(a, others[at].second));
    }
  }
  // Two rows often choose each other, and a pair listed twice would have its weights counted twice
  // in the objective. Sorting brings the copies together for unique.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// Row a's partners in the pair list, ascending, with the pair's index.
std::vector<std::vector<Pair>> partnersOf(std::int32_t rows, const std::vector<Pair>& pairs) {
  std::vector<std::vector<Pair>> partners(static_cast<std::size_t>(rows));
  // Each pair is entered under both of its rows with the same index, so its posteriors can be
  // found from either side.
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    partners[static_cast<std::size_t>(pairs[p].first)].emplace_back(pairs[p].second, static_cast<std::int32_t>(p));
    partners[static_cast<std::size_t>(pairs[p].second)].emplace_back(pairs[p].first, static_cast<std::int32_t>(p));
  }
  // throughThirdSequences merges two of these lists side by side, which works only if both ascend
  // by row.
  for (auto& list : partners) std::sort(list.begin(), list.end());
  return partners;
}

// One round through third sequences: for every pair (a, b), the posterior of x
// against y becomes (2 P_ab(x, y) + sum over z of w_z sum over r of P_az(x, r) P_zb(r, y))
// divided by the weight counted (2 plus the weights w_z of the z that are paired
// with both a and b), summed in the order of z, r and then the entries.
std::vector<SparseRows> throughThirdSequences(const ResidueColumns& columns, const std::vector<Pair>& pairs,
                                              const std::vector<SparseRows>& posteriors, const std::vector<double>& rowWeights,
                                              const LibrarySettings& settings) {
  const std::vector<std::vector<Pair>> partners = partnersOf(columns.rows(), pairs);
  std::vector<SparseRows> byColumn(pairs.size());
  // Posteriors are stored by the residues of a pair's smaller row. Walking from a to z to b may
  // need the other direction, so all transposed tables are made before the main loop, which then
  // only reads them.
  forEachItem(pairs.size(), settings.threads, [&](std::size_t p, int) {
    byColumn[p] = transposed(posteriors[p], columns.rowLength(pairs[p].second));
  });
  // Rows of row `from`'s residues against row `to`'s, by the pair's index.
  auto rowsFrom = [&](std::int32_t from, std::int32_t to, std::int32_t pair) -> const SparseRows& {
    // The smaller row is first in every pair, so the comparison alone tells whether the stored
    // table or its transpose has its rows in the wanted direction.
    return from < to ? posteriors[static_cast<std::size_t>(pair)] : byColumn[static_cast<std::size_t>(pair)];
  };
  std::vector<SparseRows> result(pairs.size());
  std::vector<std::vector<double>> sums(static_cast<std::size_t>(settings.threads));
  std::vector<std::vector<std::int32_t>> touched(static_cast<std::size_t>(settings.threads));
  forEachItem(pairs.size(), settings.threads, [&](std::size_t p, int member) {
    const auto [a, b] = pairs[p];
    std::vector<double>& sum = sums[static_cast<std::size_t>(member)];
    std::vector<std::int32_t>& hit = touched[static_cast<std::size_t>(member)];
    // All zeros here, and each x puts the entries it touched back to zero, so the whole of b's
    // length is cleared once per pair and not once per residue.
    sum.assign(static_cast<std::size_t>(columns.rowLength(b)), 0.0);
    // The z paired with both, with the pairs (a, z) and (z, b).
    struct Third {
      std::int32_t z, az, zb;
    };
    std::vector<Third> via;
    // The direct posterior has weight 2. With a direct value of 0.6 and one third row of weight 1
    // whose path gives 0.9, the result is (1.2 + 0.9) / 3 = 0.7.
    double counted = 2.0;
    const auto& pa = partners[static_cast<std::size_t>(a)];
    const auto& pb = partners[static_cast<std::size_t>(b)];
    std::size_t u = 0;
    std::size_t v = 0;
    // Merges the two ascending partner lists to find the rows present in both, in time
    // proportional to their lengths.
    while (u < pa.size() && v < pb.size()) {
      if (pa[u].first < pb[v].first) {
        ++u;
      } else if (pb[v].first < pa[u].first) {
        ++v;
      } else {
        if (pa[u].first != b && pa[u].first != a) {
          via.push_back({pa[u].first, pa[u].second, pb[v].second});
          // The weight counts even where z has nothing to say about a given x and y, so a third
          // row that does not support a match lowers it: 0.6 alone becomes 1.2 / 3 = 0.4.
          counted += rowWeights[static_cast<std::size_t>(pa[u].first)];
        }
        ++u;
        ++v;
      }
    }
    const SparseRows& direct = posteriors[p];
    SparseRows out;
    out.start.assign(static_cast<std::size_t>(columns.rowLength(a)) + 1, 0);
    for (std::int32_t x = 0; x < columns.rowLength(a); ++x) {
      hit.clear();
      auto add = [&](std::int32_t y, double value) {
        // A sum of zero marks a y not yet met for this x. The list in hit spares a scan of the
        // whole of row b when the sums are divided and cleared.
        if (sum[static_cast<std::size_t>(y)] == 0.0) hit.push_back(y);
        sum[static_cast<std::size_t>(y)] += value;
      };
      for (std::int32_t e = direct.start[static_cast<std::size_t>(x)]; e < direct.start[static_cast<std::size_t>(x) + 1]; ++e) {
        add(direct.column[static_cast<std::size_t>(e)], 2.0 * static_cast<double>(direct.value[static_cast<std::size_t>(e)]));
      }
      for (const Third& third : via) {
        const std::int32_t z = third.z;
        const double weight = rowWeights[static_cast<std::size_t>(z)];
        const SparseRows& az = rowsFrom(a, z, third.az);
        const SparseRows& zb = rowsFrom(z, b, third.zb);
        // Follows x to each residue r of z and from there to each y of b, multiplying the two
        // posteriors; paths that meet at the same y add up.
        for (std::int32_t e = az.start[static_cast<std::size_t>(x)]; e < az.start[static_cast<std::size_t>(x) + 1]; ++e) {
          const std::int32_t r = az.column[static_cast<std::size_t>(e)];
          const double first = weight * static_cast<double>(az.value[static_cast<std::size_t>(e)]);
          for (std::int32_t f = zb.start[static_cast<std::size_t>(r)]; f < zb.start[static_cast<std::size_t>(r) + 1]; ++f) {
            add(zb.column[static_cast<std::size_t>(f)], first * static_cast<double>(zb.value[static_cast<std::size_t>(f)]));
          }
        }
      }
      // The hits come in the order the paths reached them; sorting keeps the columns of every
      // output row ascending.
      std::sort(hit.begin(), hit.end());
      for (const std::int32_t y : hit) {
        const double value = sum[static_cast<std::size_t>(y)] / counted;
        sum[static_cast<std::size_t>(y)] = 0.0;
        // Products through third rows create many tiny entries, and dropping them keeps the tables
        // sparse from round to round. The plain threshold fits here because this step runs only
        // when every pair of rows is in the list.
        if (value >= settings.threshold) {
          out.column.push_back(y);
          out.value.push_back(static_cast<float>(std::min(value, 1.0)));
        }
      }
      // Set even when nothing was kept for x, so an empty row has equal start and end.
      out.start[static_cast<std::size_t>(x) + 1] = static_cast<std::int32_t>(out.column.size());
    }
    result[p] = std::move(out);
  });
  return result;
}

// Adding one half before the cast rounds to the nearest whole number, which holds for values that
// are not negative. A scaled value of 2.5 gives 3, while 0.4 gives 0 and is dropped by weightsOf.
std::int32_t quantised(float value, double factor) {
  return static_cast<std::int32_t>(static_cast<double>(value) * factor * kWeightScale + 0.5);
}

// The share of the pair model's expected matches that pair identical codes: one
// minus it is the pair's distance, whatever the alignment it was given.
double posteriorDistance(const SparseRows& posteriors, const std::vector<std::uint8_t>& first,
                         const std::vector<std::uint8_t>& second) {
  double same = 0.0;
  double all = 0.0;
  for (std::int32_t x = 0; x < posteriors.rows(); ++x) {
    for (std::int32_t e = posteriors.start[static_cast<std::size_t>(x)]; e < posteriors.start[static_cast<std::size_t>(x) + 1]; ++e) {
      const double value = static_cast<double>(posteriors.value[static_cast<std::size_t>(e)]);
      all += value;
      if (first[static_cast<std::size_t>(x)] == second[static_cast<std::size_t>(posteriors.column[static_cast<std::size_t>(e)])]) same += value;
    }
  }
  // With 0.9 of expected matches on identical codes and 0.3 on different ones, the distance is 1 -
  // 0.9 / 1.2 = 0.25. A pair with no posterior mass gets 1, the largest distance, which also
  // avoids dividing by zero.
  return all > 0.0 ? 1.0 - same / all : 1.0;
}

// Each row's weight and each pair's factor, both at most 1: a row counts the rows
// it is paired with nearer than redundancyDistance, itself included.
void redundancyWeights(std::int32_t rows, const std::vector<Pair>& pairs, const std::vector<double>& pairDistances,
                       double redundancyDistance, std::vector<double>& rowWeights, std::vector<double>& factors) {
  // Every row starts at 1 for itself, so no division below meets a zero count. For rows A and B
  // near each other and C apart, the counts are 2, 2 and 1, and the row weights 0.5, 0.5 and 1.
  // Both output vectors must already have their full size, as they are written by index.
  std::vector<double> counts(static_cast<std::size_t>(rows), 1.0);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    // A distance exactly at the limit does not count as near.
    if (pairDistances[p] >= redundancyDistance) continue;
    counts[static_cast<std::size_t>(pairs[p].first)] += 1.0;
    counts[static_cast<std::size_t>(pairs[p].second)] += 1.0;
  }
  const double fewest = *std::min_element(counts.begin(), counts.end());
  for (std::size_t k = 0; k < counts.size(); ++k) rowWeights[k] = fewest / counts[k];
  double largest = 0.0;
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    factors[p] = 2.0 / (counts[static_cast<std::size_t>(pairs[p].first)] + counts[static_cast<std::size_t>(pairs[p].second)]);
    largest = std::max(largest, factors[p]);
  }
  // Scales the factors so that the largest is 1, which uses the full range of the whole-number
  // weights. In the example the raw factors are 0.5 for AB and 2/3 for AC and BC; they become
  // 0.75, 1 and 1.
  for (double& factor : factors) factor /= largest;
}

}  // namespace

// Counts stored residue pairs, not pairs of rows.
std::int64_t ResidueLibrary::size() const {
  std::int64_t entries = 0;
  for (const PairWeights& pair : pairs_) entries += static_cast<std::int64_t>(pair.column.size());
  return entries;
}

// Takes over the pairs in the order given and lists each pair's index under both of its rows, so a
// row's pairs can be found without a search. A row in no pair keeps an empty list.
ResidueLibrary ResidueLibrary::fromWeights(std::int32_t rows, std::vector<PairWeights> pairs) {
  ResidueLibrary library;
  library.pairs_ = std::move(pairs);
  library.pairsOf_.assign(static_cast<std::size_t>(rows), {});
  for (std::size_t p = 0; p < library.pairs_.size(); ++p) {
    library.pairsOf_[static_cast<std::size_t>(library.pairs_[p].first)].push_back(static_cast<std::int32_t>(p));
    library.pairsOf_[static_cast<std::size_t>(library.pairs_[p].second)].push_back(static_cast<std::int32_t>(p));
  }
  return library;
}

// The residues come as numbers over the whole alignment and are stored as positions within their
// rows. Weights are narrowed to 16 bits, so they must lie between 0 and 65535. A residue pair
// given twice stays as two entries, and objective adds both.
ResidueLibrary ResidueLibrary::fromPairs(const ResidueColumns& columns,
                                         const std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>>& pairs) {
  // (first row, second row) -> (x, y, weight), in order.
  std::vector<std::pair<Pair, std::pair<Pair, std::int32_t>>> entries;
  for (const auto& [gh, w] : pairs) {
    std::int32_t g = gh.first;
    std::int32_t h = gh.second;
    // Puts the earlier row first whatever order the caller used. With rowStart {0, 3, ...},
    // residues 4 and 1 are swapped and become position 1 of row 0 and position 1 of row 1.
    if (columns.rowOf[static_cast<std::size_t>(g)] > columns.rowOf[static_cast<std::size_t>(h)]) std::swap(g, h);
    const std::int32_t a = columns.rowOf[static_cast<std::size_t>(g)];
    const std::int32_t b = columns.rowOf[static_cast<std::size_t>(h)];
    entries.push_back({{a, b}, {{g - columns.rowStart[static_cast<std::size_t>(a)], h - columns.rowStart[static_cast<std::size_t>(b)]}, w}});
  }
  // Brings the entries of one row pair together, ordered by x and then y. The loop below depends
  // on it: it opens a new pair whenever the rows change and appends entries in the order of x.
  std::sort(entries.begin(), entries.end());
  std::vector<PairWeights> weights;
  for (const auto& [rows, entry] : entries) {
    if (weights.empty() || weights.back().first != rows.first || weights.back().second != rows.second) {
      PairWeights pair;
      pair.first = rows.first;
      pair.second = rows.second;
      pair.start.assign(static_cast<std::size_t>(columns.rowLength(rows.first)) + 1, 0);
      weights.push_back(std::move(pair));
    }
    PairWeights& pair = weights.back();
    // Counts the entries of x one place further on; the running sum after the loop turns counts
    // into offsets. Two entries at x = 0 and one at x = 2 in a row of length 3 give {0, 2, 0, 1}
    // and then {0, 2, 2, 3}.
    ++pair.start[static_cast<std::size_t>(entry.first.first) + 1];
    pair.column.push_back(entry.first.second);
    pair.weight.push_back(static_cast<std::uint16_t>(entry.second));
  }
  for (PairWeights& pair : weights) {
    for (std::size_t x = 1; x < pair.start.size(); ++x) pair.start[x] += pair.start[x - 1];
  }
  return fromWeights(columns.rows(), std::move(weights));
}

std::vector<std::vector<float>> rowDistances(const ResidueColumns& columns, const std::vector<std::string>& letters,
                                             int threads) {
  const std::int32_t rows = columns.rows();
  // One byte for each row and column, with 0 for a gap. Laying the residues out by column lets any
  // two rows be compared in one straight pass.
  std::vector<std::vector<char>> dense(static_cast<std::size_t>(rows),
                                       std::vector<char>(static_cast<std::size_t>(columns.width), 0));
  for (std::int32_t k = 0; k < rows; ++k) {
    for (std::int32_t r = 0; r < columns.rowLength(k); ++r) {
      const char letter = letters[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)];
      // Case is ignored, and T and U are taken as the same letter.
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      dense[static_cast<std::size_t>(k)][static_cast<std::size_t>(columns.columnOf[static_cast<std::size_t>(columns.rowStart[static_cast<std::size_t>(k)] + r)])] =
          upper == 'T' ? 'U' : upper;
    }
  }
  std::vector<std::vector<float>> distances(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(rows), 0.0f));
  // Each item fills only its own row of the matrix. Every pair is therefore compared twice, once
  // from each side, but no two threads write to the same row.
  forEachItem(static_cast<std::size_t>(rows), threads, [&](std::size_t a, int) {
    for (std::size_t b = 0; b < static_cast<std::size_t>(rows); ++b) {
      if (b == a) continue;
      std::int64_t both = 0;
      std::int64_t same = 0;
      const char* x = dense[a].data();
      const char* y = dense[b].data();
      for (std::int32_t c = 0; c < columns.width; ++c) {
        if (x[c] != 0 && y[c] != 0) {
          ++both;
          same += x[c] == y[c] ? 1 : 0;
        }
      }
      // Only columns where both rows hold a residue count: 6 equal letters in 8 such columns give
      // 0.25. Rows that share no column get 1, as far apart as can be.
      distances[a][b] = both == 0 ? 1.0f : static_cast<float>(1.0 - static_cast<double>(same) / static_cast<double>(both));
    }
  });
  return distances;
}

ResidueLibrary buildLibrary(const ResidueColumns& columns, const std::vector<std::string>& letters,
                            const std::vector<std::vector<float>>& distances, const LibrarySettings& settings) {
  const std::int32_t rows = columns.rows();
  const std::vector<Pair> pairs = chosenPairs(rows, distances, settings);
  std::vector<std::vector<std::uint8_t>> codes(static_cast<std::size_t>(rows));
  for (std::int32_t k = 0; k < rows; ++k) {
    for (const char letter : letters[static_cast<std::size_t>(k)]) {
      codes[static_cast<std::size_t>(k)].push_back(settings.protein ? proteinPairModelCode(letter) : pairModelCode(letter));
    }
  }
  const EmissionOdds odds = settings.protein ? proteinOdds(settings.model.lambdaSixteenths) : nucleotideOdds(settings.model);
  // The same test as in chosenPairs, so it is true exactly when every pair of rows was listed. It
  // selects the threshold and decides whether third rows can be used.
  const bool everyPair = rows <= settings.allPairsUpTo;
  const double threshold = everyPair ? settings.threshold : settings.neighbourThreshold;
  // All 1 unless near copies count less.
  std::vector<double> rowWeights(static_cast<std::size_t>(rows), 1.0);
  std::vector<double> factors(pairs.size(), 1.0);
  // Weights as whole numbers, each pair's exactly as large as needed.
  auto weightsOf = [&](std::size_t p, const SparseRows& rowsOfPair) {
    const double factor = factors[p];
    PairWeights pair;
    pair.first = pairs[p].first;
    pair.second = pairs[p].second;
    pair.start.assign(rowsOfPair.start.size(), 0);
    std::size_t kept = 0;
    for (const float value : rowsOfPair.value) kept += quantised(value, factor) > 0 ? 1 : 0;
    pair.column.reserve(kept);
    pair.weight.reserve(kept);
    for (std::int32_t x = 0; x < rowsOfPair.rows(); ++x) {
      for (std::int32_t e = rowsOfPair.start[static_cast<std::size_t>(x)]; e < rowsOfPair.start[static_cast<std::size_t>(x) + 1]; ++e) {
        const std::int32_t w = quantised(rowsOfPair.value[static_cast<std::size_t>(e)], factor);
        // A weight of 0 adds nothing to the objective, so it takes no room. The count above uses
        // the same test, which keeps the reserved size exact.
        if (w <= 0) continue;
        pair.column.push_back(rowsOfPair.column[static_cast<std::size_t>(e)]);
        pair.weight.push_back(static_cast<std::uint16_t>(w));
      }
      pair.start[static_cast<std::size_t>(x) + 1] = static_cast<std::int32_t>(pair.column.size());
    }
    return pair;
  };
  std::vector<PairWeights> weights(pairs.size());
  std::vector<PairWorkspace> work(static_cast<std::size_t>(settings.threads));
  auto posteriorsOf = [&](std::size_t p, int member) {
    const auto [a, b] = pairs[p];
    // The band follows the way the two rows interleave at present, so the library can depend on
    // the alignment it is built from.
    const Band band = bandAround(columns.rowLength(a), columns.rowLength(b), pathBetween(columns, a, b),
                                 settings.cellLimit, 16, settings.cellLimit);
    return pairPosteriors(codes[static_cast<std::size_t>(a)], codes[static_cast<std::size_t>(b)], band, settings.model, odds,
                          threshold, work[static_cast<std::size_t>(member)]);
  };
  // A redundancyDistance of 0 or less turns the discount off. The check for pairs also keeps
  // redundancyWeights from looking for the smallest count among no rows.
  const bool redundancy = settings.redundancyDistance > 0.0 && !pairs.empty();
  const bool consistency = everyPair && settings.consistencyRounds > 0;
  if (!redundancy && !consistency) {
    // Nothing more is done with the posteriors: each pair keeps its weights only.
    forEachItem(pairs.size(), settings.threads,
                [&](std::size_t p, int member) { weights[p] = weightsOf(p, posteriorsOf(p, member)); });
  } else {
    // Here all posteriors stay in memory together: the discounts need the distances of every pair,
    // and a round through third rows reads the tables of other pairs.
    std::vector<SparseRows> posteriors(pairs.size());
    std::vector<double> pairDistances(redundancy ? pairs.size() : 0);
    forEachItem(pairs.size(), settings.threads, [&](std::size_t p, int member) {
      posteriors[p] = posteriorsOf(p, member);
      if (redundancy) {
        pairDistances[p] = posteriorDistance(posteriors[p], codes[static_cast<std::size_t>(pairs[p].first)],
                                             codes[static_cast<std::size_t>(pairs[p].second)]);
      }
    });
    // Must follow the whole loop over the pairs and precede the rounds, which already use
    // rowWeights. The factors take effect only later, when weightsOf rounds the final posteriors.
    if (redundancy) redundancyWeights(rows, pairs, pairDistances, settings.redundancyDistance, rowWeights, factors);
    for (int round = 0; consistency && round < settings.consistencyRounds; ++round) {
      // Each round reads only the finished tables of the round before and returns new ones, so the
      // result does not depend on the order in which pairs are handled.
      posteriors = throughThirdSequences(columns, pairs, posteriors, rowWeights, settings);
    }
    for (std::size_t p = 0; p < pairs.size(); ++p) weights[p] = weightsOf(p, posteriors[p]);
  }
  return ResidueLibrary::fromWeights(rows, std::move(weights));
}

// Adds the weight of every stored residue pair whose two residues stand in one column. With
// columns {0, 3} and {3, 5}, an entry for x = 1 and y = 0 counts, as both are in column 3. The sum
// is in whole numbers, so polishRows can keep it up to date by adding each move's gain without
// rounding drift.
std::int64_t objective(const ResidueColumns& columns, const ResidueLibrary& library) {
  std::int64_t sum = 0;
  for (const PairWeights& pair : library.pairs()) {
    const std::int32_t* first = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(pair.first)];
    const std::int32_t* second = columns.columnOf.data() + columns.rowStart[static_cast<std::size_t>(pair.second)];
    // Written as x + 1 < size because size is unsigned: subtracting 1 from the size of an empty
    // start would wrap round to a huge number.
    for (std::size_t x = 0; x + 1 < pair.start.size(); ++x) {
      for (std::int32_t e = pair.start[x]; e < pair.start[x + 1]; ++e) {
        if (first[x] == second[pair.column[static_cast<std::size_t>(e)]]) sum += pair.weight[static_cast<std::size_t>(e)];
      }
    }
  }
  return sum;
}

}  // namespace pelorine::polish
