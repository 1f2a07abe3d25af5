#include "sequence/Alphabet.hpp"

namespace pelorine {

const std::string dnaAlphabet = "ACGT*";
const std::string rnaAlphabet = "ACGU*";
const std::string proteinAlphabet = "ARNDCQEGHILKMFPSTWYVBZX*";
const std::string proteinOnlyLetters = "RNDQEHILKMFPSWYVBZX";

std::int32_t residueCode(const std::string& alphabet, char c) {
  std::string::size_type at = alphabet.find(c);
  return at == std::string::npos ? -1 : static_cast<std::int32_t>(at);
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
