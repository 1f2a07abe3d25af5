// Residue alphabets. A residue code is a character's 0-based position in the run's
// alphabet text, or -1 when the alphabet does not hold it; '-' is in no alphabet.
#pragma once

#include <cstdint>
#include <string>

namespace pelorine {

extern const std::string dnaAlphabet;      // "ACGT*"
extern const std::string rnaAlphabet;      // "ACGU*"
extern const std::string proteinAlphabet;  // "ARNDCQEGHILKMFPSTWYVBZX*"
// The letters of the protein alphabet that are no nucleotide code, not even an
// ambiguous one; any of them in the first record makes detectAlphabet choose proteins.
extern const std::string proteinOnlyLetters;  // "QEILFPZX"
// The ambiguity letters of nucleotide sequences (R = A or G, ..., N = any base).
// Real data is full of them, so they are read as nucleotides and scored as the
// wildcard '*', which takes the last code of both nucleotide alphabets.
extern const std::string nucleotideAmbiguityLetters;  // "RYSWKMBDHVN"

// Which residues a run reads: nucleotides (the alphabet detected from the first
// record), or proteins, which only the caller can choose: a protein text of A, C,
// G and T alone cannot be told from DNA.
enum class ResidueKind { Nucleotide, Protein };

// Protein letters outside the alphabet that still have a meaning: J (I or L) reads
// as X, U (selenocysteine) as C and O (pyrrolysine) as K.
extern const std::string proteinRareLetters;    // "JUO"
extern const std::string proteinRareStandIns;   // "XCK"

constexpr char kGap = '-';
// Stockholm and A2M tools write gaps as '.'; the starting alignment reads them as '-'.
constexpr char kDotGap = '.';

// Exact, case-sensitive position of c in alphabet; -1 when absent. With a nucleotide
// alphabet an (upper-case) ambiguity letter takes the code of '*', and T and U are
// one base: whichever of the two the alphabet lacks takes the other's code. With the
// protein alphabet, J, U and O take the codes of their stand-ins.
std::int32_t residueCode(const std::string& alphabet, char c);

// A starting alignment row with every '.' turned into the gap '-'.
std::string withDotsAsGaps(std::string row);

// The alphabet a text (already upper case) is written in: 'U' anywhere means RNA,
// then any letter only proteins have means protein, else DNA. The ambiguity letters
// are nucleotides.
const std::string& detectAlphabet(const std::string& upperText);

// ASCII a-z to A-Z; every other byte unchanged (the locale plays no part).
std::string toUpperAscii(std::string text);

}  // namespace pelorine
