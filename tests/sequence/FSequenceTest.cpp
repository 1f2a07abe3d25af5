/*
 * Covers the sequence record and its weights. The constructor keeps name and residues as given,
 * derives one code per residue from the alphabet, and starts with no aligned text and weight 1.
 * assignLengthWeights then replaces the weights of a whole list by each record's share of the
 * longest length.
 */
#include "sequence/FSequence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

struct CodeCase {
  const char* label;
  std::string residues;
  std::string alphabet;
  std::vector<std::int32_t> codes;
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.label; }

class FSequenceCodesTest : public ::testing::TestWithParam<CodeCase> {};

// Codes and residues stay index for index in step, so a character without a code gets -1 and is
// not dropped: "AC-GT" has five codes.
TEST_P(FSequenceCodesTest, OneCodePerResidue) {
  const FSequence record("name", GetParam().residues, GetParam().alphabet);
  EXPECT_EQ(record.residueCodes, GetParam().codes);
  EXPECT_EQ(record.residues, GetParam().residues);
  EXPECT_EQ(record.name, "name");
  EXPECT_TRUE(record.alignedText.empty());
  EXPECT_EQ(record.weight, 1.0);
}

// The ambiguity letters share the code of '*', so ANRYT* under ACGT* gives 0, 4, 4, 4, 3, 4. In
// the protein alphabet M, K, V and '*' are found at 12, 11, 19 and 23. With an empty alphabet
// nothing has a code.
INSTANTIATE_TEST_SUITE_P(Records, FSequenceCodesTest,
                         ::testing::Values(CodeCase{"DnaWithStar", "ACGT*", "ACGT*", {0, 1, 2, 3, 4}},
                                           CodeCase{"GapHasNoCode", "AC-GT", "ACGT*", {0, 1, -1, 2, 3}},
                                           CodeCase{"LowerCaseHasNoCode", "acgt", "ACGT*", {-1, -1, -1, -1}},
                                           CodeCase{"Rna", "ACGU", "ACGU*", {0, 1, 2, 3}},
                                           CodeCase{"AmbiguityIsWildcard", "ANRYT*", "ACGT*", {0, 4, 4, 4, 3, 4}},
                                           CodeCase{"RnaAmbiguityIsWildcard", "NUBV", "ACGU*", {4, 3, 4, 4}},
                                           CodeCase{"Protein", "MKV*", "ARNDCQEGHILKMFPSTWYVBZX*", {12, 11, 19, 23}},
                                           CodeCase{"NoResidues", "", "ACGT*", {}},
                                           CodeCase{"EmptyAlphabet", "ACGT", "", {-1, -1, -1, -1}}));

TEST(FSequenceTest, CopyKeepsAllFields) {
  // The leading space belongs to the name and has to survive both construction and copying.
  FSequence original(" s1 desc", "ACGT", dnaAlphabet);
  original.alignedText = "AC-GT";
  original.weight = 0.25;
  const FSequence copy = original;
  EXPECT_EQ(copy.name, " s1 desc");
  EXPECT_EQ(copy.residues, "ACGT");
  EXPECT_EQ(copy.alignedText, "AC-GT");
  EXPECT_EQ(copy.residueCodes, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(copy.weight, 0.25);
}

// The weights stand in the order of the residues, one for each string.
struct WeightCase {
  const char* label;
  std::vector<std::string> residues;
  std::vector<double> weights;
};

void PrintTo(const WeightCase& c, std::ostream* out) { *out << c.label; }

class LengthWeightsTest : public ::testing::TestWithParam<WeightCase> {};

// A weight is the record's length divided by the longest length in the list: lengths 10, 5 and 0
// give 1, 0.5 and 0.
TEST_P(LengthWeightsTest, ShareOfLongest) {
  std::vector<FSequence> records;
  for (const std::string& residues : GetParam().residues) records.emplace_back("r", residues, dnaAlphabet);
  assignLengthWeights(records);
  ASSERT_EQ(records.size(), GetParam().weights.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // When every record is empty the longest length is 0 and a plain division would be 0/0; the
    // expected weight is then 0, not NaN.
    EXPECT_FALSE(std::isnan(records[i].weight)) << i;
    EXPECT_DOUBLE_EQ(records[i].weight, GetParam().weights[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LengthWeightsTest,
    ::testing::Values(WeightCase{"TenFiveZero", {"ACGTACGTAC", "ACGTA", ""}, {1.0, 0.5, 0.0}},
                      WeightCase{"Single", {"AC"}, {1.0}},
                      WeightCase{"EightFourTwo", {"AAAAAAAA", "AAAA", "AA"}, {1.0, 0.5, 0.25}},
                      // Characters outside the alphabet still count towards the length.
                      WeightCase{"GapsCount", {"A--T", "AT"}, {1.0, 0.5}},
                      WeightCase{"AllEmpty", {"", ""}, {0.0, 0.0}}, WeightCase{"Empty", {}, {}}));

}  // namespace
}  // namespace pelorine
