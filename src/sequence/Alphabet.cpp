#include "sequence/Alphabet.hpp"

namespace pelorine {

const std::string dnaAlphabet = "ACGT*";
const std::string rnaAlphabet = "ACGU*";
const std::string proteinAlphabet = "ARNDCQEGHILKMFPSTWYVBZX*";
const std::string proteinOnlyLetters = "QEILFPZX";
const std::string nucleotideAmbiguityLetters = "RYSWKMBDHVN";
const std::string proteinRareLetters = "JUO";
const std::string proteinRareStandIns = "XCK";

std::int32_t residueCode(const std::string& alphabet, char c) {
  const std::string::size_type at = alphabet.find(c);
  if (at != std::string::npos) return static_cast<std::int32_t>(at);
  // Only after the plain search fails, so A, C, G and T cost nothing more.
  const bool nucleotides = alphabet == dnaAlphabet || alphabet == rnaAlphabet;
  if (nucleotides && nucleotideAmbiguityLetters.find(c) != std::string::npos) {
    return static_cast<std::int32_t>(alphabet.size() - 1);
  }
  // Merged DNA and RNA sets: the first record has decided the alphabet.
  if (nucleotides && (c == 'T' || c == 'U')) return static_cast<std::int32_t>(alphabet.find(c == 'T' ? 'U' : 'T'));
  const std::string::size_type rare = proteinRareLetters.find(c);
  if (rare != std::string::npos && alphabet == proteinAlphabet) {
    return static_cast<std::int32_t>(alphabet.find(proteinRareStandIns[rare]));
  }
  return -1;
}

std::string withDotsAsGaps(std::string row) {
  for (char& c : row) {
    if (c == kDotGap) c = kGap;
  }
  return row;
}

const std::string& detectAlphabet(const std::string& upperText) {
  // 'U' wins over every protein letter; A, C, G and T are shared with DNA.
  if (upperText.find('U') != std::string::npos) return rnaAlphabet;
  if (upperText.find_first_of(proteinOnlyLetters) != std::string::npos) return proteinAlphabet;
  return dnaAlphabet;
}

std::string toUpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace pelorine
