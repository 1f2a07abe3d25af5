// One pair's three percent identities, as both the readable measure and the fast
// counts compute them: one set of formulas, so the two agree bit for bit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sequence/Alphabet.hpp"

namespace pelorine {

inline std::int32_t residueCount(const std::string& row) {
  return static_cast<std::int32_t>(row.size() - static_cast<std::size_t>(std::count(row.begin(), row.end(), kGap)));
}

// Identical residues over the shorter row's residues.
inline double shorterTerm(std::int32_t identical, std::int32_t shorter) {
  return static_cast<double>(identical) / static_cast<double>(shorter) * 100;
}

// Identical residues over the mean residue count of the two rows.
inline double meanTerm(std::int32_t identical, std::int32_t lengthSum) {
  // Single precision on purpose: the mean length is rounded to a float first.
  const double mean = static_cast<double>(static_cast<float>(lengthSum) * 0.5f);
  return static_cast<double>(identical) / mean * 100;
}

// Columns where the two rows show the same character, gaps included, over the
// columns compared.
inline double columnTerm(std::int32_t same, std::int32_t length) {
  return static_cast<double>(same) / static_cast<double>(length) * 100;
}

}  // namespace pelorine
