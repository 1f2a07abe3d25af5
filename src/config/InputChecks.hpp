// Input the run cannot use, refused before any alignment starts with one clear line
// naming the file, record and position.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sequence/Alphabet.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine {

struct FastaInput;
using StartingAlignment = FastaInput;

// A run of nucleotides has a nucleotide alphabet: a first record holding a letter
// only proteins have is refused, naming that letter and --protein. Not called for
// a run of proteins.
void checkNucleotideAlphabet(const std::string& file, const std::vector<FSequence>& sequences,
                             const std::string& alphabet);
// The same, citing the input the sequences were taken from.
void checkNucleotideAlphabet(const FastaInput& input, const std::vector<FSequence>& sequences,
                             const std::string& alphabet);

// Every sequence has residues, and every residue code is one of the scorableCodes
// codes the run's matrix scores (Scoring::scorableCodes). The messages speak of
// the run's alphabet: a nucleotide one checkNucleotideAlphabet has let through, or
// the protein alphabet.
void checkSequencesUsable(const std::string& file, const std::vector<FSequence>& sequences,
                          std::size_t scorableCodes, const std::string& alphabet = dnaAlphabet);
void checkSequencesUsable(const FastaInput& input, const std::vector<FSequence>& sequences,
                          std::size_t scorableCodes, const std::string& alphabet = dnaAlphabet);

// The starting alignment gives at least one column, and every residue it shows is
// one the matrix scores.
void checkStartingAlignmentUsable(const std::string& file, const std::string& alphabet,
                                  std::size_t scorableCodes);
// The same, on the alignment as the run read it.
void checkStartingAlignmentUsable(const StartingAlignment& alignment, const std::string& alphabet,
                                  std::size_t scorableCodes);

}  // namespace pelorine
