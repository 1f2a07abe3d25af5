// The input sequences file: the reader and the checks that refuse what no run can
// score. A refusal is a FatalError; anything else thrown, or a sanitizer report, is
// a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.hpp"
#include "config/BuiltInMatrix.hpp"
#include "config/InputChecks.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::inputFile("seqs.fa", data, size);
  std::vector<FSequence> sequences;
  std::string alphabet = dnaAlphabet;
  try {
    readSequencesFile(path, sequences, alphabet);
  } catch (const FatalError&) {
    return 0;
  }
  if (sequences.empty()) fuzz::fail("a file that was read gave no record");
  if (alphabet != dnaAlphabet && alphabet != rnaAlphabet && alphabet != proteinAlphabet) {
    fuzz::fail("alphabet " + alphabet + " is none of the three");
  }
  for (const FSequence& sequence : sequences) {
    if (sequence.residueCodes.size() != sequence.residues.size()) fuzz::fail("one code per residue");
    if (!(sequence.weight >= 0 && sequence.weight <= 1)) fuzz::fail("a length weight outside 0 .. 1");
  }
  try {
    checkNucleotideAlphabet(path, sequences, alphabet);
    checkSequencesUsable(path, sequences, kMatrixSize);
  } catch (const FatalError&) {
    return 0;
  }
  for (const FSequence& sequence : sequences) {
    if (sequence.residues.empty()) fuzz::fail("an empty sequence passed the checks");
    if (!(sequence.weight > 0)) fuzz::fail("a usable sequence without a positive weight");
  }
  return 0;
}
