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

void PairScoreTable::build(const Profile& P, const WeightMatrix& S, int threads) {
  rows_ = static_cast<int>(P.columns.size());
  codeCount_ = static_cast<int>(S.size());
  assert(codeCount_ <= kMaxCodes);
  const std::size_t entries = static_cast<std::size_t>(rows_) * stride_;
  pair_.assign(entries, 0.0);
  term_.assign(entries, 0.0);
  finite_.assign(static_cast<std::size_t>(rows_), 1);
  // Rows are independent, and the maximum and the conjunction come out the same in
  // any order: large tables (the fine-tuning pass builds one after every change of
  // the profile) are built by the team of the work between passes.
  auto buildRows = [&](int iBegin, int iEnd, double& largest, bool& pairsFinite) {
    for (int i = iBegin; i < iEnd; ++i) {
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
      double* pairRow = pair_.data() + static_cast<std::size_t>(i) * stride_;
      double* termRow = term_.data() + static_cast<std::size_t>(i) * stride_;
      for (int q = 0; q < codeCount_; ++q) {
        // The second profile's one Site has weight 1: the integer product is the main
        // weight, and the sum runs in the reference's order so the double is the same.
        const std::vector<double>& scores = S[q];
        double s = 0.0;
        for (int t = 0; t < siteCount; ++t) {
          const double term = static_cast<double>(1 * sites[t].second) * scores[sites[t].first];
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
  };
  double largest = 0.0;
  bool pairsFinite = true;
  // Rows of a table worth a member of the team: a table of a few thousand rows
  // takes about a millisecond on one thread, less than waking helpers on a busy
  // machine can cost.
  constexpr int kRowsPerMember = 4096;
  const int members = omp_in_parallel() || WorkerTeam::inJob()
                          ? 1
                          : std::max(1, std::min(threads, rows_ / kRowsPerMember));
  if (members == 1) {
    buildRows(0, rows_, largest, pairsFinite);
  } else {
    std::vector<double> largestOf(static_cast<std::size_t>(members), 0.0);
    std::vector<char> finiteOf(static_cast<std::size_t>(members), 1);
    WorkerTeam::shared().run(members, [&](int member) {
      double memberLargest = 0.0;
      bool memberFinite = true;
      buildRows(static_cast<int>(static_cast<std::int64_t>(rows_) * member / members),
                static_cast<int>(static_cast<std::int64_t>(rows_) * (member + 1) / members), memberLargest,
                memberFinite);
      largestOf[static_cast<std::size_t>(member)] = memberLargest;
      finiteOf[static_cast<std::size_t>(member)] = memberFinite;
    });
    for (int member = 0; member < members; ++member) {
      largest = std::max(largest, largestOf[static_cast<std::size_t>(member)]);
      pairsFinite = pairsFinite && finiteOf[static_cast<std::size_t>(member)] != 0;
    }
  }
  largest_ = largest;
  pairsFinite_ = pairsFinite;
}

}  // namespace pelorine
