#include "align/fast/PairScoreTable.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include <omp.h>

namespace pelorine {

void PairScoreTable::build(const Profile& P, const WeightMatrix& S) {
  rows_ = static_cast<int>(P.columns.size());
  codeCount_ = static_cast<int>(S.size());
  stride_ = (codeCount_ + 7) / 8 * 8;
  if (stride_ == 0) stride_ = 8;
  const std::size_t entries = static_cast<std::size_t>(rows_) * stride_;
  pair_.assign(entries, 0.0);
  term_.assign(entries, 0.0);
  finite_.assign(static_cast<std::size_t>(rows_), 1);
  // Rows are independent, and the maximum and the conjunction come out the same in
  // any order: large tables (a fine-tuning step outside the parallel region builds
  // one per sequence) are built by all threads.
  double largest = 0.0;
  bool pairsFinite = true;
#pragma omp parallel for schedule(static) reduction(max : largest) reduction(&& : pairsFinite) \
    if (rows_ >= 1024 && !omp_in_parallel())
  for (int i = 0; i < rows_; ++i) {
    // (code, weight) of the main column's Sites, in ascending code order.
    std::pair<int, int> sites[64];
    std::vector<std::pair<int, int>> manySites;
    std::pair<int, int>* siteList = sites;
    int siteCount = 0;
    if (P.columns[i].sites.size() > 64) {
      manySites.reserve(P.columns[i].sites.size());
      siteList = nullptr;
    }
    for (const auto& [code, site] : P.columns[i].sites) {
      assert(code >= 0 && code < codeCount_);
      if (siteList != nullptr) {
        siteList[siteCount++] = {code, site.weight};
      } else {
        manySites.emplace_back(code, site.weight);
      }
    }
    if (siteList == nullptr) {
      siteList = manySites.data();
      siteCount = static_cast<int>(manySites.size());
    }
    const double r = P.maxWeightRatio(i);
    double* pairRow = pair_.data() + static_cast<std::size_t>(i) * stride_;
    double* termRow = term_.data() + static_cast<std::size_t>(i) * stride_;
    for (int q = 0; q < codeCount_; ++q) {
      // The second profile's one Site has weight 1: the integer product is the main
      // weight, and the sum runs in the reference's order so the double is the same.
      const std::vector<double>& scores = S[q];
      double s = 0.0;
      for (int t = 0; t < siteCount; ++t) {
        const double term = static_cast<double>(1 * siteList[t].second) * scores[siteList[t].first];
        s = term + s;
      }
      pairRow[q] = s;
      termRow[q] = r * s;
      if (std::isfinite(pairRow[q])) {
        largest = std::max(largest, std::fabs(pairRow[q]));
      } else {
        pairsFinite = false;
      }
      if (std::isfinite(termRow[q])) {
        largest = std::max(largest, std::fabs(termRow[q]));
      } else {
        finite_[static_cast<std::size_t>(i)] = 0;
      }
    }
  }
  largest_ = largest;
  pairsFinite_ = pairsFinite;
}

}  // namespace pelorine
