#include "align/fast/PairScoreTable.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <omp.h>

#include "align/fast/WorkerTeam.hpp"

namespace pelorine {

void PairScoreTable::buildRow(const Profile& P, const WeightMatrix& S, int i) {
  // (code, weight) of the main column's Sites, in ascending code order: one Site
  // per code at most, so no more than kMaxCodes.
  assert(P.columns[i].sites.size() <= static_cast<std::size_t>(kMaxCodes));
  std::pair<int, int> sites[kMaxCodes];
  int siteCount = 0;
  for (const auto& [code, site] : P.columns[i].sites) {
    assert(code >= 0 && code < codeCount_);
    sites[siteCount++] = {code, site.weight};
  }
  const double r = P.maxWeightRatio(i);
  double* row = entries_.data() + static_cast<std::size_t>(i) * rowDoubles();
  double largest = 0.0;
  bool pairsFinite = true;
  bool finite = true;
  for (int q = 0; q < codeCount_; ++q) {
    // The second profile's one Site has weight 1: the integer product is the main
    // weight, and the sum runs in the reference's order so the double is the same.
    const std::vector<double>& scores = S[q];
    double s = 0.0;
    for (int t = 0; t < siteCount; ++t) {
      const double term = static_cast<double>(1 * sites[t].second) * scores[sites[t].first];
      s = term + s;
    }
    const double rs = r * s;
    row[2 * q] = s;
    row[2 * q + 1] = rs;
    if (std::isfinite(s)) {
      largest = std::max(largest, std::fabs(s));
    } else {
      pairsFinite = false;
    }
    if (std::isfinite(rs)) {
      largest = std::max(largest, std::fabs(rs));
    } else {
      finite = false;
    }
  }
  finite_[static_cast<std::size_t>(i)] = finite ? 1 : 0;
  rowLargest_[static_cast<std::size_t>(i)] = largest;
  rowPairsFinite_[static_cast<std::size_t>(i)] = pairsFinite ? 1 : 0;
}

// The maximum and the conjunction come out the same in any order.
void PairScoreTable::summarise() {
  double largest = 0.0;
  bool pairsFinite = true;
  for (int i = 0; i < rows_; ++i) {
    largest = std::max(largest, rowLargest_[static_cast<std::size_t>(i)]);
    pairsFinite = pairsFinite && rowPairsFinite_[static_cast<std::size_t>(i)] != 0;
  }
  largest_ = largest;
  pairsFinite_ = pairsFinite;
}

void PairScoreTable::build(const Profile& P, const WeightMatrix& S, int threads) {
  rows_ = static_cast<int>(P.columns.size());
  codeCount_ = static_cast<int>(S.size());
  assert(codeCount_ <= kMaxCodes);
  entries_.assign(static_cast<std::size_t>(rows_) * rowDoubles(), 0.0);
  finite_.assign(static_cast<std::size_t>(rows_), 1);
  rowLargest_.assign(static_cast<std::size_t>(rows_), 0.0);
  rowPairsFinite_.assign(static_cast<std::size_t>(rows_), 1);
  // Rows are independent: large tables are built by the team of the work between
  // passes. Rows of a table worth a member of the team: a table of a few thousand
  // rows takes about a millisecond on one thread, less than waking helpers on a
  // busy machine can cost.
  constexpr int kRowsPerMember = 4096;
  const int members = omp_in_parallel() || WorkerTeam::inJob()
                          ? 1
                          : std::max(1, std::min(threads, rows_ / kRowsPerMember));
  if (members == 1) {
    for (int i = 0; i < rows_; ++i) buildRow(P, S, i);
  } else {
    WorkerTeam::shared().run(members, [&](int member) {
      const int iBegin = static_cast<int>(static_cast<std::int64_t>(rows_) * member / members);
      const int iEnd = static_cast<int>(static_cast<std::int64_t>(rows_) * (member + 1) / members);
      for (int i = iBegin; i < iEnd; ++i) buildRow(P, S, i);
    });
  }
  summarise();
}

void PairScoreTable::update(const Profile& P, const WeightMatrix& S, const std::vector<int>& changed,
                            const std::vector<int>& inserted) {
  const int oldRows = rows_;
  assert(static_cast<int>(S.size()) == codeCount_);
  assert(static_cast<std::size_t>(oldRows) + inserted.size() == P.columns.size());
  if (inserted.empty()) {
    for (const int i : changed) buildRow(P, S, i);
    summarise();
    return;
  }
  entries_.swap(oldEntries_);
  finite_.swap(oldFinite_);
  rowLargest_.swap(oldRowLargest_);
  rowPairsFinite_.swap(oldRowPairsFinite_);
  rows_ = static_cast<int>(P.columns.size());
  entries_.resize(static_cast<std::size_t>(rows_) * rowDoubles());
  finite_.resize(static_cast<std::size_t>(rows_));
  rowLargest_.resize(static_cast<std::size_t>(rows_));
  rowPairsFinite_.resize(static_cast<std::size_t>(rows_));
  // Old row o becomes row o + (inserted positions at or before o); a changed one is
  // built again, as is every inserted one.
  auto move = [&](int from, int to, int count) {
    if (count <= 0) return;
    const std::size_t at = static_cast<std::size_t>(from) * rowDoubles(), into = static_cast<std::size_t>(to) * rowDoubles();
    const std::size_t n = static_cast<std::size_t>(count) * rowDoubles();
    std::copy_n(oldEntries_.data() + at, n, entries_.data() + into);
    std::copy_n(oldFinite_.begin() + from, count, finite_.begin() + to);
    std::copy_n(oldRowLargest_.begin() + from, count, rowLargest_.begin() + to);
    std::copy_n(oldRowPairsFinite_.begin() + from, count, rowPairsFinite_.begin() + to);
  };
  int from = 0;
  for (std::size_t k = 0; k < inserted.size(); ++k) {
    const int position = inserted[k];
    move(from, from + static_cast<int>(k), position - from);
    buildRow(P, S, position + static_cast<int>(k));
    from = position;
  }
  move(from, from + static_cast<int>(inserted.size()), oldRows - from);
  std::size_t shift = 0;
  for (const int i : changed) {
    while (shift < inserted.size() && inserted[shift] <= i) ++shift;
    buildRow(P, S, i + static_cast<int>(shift));
  }
  summarise();
}

}  // namespace pelorine
