#include "sequence/Alphabet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorine {
namespace {

TEST(AlphabetTest, CodesArePositionsEndingWithStar) {
  EXPECT_EQ(dnaAlphabet, "ACGT*");
  EXPECT_EQ(rnaAlphabet, "ACGU*");
  EXPECT_EQ(proteinAlphabet, "ARNDCQEGHILKMFPSTWYVBZX*");
  EXPECT_EQ(residueCode(dnaAlphabet, '*'), 4);
  EXPECT_EQ(residueCode(rnaAlphabet, 'U'), 3);
  EXPECT_EQ(residueCode(proteinAlphabet, '*'), 23);
  EXPECT_EQ(residueCode(proteinAlphabet, 'X'), 22);
  EXPECT_EQ(residueCode(dnaAlphabet, '-'), -1);
  EXPECT_EQ(residueCode(dnaAlphabet, 'a'), -1);
  EXPECT_EQ(residueCode(dnaAlphabet, '\0'), -1);
  EXPECT_EQ(residueCode("", 'A'), -1);
}

struct DetectCase {
  const char* label;
  std::string text;
  const std::string* expected;
};

void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.label; }

class DetectAlphabetTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectAlphabetTest, ChoosesByPresenceOfLetters) {
  EXPECT_EQ(&detectAlphabet(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DetectAlphabetTest,
    ::testing::Values(DetectCase{"Dna", "ACGT", &dnaAlphabet}, DetectCase{"Empty", "", &dnaAlphabet},
                      DetectCase{"NIsProtein", "ACGTN", &proteinAlphabet},
                      DetectCase{"Rna", "ACGU", &rnaAlphabet}, DetectCase{"UAndT", "ACGTU", &rnaAlphabet},
                      DetectCase{"UWinsOverProtein", "MKVLUW", &rnaAlphabet},
                      DetectCase{"UnlistedCharacters", "AC-GT.*0123456789 JO", &dnaAlphabet},
                      DetectCase{"LowerCaseIsNotALetterOfAny", "acgtnu", &dnaAlphabet},
                      DetectCase{"SingleProteinLetter", "AAAAX", &proteinAlphabet}));

TEST(AlphabetTest, EveryProteinOnlyLetterAloneMakesProtein) {
  for (char letter : std::string("RNDQEHILKMFPSWYVBZX")) {
    EXPECT_EQ(&detectAlphabet(std::string("ACGT") + letter), &proteinAlphabet) << letter;
  }
}

TEST(AlphabetTest, UpperCasingTouchesOnlyAsciiLetters) {
  const std::string input = std::string("az-AZ.*09 \t") + "\xe9\xff" + "{`";
  const std::string expected = std::string("AZ-AZ.*09 \t") + "\xe9\xff" + "{`";
  EXPECT_EQ(toUpperAscii(input), expected);
}

}  // namespace
}  // namespace pelorine
