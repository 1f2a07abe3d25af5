// One sequence record. residueCodes always has one code per character of residues,
// coded with the alphabet given at construction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelorine {

class FSequence {
 public:
  FSequence(const std::string& name, const std::string& residues, const std::string& alphabet);
  FSequence(const FSequence&) = default;
  FSequence(FSequence&&) = default;
  FSequence& operator=(const FSequence&) = default;
  FSequence& operator=(FSequence&&) = default;
  virtual ~FSequence() = default;

  std::string name;
  std::string residues;
  std::string alignedText;
  std::vector<std::int32_t> residueCodes;
  double weight = 1.0;
};

// Every record's weight becomes its residue count over the largest residue count.
void assignLengthWeights(std::vector<FSequence>& sequences);

}  // namespace pelorine
