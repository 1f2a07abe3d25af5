/*
 * Pins the alphabet strings, the codes residueCode gives for them, the choice detectAlphabet makes
 * and the reach of toUpperAscii. A code is a position in the alphabet string, so the literals
 * checked first fix the numbers the later expectations use. The parameterized cases compare
 * addresses, not letters: detectAlphabet has to return a reference to one of the shared alphabet
 * objects.
 */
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
  // -1 stands for "no code". The zero byte is an edge of its own: a C-string search would match
  // the terminator and give 5 here.
  EXPECT_EQ(residueCode(dnaAlphabet, '-'), -1);
  EXPECT_EQ(residueCode(dnaAlphabet, 'a'), -1);
  EXPECT_EQ(residueCode(dnaAlphabet, '\0'), -1);
  EXPECT_EQ(residueCode("", 'A'), -1);
}

// Each ambiguity letter is the wildcard of both nucleotide alphabets; the letters
// no nucleotide code uses and lower case stay without code; T and U are one base.
TEST(AlphabetTest, AmbiguityLettersTakeTheWildcardCode) {
  for (char letter : std::string("RYSWKMBDHVN")) {
    EXPECT_EQ(residueCode(dnaAlphabet, letter), 4) << letter;
    EXPECT_EQ(residueCode(rnaAlphabet, letter), 4) << letter;
  }
  for (char c : std::string("EFIJLOPQXZn1.")) EXPECT_EQ(residueCode(dnaAlphabet, c), -1) << c;
  EXPECT_EQ(residueCode(dnaAlphabet, 'U'), 3);
  EXPECT_EQ(residueCode(rnaAlphabet, 'T'), 3);
  // The protein alphabet holds its own letters; J, U and O read as X, C and K, and
  // nothing else is a wildcard there.
  EXPECT_EQ(residueCode(proteinAlphabet, 'N'), 2);
  // X stands at position 22, C at 4 and K at 11, so each of these letters shares the code of the
  // one it reads as.
  EXPECT_EQ(residueCode(proteinAlphabet, 'J'), 22);
  EXPECT_EQ(residueCode(proteinAlphabet, 'U'), 4);
  EXPECT_EQ(residueCode(proteinAlphabet, 'O'), 11);
  for (char c : std::string("u1.-")) EXPECT_EQ(residueCode(proteinAlphabet, c), -1) << c;
  EXPECT_EQ(residueCode("", 'N'), -1);
}

struct DetectCase {
  const char* label;
  std::string text;
  const std::string* expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its label.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.label; }

class DetectAlphabetTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectAlphabetTest, ChoosesByPresenceOfLetters) {
  EXPECT_EQ(&detectAlphabet(GetParam().text), GetParam().expected);
}

// The cases fix an order of precedence: a U decides for RNA even beside the protein letter L in
// "MKVLUW", then a protein-only letter decides for protein, and everything else, the empty text
// included, is DNA. J, O and lower case have no vote.
INSTANTIATE_TEST_SUITE_P(
    Texts, DetectAlphabetTest,
    ::testing::Values(DetectCase{"Dna", "ACGT", &dnaAlphabet}, DetectCase{"Empty", "", &dnaAlphabet},
                      DetectCase{"AmbiguityLettersAreDna", "ACGTRYSWKMBDHVN*", &dnaAlphabet},
                      DetectCase{"AmbiguityLettersWithUAreRna", "NNACGUNRY", &rnaAlphabet},
                      DetectCase{"Rna", "ACGU", &rnaAlphabet}, DetectCase{"UAndT", "ACGTU", &rnaAlphabet},
                      DetectCase{"UWinsOverProtein", "MKVLUW", &rnaAlphabet},
                      DetectCase{"UnlistedCharacters", "AC-GT.*0123456789 JO", &dnaAlphabet},
                      DetectCase{"LowerCaseIsNotALetterOfAny", "acgtnu", &dnaAlphabet},
                      DetectCase{"SingleProteinLetter", "AAAAX", &proteinAlphabet}));

// These eight are the protein letters left after taking away the nucleotides and their ambiguity
// letters.
TEST(AlphabetTest, EveryProteinOnlyLetterAloneMakesProtein) {
  for (char letter : std::string("QEILFPZX")) {
    EXPECT_EQ(&detectAlphabet(std::string("ACGT") + letter), &proteinAlphabet) << letter;
  }
}

TEST(AlphabetTest, UpperCasingTouchesOnlyAsciiLetters) {
  // '`' and '{' are the ASCII neighbours of 'a' and 'z', so a range wrong by one shows; the two
  // high bytes are negative where char is signed.
  const std::string input = std::string("az-AZ.*09 \t") + "\xe9\xff" + "{`";
  const std::string expected = std::string("AZ-AZ.*09 \t") + "\xe9\xff" + "{`";
  EXPECT_EQ(toUpperAscii(input), expected);
}

}  // namespace
}  // namespace pelorine
