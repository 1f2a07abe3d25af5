#include "app/RunDriver.hpp"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <iostream>

#include "align/driver/AlignmentDriver.hpp"
#include "app/OutputFile.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/Profile.hpp"
#include "sequence/AlignmentWriter.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {

void removeGapColumns(std::vector<FSequence>& sequences) {
  if (sequences.empty()) return;
  const std::size_t length = sequences.front().alignedText.size();
  assert(std::all_of(sequences.begin(), sequences.end(),
                     [length](const FSequence& sequence) { return sequence.alignedText.size() == length; }));
  // One pass marks the columns to keep, a second compacts each row, so a long
  // alignment with many empty columns costs no more than reading it twice. A row
  // that ends early has no gap where it has no character, so its missing positions
  // keep their columns and nothing is read past any row's end.
  std::vector<bool> keep(length, false);
  for (const FSequence& sequence : sequences) {
    const std::string& text = sequence.alignedText;
    for (std::size_t i = 0; i < length; ++i) {
      if (i >= text.size() || text[i] != '-') keep[i] = true;
    }
  }
  for (FSequence& sequence : sequences) {
    std::string& text = sequence.alignedText;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i >= length || keep[i]) text[kept++] = text[i];
    }
    text.resize(kept);
  }
}

void run(PelorineInitializer& configuration) {
  const std::clock_t startReading = std::clock();
  const bool verbose = configuration.verbose;
  if (verbose) std::cout << "\n\t\t    Pelorine Started.\n\t\t    --------------------" << "\n\n";

  Profile mainProfile;
  buildInitialProfile(mainProfile, configuration.startingAlignmentFile, configuration.alphabet);
  if (verbose) {
    std::cout << "\r" << "  1. -> Estimating Initial Profile (Align. File)   - Completed: 100% " << std::flush;
  }

  int stepNumber = 1;
  // The driver builds the one-sequence profiles, and only where the lean engine
  // cannot work from the residue codes themselves.
  alignSequencesByResidueCodes(configuration.alignmentTask(), mainProfile, stepNumber);
  removeGapColumns(configuration.sequences);

  ++stepNumber;
  if (verbose) std::cout << "  " << stepNumber << ". -> Saving the Alignment..." << std::endl;
  const std::string text = formatAlignment(configuration.sequences);
  const bool saved = writeFileAtomically(configuration.outputFile, text);
  if (!saved) {
    std::cout.flush();
    std::cerr << "Unable to open file: " << configuration.outputFile << " for writing." << std::flush;
  }

  const std::clock_t endReading = std::clock();
  if (verbose) {
    const double elapsed = static_cast<double>(endReading - startReading) / CLOCKS_PER_SEC;
    std::cout << "\n\t\tExecution Time: " << elapsed << " seconds." << "\n\n";
  }
  // The run failed if its result is not on disk: it ends with status 1 and does not
  // claim success. The message is out already, in its place among the steps.
  if (!saved) throw FatalError("", Stream::Err);
  if (verbose) {
    std::cout << "Sequences were aligned successfully at file: " << configuration.outputFile << std::endl
              << "******Pelorine will now terminate******\n";
  }
}

}  // namespace pelorine
