// Residue alphabets. A residue code is a character's 0-based position in the run's
// alphabet text, or -1 when the alphabet does not hold it; '-' is in no alphabet.
#pragma once

#include <cstdint>
#include <string>

namespace pelorine {

extern const std::string dnaAlphabet;      // "ACGT*"
extern const std::string rnaAlphabet;      // "ACGU*"
extern const std::string proteinAlphabet;  // "ARNDCQEGHILKMFPSTWYVBZX*"
// The letters of the protein alphabet that no nucleotide alphabet holds; any of them
// in the first record makes detectAlphabet choose proteins.
extern const std::string proteinOnlyLetters;  // "RNDQEHILKMFPSWYVBZX"

constexpr char kGap = '-';

// Exact, case-sensitive position of c in alphabet; -1 when absent.
std::int32_t residueCode(const std::string& alphabet, char c);

// The alphabet a text (already upper case) is written in: 'U' anywhere means RNA,
// then any letter only proteins have means protein, else DNA.
const std::string& detectAlphabet(const std::string& upperText);

// ASCII a-z to A-Z; every other byte unchanged (the locale plays no part).
std::string toUpperAscii(std::string text);

}  // namespace pelorine
