// Sequences descended from one random ancestor, reproducible from a seed, for the
// engine's tests that run two ways on related inputs and compare the results.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pelorine::test {

// Each position of the ancestor draws a number below outOf: one below deletions
// deletes it; one below deletions + insertions puts a random letter in front of it;
// one below deletions + insertions + substitutions (an insertion's included)
// replaces it by a random letter.
struct Mutations {
  int outOf;
  int deletions;
  int insertions;
  int substitutions;
};

class SequenceFamily {
 public:
  explicit SequenceFamily(std::uint32_t seed, std::string letters = "ACGT")
      : random_(seed), letters_(std::move(letters)) {}

  // A draw from the family's one stream, 0 .. bound-1.
  int below(int bound) { return static_cast<int>(random_() % static_cast<std::uint32_t>(bound)); }
  char letter() { return letters_[static_cast<std::size_t>(below(static_cast<int>(letters_.size())))]; }

  std::string ancestor(int length) {
    std::string text;
    for (int p = 0; p < length; ++p) text += letter();
    return text;
  }

  std::string descendant(const std::string& ancestor, const Mutations& mutations) {
    std::string text;
    for (char c : ancestor) {
      const int draw = below(mutations.outOf);
      if (draw < mutations.deletions) continue;
      if (draw < mutations.deletions + mutations.insertions) text += letter();
      text += draw < mutations.deletions + mutations.insertions + mutations.substitutions ? letter() : c;
    }
    return text;
  }

 private:
  std::mt19937 random_;
  std::string letters_;
};

// The residues with '-' added at their ends up to the longest: a rough starting
// alignment of them.
inline std::vector<std::string> paddedRows(const std::vector<std::string>& residues) {
  std::size_t longest = 0;
  for (const std::string& r : residues) longest = std::max(longest, r.size());
  std::vector<std::string> rows;
  for (const std::string& r : residues) rows.push_back(r + std::string(longest - r.size(), '-'));
  return rows;
}

}  // namespace pelorine::test
