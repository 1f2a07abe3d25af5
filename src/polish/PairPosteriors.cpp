#include "polish/PairPosteriors.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "align/Blosum62.hpp"

namespace pelorine::polish {

std::uint8_t pairModelCode(char letter) {
  switch (letter) {
    case 'A': case 'a': return 0;
    case 'C': case 'c': return 1;
    case 'G': case 'g': return 2;
    case 'T': case 't': case 'U': case 'u': return 3;
    default: return kWildcard;
  }
}

std::uint8_t proteinPairModelCode(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper == 'U') return 4;   // selenocysteine, a cysteine
  if (upper == 'O') return 11;  // pyrrolysine, a lysine
  static const char kLetters[] = "ARNDCQEGHILKMFPSTWYVBZJ";
  const char* at = upper == '\0' ? nullptr : std::strchr(kLetters, upper);
  return at == nullptr ? kProteinWildcard : static_cast<std::uint8_t>(at - kLetters);
}

EmissionOdds nucleotideOdds(const PairModel& model) {
  // Against two independent uniform letters.
  EmissionOdds result;
  result.codes = kWildcard + 1;
  const double same = model.identity / 4.0 / (1.0 / 16.0);
  const double other = (1.0 - model.identity) / 12.0 / (1.0 / 16.0);
  for (int a = 0; a <= kWildcard; ++a) {
    for (int b = 0; b <= kWildcard; ++b) result.odds.push_back((a == kWildcard || b == kWildcard) ? 1.0 : (a == b ? same : other));
  }
  return result;
}

namespace {

// The square root by Newton's steps (a fixed count, well past where the value
// stops changing), so that it takes +, * and / only.
double rootOf(double x) {
  double root = (1.0 + x) / 2.0;
  for (int step = 0; step < 12; ++step) root = (root + x / root) / 2.0;
  return root;
}

// exp(lambda * score) with lambda = lambdaSixteenths * ln 2 / 16: 2^(score *
// lambdaSixteenths / 16), an exact power of two times a product of 2^(1/2),
// 2^(1/4), 2^(1/8) and 2^(1/16).
double scoreOdds(int score, int lambdaSixteenths) {
  const double r2 = rootOf(2.0);
  const double r4 = rootOf(r2);
  const double r8 = rootOf(r4);
  const double r16 = rootOf(r8);
  const int sixteenths = score * lambdaSixteenths;
  const int whole = sixteenths >= 0 ? sixteenths / 16 : -((15 - sixteenths) / 16);
  const int rest = sixteenths - 16 * whole;  // 0 .. 15
  double fraction = 1.0;
  if ((rest & 8) != 0) fraction *= r2;
  if ((rest & 4) != 0) fraction *= r4;
  if ((rest & 2) != 0) fraction *= r8;
  if ((rest & 1) != 0) fraction *= r16;
  return std::ldexp(fraction, whole);
}

// The amino acids a protein code stands for.
std::vector<int> membersOf(int code) {
  switch (code) {
    case 20: return {2, 3};   // B: N or D
    case 21: return {5, 6};   // Z: Q or E
    case 22: return {9, 10};  // J: I or L
    default: return {code};
  }
}

}  // namespace

ProteinEmissions proteinEmissions(int lambdaSixteenths) {
  // W q = 1 with W_ab = exp(lambda s_ab), by Gaussian elimination with partial pivoting
  // (the pair model's amino-acid codes are the matrix's first 20).
  constexpr int n = kAminoAcids;
  double odds[n][n];
  double w[n][n + 1];
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) w[a][b] = odds[a][b] = scoreOdds(blosum62(a, b), lambdaSixteenths);
    w[a][n] = 1.0;
  }
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    }
    for (int k = 0; k <= n; ++k) std::swap(w[c][k], w[pivot][k]);
    for (int r = c + 1; r < n; ++r) {
      const double factor = w[r][c] / w[c][c];
      for (int k = c; k <= n; ++k) w[r][k] -= factor * w[c][k];
    }
  }
  double q[n];
  for (int a = n - 1; a >= 0; --a) {
    double rest = w[a][n];
    for (int k = a + 1; k < n; ++k) rest -= w[a][k] * q[k];
    q[a] = rest / w[a][a];
  }
  double total = 0;
  for (int a = 0; a < n; ++a) total += q[a];
  ProteinEmissions result{};
  for (int a = 0; a < n; ++a) result.background[a] = q[a] / total;
  // sum_ab q_a q_b W_ab = sum_a q_a = total, so the joint is scaled by 1 / total.
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      result.joint[a][b] = q[a] * q[b] * odds[a][b] / total;
    }
  }
  return result;
}

EmissionOdds proteinOdds(int lambdaSixteenths) {
  const ProteinEmissions emissions = proteinEmissions(lambdaSixteenths);
  EmissionOdds result;
  result.codes = kProteinCodes;
  for (int a = 0; a < kProteinCodes; ++a) {
    for (int b = 0; b < kProteinCodes; ++b) {
      if (a == kProteinWildcard || b == kProteinWildcard) {
        result.odds.push_back(1.0);
        continue;
      }
      double joint = 0;
      double first = 0;
      double second = 0;
      for (const int x : membersOf(a)) {
        first += emissions.background[x];
        for (const int y : membersOf(b)) joint += emissions.joint[x][y];
      }
      for (const int y : membersOf(b)) second += emissions.background[y];
      result.odds.push_back(joint / (first * second));
    }
  }
  return result;
}


SparseRows transposed(const SparseRows& rows, std::int32_t columns) {
  SparseRows result;
  result.start.assign(static_cast<std::size_t>(columns) + 1, 0);
  // Counting one place further on lets the running sum below turn the counts into row starts:
  // counts 2, 0, 3 become starts 0, 2, 2, 5.
  for (const std::int32_t y : rows.column) ++result.start[static_cast<std::size_t>(y) + 1];
  for (std::int32_t y = 0; y < columns; ++y) result.start[static_cast<std::size_t>(y) + 1] += result.start[static_cast<std::size_t>(y)];
  result.column.resize(rows.column.size());
  result.value.resize(rows.value.size());
  // The next free place in each result row. Since x is visited in ascending order, each result row
  // comes out ascending too.
  std::vector<std::int32_t> fill(result.start.begin(), result.start.end() - 1);
  for (std::int32_t x = 0; x < rows.rows(); ++x) {
    for (std::int32_t e = rows.start[static_cast<std::size_t>(x)]; e < rows.start[static_cast<std::size_t>(x) + 1]; ++e) {
      const std::int32_t at = fill[static_cast<std::size_t>(rows.column[static_cast<std::size_t>(e)])]++;
      result.column[static_cast<std::size_t>(at)] = x;
      result.value[static_cast<std::size_t>(at)] = rows.value[static_cast<std::size_t>(e)];
    }
  }
  return result;
}

namespace {

// Divides a row by the power of two nearest its largest value; gives the exponent.
// The long-gap arrays d and e are null with one kind of gap.
std::int32_t scaleRow(double* a, double* b, double* c, double* d, double* e, std::int64_t count) {
  double largest = 0;
  for (std::int64_t k = 0; k < count; ++k) largest = std::max(largest, std::max(a[k], std::max(b[k], c[k])));
  if (d != nullptr) {
    for (std::int64_t k = 0; k < count; ++k) largest = std::max(largest, std::max(d[k], e[k]));
  }
  if (!(largest > 0)) return 0;
  int exponent = 0;
  std::frexp(largest, &exponent);
  // A power of two: every product is exact unless it falls below the normal range.
  const double factor = std::ldexp(1.0, -exponent);
  for (std::int64_t k = 0; k < count; ++k) {
    a[k] *= factor;
    b[k] *= factor;
    c[k] *= factor;
  }
  if (d != nullptr) {
    for (std::int64_t k = 0; k < count; ++k) {
      d[k] *= factor;
      e[k] *= factor;
    }
  }
  return exponent;
}

// The forward and backward sums; with kLong a second pair of gap states (a longer
// kind of gap, opened and closed from the match state like the first). Without it
// the arithmetic is that of the three-state model alone.
template <bool kLong>
void forwardBackward(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second, const Band& band,
                     const PairModel& model, const EmissionOdds& odds, double threshold, PairWorkspace& work) {
  const std::int32_t n = band.n;
  const std::int32_t m = band.m;
  const double stay = kLong ? 1.0 - 2.0 * model.gapOpen - 2.0 * model.longGapOpen : 1.0 - 2.0 * model.gapOpen;
  const double open = model.gapOpen;
  const double extend = model.gapExtend;
  const double close = 1.0 - model.gapExtend;
  const double openLong = model.longGapOpen;
  const double extendLong = model.longGapExtend;
  const double closeLong = 1.0 - model.longGapExtend;

  const std::size_t cells = static_cast<std::size_t>(band.cells());
  work.forwardMatch.assign(cells, 0.0);
  work.forwardFirst.assign(cells, 0.0);
  work.forwardSecond.assign(cells, 0.0);
  work.forwardFirstLong.assign(kLong ? cells : 0, 0.0);
  work.forwardSecondLong.assign(kLong ? cells : 0, 0.0);
  work.forwardExponent.assign(static_cast<std::size_t>(n) + 1, 0);
  double* fm = work.forwardMatch.data();
  double* fx = work.forwardFirst.data();
  double* fy = work.forwardSecond.data();
  double* fxl = kLong ? work.forwardFirstLong.data() : nullptr;
  double* fyl = kLong ? work.forwardSecondLong.data() : nullptr;

  // Forward: fm includes the emission of its cell.
  std::int32_t exponentSum = 0;
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::int32_t lo = band.lo[static_cast<std::size_t>(i)];
    const std::int32_t hi = band.hi[static_cast<std::size_t>(i)];
    const std::int64_t base = band.offset[static_cast<std::size_t>(i)];
    for (std::int32_t j = lo; j <= hi; ++j) {
      const std::int64_t here = base + (j - lo);
      if (i == 0 && j == 0) {
        fm[here] = 1.0;
        continue;
      }
      double match = 0;
      double gapFirst = 0;
      double gapSecond = 0;
      double gapFirstLong = 0;
      double gapSecondLong = 0;
      if (i > 0 && j > 0 && band.holds(i - 1, j - 1)) {
        const std::int64_t d = band.at(i - 1, j - 1);
        double into = stay * fm[d] + close * (fx[d] + fy[d]);
        if constexpr (kLong) into += closeLong * (fxl[d] + fyl[d]);
        match = odds.of(first[static_cast<std::size_t>(i - 1)], second[static_cast<std::size_t>(j - 1)]) * into;
      }
      if (i > 0 && band.holds(i - 1, j)) {
        const std::int64_t u = band.at(i - 1, j);
        gapFirst = open * fm[u] + extend * fx[u];
        if constexpr (kLong) gapFirstLong = openLong * fm[u] + extendLong * fxl[u];
      }
      if (j > lo) {
        gapSecond = open * fm[here - 1] + extend * fy[here - 1];
        if constexpr (kLong) gapSecondLong = openLong * fm[here - 1] + extendLong * fyl[here - 1];
      }
      fm[here] = match;
      fx[here] = gapFirst;
      fy[here] = gapSecond;
      if constexpr (kLong) {
        fxl[here] = gapFirstLong;
        fyl[here] = gapSecondLong;
      }
    }
    exponentSum += scaleRow(fm + base, fx + base, fy + base, kLong ? fxl + base : nullptr, kLong ? fyl + base : nullptr,
                            hi - lo + 1);
    work.forwardExponent[static_cast<std::size_t>(i)] = exponentSum;
  }
  const std::int64_t end = band.at(n, m);
  double total = fm[end] + fx[end] + fy[end];
  if constexpr (kLong) total += fxl[end] + fyl[end];
  const std::int32_t totalExponent = exponentSum;

  // Backward, two rows at a time; the posteriors of row i come out with row i, the
  // rows from the last to the first.
  std::vector<std::int32_t>& foundRow = work.foundRow;
  std::vector<std::int32_t>& foundColumn = work.foundColumn;
  std::vector<float>& foundValue = work.foundValue;
  foundRow.clear();
  foundColumn.clear();
  foundValue.clear();
  std::int32_t backwardExponent = 0;
  int current = 0;
  std::int32_t nextLo = 0;
  for (std::int32_t i = n; i >= 0; --i) {
    const std::int32_t lo = band.lo[static_cast<std::size_t>(i)];
    const std::int32_t hi = band.hi[static_cast<std::size_t>(i)];
    const std::int32_t width = hi - lo + 1;
    std::vector<double>& bm = work.backwardMatch[current];
    std::vector<double>& bx = work.backwardFirst[current];
    std::vector<double>& by = work.backwardSecond[current];
    std::vector<double>& bxl = work.backwardFirstLong[current];
    std::vector<double>& byl = work.backwardSecondLong[current];
    const std::vector<double>& nm = work.backwardMatch[1 - current];
    const std::vector<double>& nx = work.backwardFirst[1 - current];
    const std::vector<double>& nxl = work.backwardFirstLong[1 - current];
    bm.assign(static_cast<std::size_t>(width), 0.0);
    bx.assign(static_cast<std::size_t>(width), 0.0);
    by.assign(static_cast<std::size_t>(width), 0.0);
    bxl.assign(kLong ? static_cast<std::size_t>(width) : 0, 0.0);
    byl.assign(kLong ? static_cast<std::size_t>(width) : 0, 0.0);
    for (std::int32_t j = hi; j >= lo; --j) {
      const std::size_t k = static_cast<std::size_t>(j - lo);
      if (i == n && j == m) {
        bm[k] = bx[k] = by[k] = 1.0;
        if constexpr (kLong) bxl[k] = byl[k] = 1.0;
        continue;
      }
      double diagonal = 0;
      double down = 0;
      double right = 0;
      double downLong = 0;
      double rightLong = 0;
      if (i < n && j < m && band.holds(i + 1, j + 1)) {
        diagonal = odds.of(first[static_cast<std::size_t>(i)], second[static_cast<std::size_t>(j)]) *
                   nm[static_cast<std::size_t>(j + 1 - nextLo)];
      }
      if (i < n && band.holds(i + 1, j)) {
        down = nx[static_cast<std::size_t>(j - nextLo)];
        if constexpr (kLong) downLong = nxl[static_cast<std::size_t>(j - nextLo)];
      }
      if (j < hi) {
        right = by[k + 1];
        if constexpr (kLong) rightLong = byl[k + 1];
      }
      bm[k] = stay * diagonal + open * down + open * right;
      bx[k] = close * diagonal + extend * down;
      by[k] = close * diagonal + extend * right;
      if constexpr (kLong) {
        bm[k] += openLong * downLong + openLong * rightLong;
        bxl[k] = closeLong * diagonal + extendLong * downLong;
        byl[k] = closeLong * diagonal + extendLong * rightLong;
      }
    }
    backwardExponent += scaleRow(bm.data(), bx.data(), by.data(), kLong ? bxl.data() : nullptr,
                                 kLong ? byl.data() : nullptr, width);
    if (i > 0 && total > 0) {
      const std::int64_t base = band.offset[static_cast<std::size_t>(i)];
      const std::int32_t shift = work.forwardExponent[static_cast<std::size_t>(i)] + backwardExponent - totalExponent;
      // Within the range of double the power of two is exact, and so is the product
      // with it (unless the posterior falls below the normal range, far under the
      // threshold); beyond it each value is scaled by itself.
      const bool exact = shift > -1000 && shift < 1000;
      const double factor = exact ? std::ldexp(1.0, shift) : 0.0;
      for (std::int32_t j = std::max(lo, 1); j <= hi; ++j) {
        const double product = fm[base + (j - lo)] * bm[static_cast<std::size_t>(j - lo)] / total;
        const double posterior = exact ? product * factor : std::ldexp(product, shift);
        if (posterior >= threshold) {
          foundRow.push_back(i - 1);
          foundColumn.push_back(j - 1);
          foundValue.push_back(static_cast<float>(std::min(posterior, 1.0)));
        }
      }
    }
    nextLo = lo;
    current = 1 - current;
  }
}

}  // namespace

SparseRows pairPosteriors(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second,
                          const Band& band, const PairModel& model, const EmissionOdds& odds, double threshold,
                          PairWorkspace& work) {
  const std::int32_t n = band.n;
  if (model.longGapOpen > 0) {
    forwardBackward<true>(first, second, band, model, odds, threshold, work);
  } else {
    forwardBackward<false>(first, second, band, model, odds, threshold, work);
  }
  const std::vector<std::int32_t>& foundRow = work.foundRow;
  const std::vector<std::int32_t>& foundColumn = work.foundColumn;
  const std::vector<float>& foundValue = work.foundValue;

  // Exactly as large as needed: a library holds many of these.
  SparseRows result;
  result.start.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const std::int32_t x : foundRow) ++result.start[static_cast<std::size_t>(x) + 1];
  for (std::int32_t x = 0; x < n; ++x) result.start[static_cast<std::size_t>(x) + 1] += result.start[static_cast<std::size_t>(x)];
  result.column.resize(foundColumn.size());
  result.value.resize(foundValue.size());
  // Entries of one row are together and in column order; the rows come last first.
  std::size_t e = 0;
  while (e < foundRow.size()) {
    const std::int32_t x = foundRow[e];
    std::size_t at = static_cast<std::size_t>(result.start[static_cast<std::size_t>(x)]);
    for (; e < foundRow.size() && foundRow[e] == x; ++e, ++at) {
      result.column[at] = foundColumn[e];
      result.value[at] = foundValue[e];
    }
  }
  return result;
}

}  // namespace pelorine::polish
