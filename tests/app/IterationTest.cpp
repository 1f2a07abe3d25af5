#include "app/Iteration.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"

namespace pelorine {
namespace {

std::vector<FSequence> records(const std::vector<std::string>& alignedTexts, const std::string& name = "s") {
  std::vector<FSequence> list;
  for (const std::string& text : alignedTexts) {
    list.emplace_back(name, "", dnaAlphabet);
    list.back().alignedText = text;
  }
  return list;
}

struct SameCase {
  const char* title;
  std::vector<std::string> A;
  std::vector<std::string> B;
  bool same;
};

void PrintTo(const SameCase& value, std::ostream* out) { *out << value.title; }

class SameAlignmentTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAlignmentTest, ComparesAlignedTextsOverA) {
  EXPECT_EQ(sameAlignment(records(GetParam().A), records(GetParam().B)), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameAlignmentTest,
    ::testing::Values(SameCase{"Equal", {"AC-G", "A-TG"}, {"AC-G", "A-TG"}, true},
                      SameCase{"OneCharacterDiffers", {"AC-G", "A-TG"}, {"AC-G", "AT-G"}, false},
                      SameCase{"CaseCounts", {"ACGT"}, {"acgt"}, false},
                      SameCase{"LengthDiffers", {"ACG"}, {"ACG-"}, false},
                      SameCase{"EmptyAIsSame", {}, {"ACGT"}, true},
                      SameCase{"ExtraRecordsOfBIgnored", {"AC"}, {"AC", "GT"}, true},
                      SameCase{"FewerRecordsInB", {"AC", "GT"}, {"AC"}, false},
                      SameCase{"BEmpty", {"AC"}, {}, false}),
    [](const ::testing::TestParamInfo<SameCase>& param) { return std::string(param.param.title); });

TEST(SameAlignmentTest, NamesPlayNoPart) {
  EXPECT_TRUE(sameAlignment(records({"ACGT"}, "first"), records({"ACGT"}, "second")));
}

}  // namespace
}  // namespace pelorine
