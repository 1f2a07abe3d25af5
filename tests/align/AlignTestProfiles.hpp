// Small profiles, matrices and aligners built by hand for the engine's tests.
#pragma once

#include <cstddef>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "align/FNW.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/Profile.hpp"
#include "profile/SequenceProfile.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine::test {

// The profile the run takes from a starting alignment of these rows.
inline Profile profileFromRows(const std::vector<std::string>& rows, const std::string& alphabet = dnaAlphabet) {
  Profile profile;
  addColumnsFromRows(profile, rows, alphabet);
  return profile;
}

// The one-sequence profile the run builds for these residues as sequence k.
inline Profile sequenceProfile(const std::string& residues, int k, const std::string& alphabet = dnaAlphabet) {
  Profile profile;
  buildSequenceProfile(profile, FSequence("", residues, alphabet), k);
  return profile;
}

// match on the diagonal, mismatch elsewhere.
inline WeightMatrix simpleMatrix(double match, double mismatch, std::size_t size = 5) {
  WeightMatrix matrix(size, std::vector<double>(size, mismatch));
  for (std::size_t c = 0; c < size; ++c) matrix[c][c] = match;
  return matrix;
}

// Both matrices of a run as S, for aligners that share them as the run's do.
inline std::shared_ptr<const ResidueMatrices> runMatrices(const WeightMatrix& S) {
  return std::make_shared<const ResidueMatrices>(ResidueMatrices{S, S});
}

// Terminal -5/-1, gaps -3/-1, match 10, mismatch -5: small numbers a person can follow.
inline FNW simpleAligner() {
  return FNW(GapPenalties{-3, -1, -3, -1, -5, -1}, simpleMatrix(10, -5), simpleMatrix(10, -5));
}

// Everything written to std::cout while it lives.
class CoutCapture {
 public:
  CoutCapture() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  ~CoutCapture() { std::cout.rdbuf(previous_); }
  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

// Same columns, codes, weights and supporters.
inline bool sameProfile(const Profile& a, const Profile& b) {
  if (a.columns.size() != b.columns.size()) return false;
  for (std::size_t c = 0; c < a.columns.size(); ++c) {
    const auto& x = a.columns[c].sites;
    const auto& y = b.columns[c].sites;
    if (x.size() != y.size()) return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->first != j->first || i->second.weight != j->second.weight ||
          i->second.supporters != j->second.supporters)
        return false;
    }
  }
  return true;
}

}  // namespace pelorine::test
