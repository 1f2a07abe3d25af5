// Whole explicit-mode runs on tiny inputs, in process. The input is one byte that
// picks the gap penalties and matrix (its high bit: a run of proteins), then the sequences file, a NUL byte and the
// starting alignment (without the NUL byte the sequences file is its own starting
// alignment). Inputs over 8 sequences or 64 residues are left out, so that the
// per-input time limit of the fuzzer finds slowness, not size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.hpp"
#include "app/CommandLine.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

namespace {

constexpr std::size_t kMostSequences = 8;
constexpr std::size_t kMostResidues = 64;

// -q -w -e -r -f -c: the defaults, the estimate for a 50 % identity, and mild
// penalties that let gaps in easily.
const std::vector<std::vector<std::string>> kSettings = {
    {"-200", "-20", "-150", "-10", "375", "0.05"},
    {"-435.466", "-216.005", "-296.969", "-146.698", "333.906", "0.224"},
    {"-50", "-5", "-40", "-3", "100", "0.1"},
};

bool tinyEnough(const std::string& sequencesFile, ResidueKind residues) {
  std::vector<FSequence> sequences;
  std::string alphabet;
  try {
    readSequencesFile(sequencesFile, sequences, alphabet, residues);
  } catch (const FatalError&) {
    return true;  // refused at once by the run too
  }
  if (sequences.size() > kMostSequences) return false;
  for (const FSequence& sequence : sequences) {
    if (sequence.residues.size() > kMostResidues) return false;
  }
  return true;
}

// A run that ended well wrote every input sequence, in order, under its name, as a
// row of one common length with no column of gaps only.
void checkOutput(const std::string& sequencesFile, const std::string& outputFile, ResidueKind residues) {
  std::vector<FSequence> input;
  std::vector<FSequence> output;
  std::string alphabet;
  readSequencesFile(sequencesFile, input, alphabet, residues);
  try {
    readAlignmentFile(outputFile, output, alphabet);
  } catch (const FatalError& error) {
    fuzz::fail("the run ended well but its output cannot be read: " + error.message());
  }
  if (output.size() != input.size()) fuzz::fail("the output has another number of records");
  const std::size_t length = output.front().alignedText.size();
  std::vector<bool> used(length, false);
  for (std::size_t k = 0; k < input.size(); ++k) {
    if (output[k].name != input[k].name) fuzz::fail("record " + std::to_string(k + 1) + " changed its name");
    if (output[k].residues != input[k].residues) fuzz::fail("record " + std::to_string(k + 1) + " changed residues");
    const std::string& row = output[k].alignedText;
    if (row.size() != length) fuzz::fail("rows of different lengths");
    for (std::size_t p = 0; p < length; ++p) used[p] = used[p] || row[p] != kGap;
  }
  for (std::size_t p = 0; p < length; ++p) {
    if (!used[p]) fuzz::fail("a column of gaps only was written");
  }
}

// PELORINE_FUZZ_SETTINGS=N keeps the first N settings only: the mild penalties let
// some tiny inputs grow the profile for minutes before the run refuses them as not
// converging (tests/fuzz/open-findings/), and CI leaves them out until that is mended.
std::size_t settingsInUse() {
  const char* text = std::getenv("PELORINE_FUZZ_SETTINGS");
  const long count = text == nullptr ? 0 : std::strtol(text, nullptr, 10);
  return count >= 1 && static_cast<std::size_t>(count) < kSettings.size() ? static_cast<std::size_t>(count)
                                                                           : kSettings.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::size_t settings = settingsInUse();
  const std::vector<std::string>& setting = kSettings[(data[0] & 0x7f) % settings];
  const ResidueKind residues = (data[0] & 0x80) != 0 ? ResidueKind::Protein : ResidueKind::Nucleotide;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find('\0');
  const std::string sequencesFile = fuzz::inputFile("seqs.fa", rest.substr(0, split));
  const std::string alignmentFile =
      split == std::string::npos ? sequencesFile : fuzz::inputFile("aln.fa", rest.substr(split + 1));
  if (!tinyEnough(sequencesFile, residues)) return -1;

  const std::string outputFile = fuzz::scratchPath("out.fa");
  std::error_code ignored;
  std::filesystem::remove(outputFile, ignored);
  std::vector<std::string> arguments = {"Pelorin", "-i", sequencesFile, "-a", alignmentFile, "-o", outputFile,
                                        "-q", setting[0], "-w", setting[1], "-e", setting[2], "-r", setting[3],
                                        "-f", setting[4], "-c", setting[5]};
  if (residues == ResidueKind::Protein) arguments.push_back("--protein");
  int status = 1;
  try {
    status = runPelorine(arguments);
  } catch (const FatalError&) {
    // A refusal must leave no output file behind.
    if (std::filesystem::exists(outputFile, ignored)) fuzz::fail("a refused run left an output file");
    return 0;
  }
  if (status != 0) fuzz::fail("a status other than 0 without an error");
  checkOutput(sequencesFile, outputFile, residues);
  return 0;
}
