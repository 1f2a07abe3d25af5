#include "core/Iteration.hpp"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "config/PelorineInitializer.hpp"
#include "core/RunDriver.hpp"
#include "sequence/AlignmentWriter.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/InputText.hpp"

namespace pelorine {

namespace {

// Whether the two names are one existing file, by any path or link; standard input
// is no file here.
bool namesOneFile(const std::string& a, const std::string& b) {
  if (a == kStandardInputName) return false;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

bool sameAlignment(const std::vector<FSequence>& A, const std::vector<FSequence>& B) {
  if (A.empty()) return true;
  // A result with fewer records than the previous alignment cannot be the same one.
  if (B.size() < A.size()) return false;
  for (std::size_t k = 0; k < A.size(); ++k) {
    if (A[k].alignedText != B[k].alignedText) return false;
  }
  return true;
}

bool RunInputs::take(const InputSource& sequences, const StartingAlignment& startingAlignment) {
  givenSequences = sequences.given();
  sequencesText = givenSequences == nullptr ? sharedInputText(sequences.name(), InputText::Content::Fasta) : nullptr;
  const bool sequencesTaken = givenSequences != nullptr || sequencesText != nullptr;
  givenAlignment = sequencesTaken && startingAlignment.inMemory ? &startingAlignment : nullptr;
  alignmentText = sequencesTaken ? startingAlignment.text : nullptr;
  taken = sequencesTaken && (givenAlignment != nullptr || alignmentText != nullptr);
  return taken;
}

namespace {

template <typename Given, typename Text>
bool sameInput(const Given& givenA, const Text& textA, const Given& givenB, const Text& textB) {
  if (givenA != nullptr || givenB != nullptr) {
    return givenA != nullptr && givenB != nullptr && sameRecords(*givenA, *givenB);
  }
  return *textA == *textB;
}

}  // namespace

bool RunInputs::sameAs(const RunInputs& other) const {
  return taken && other.taken && sameInput(givenSequences, sequencesText, other.givenSequences, other.sequencesText) &&
         sameInput(givenAlignment, alignmentText, other.givenAlignment, other.alignmentText);
}

std::vector<FSequence> iterateRefinement(const RefineSettings& settings, RunContext& context) {
  const InputSource& sequences = settings.sequences;
  const std::string& outputFile = settings.outputFile;
  const std::string& startingAlignmentFile = settings.start.name();
  const int iterationLimit = settings.iterationLimit;
  const bool verbose = settings.verbose;
  const bool save = settings.save;
  std::vector<FSequence> previousAlignment;
  std::vector<FSequence> currentAlignment;
  std::string startingAlphabet;  // detected by the reader, not used
  // Read once for the first run, which estimates from it, checks it and builds its
  // profile from it; each later run reads the file again (records in hand are the
  // same for every run), or, where it is the output file, takes what the run before
  // has just written there.
  std::shared_ptr<const StartingAlignment> start = readStartingAlignment(settings.start, "alignment file");
  alignmentSequences(*start, previousAlignment, startingAlphabet);
  if (iterationLimit <= 0) return {};
  // Only the rows are compared: the residues and their codes, four bytes each, need
  // not be held through every run.
  for (FSequence& record : previousAlignment) {
    std::string().swap(record.residues);
    std::vector<std::int32_t>().swap(record.residueCodes);
  }
  // A stream written after every run would hold every run's records one after the
  // other; it gets the last result once, after the loop.
  const bool saveAtEnd = save && context.outputIsStream && context.outputIsStream(outputFile);
  std::string lastText;
  // A run depends on nothing but the bytes of the two files it reads. When the
  // second run would read what the first read (the output is not the starting
  // alignment, or was written back unchanged), it would give the first run's
  // alignment again and the loop would stop after it: its result is known, and so
  // is what it prints, which the first run's transcript replays.
  RunInputs firstRunInputs;
  RunTranscript firstRunTranscript;
  // What the last run wrote into the starting alignment file; null when it wrote
  // elsewhere.
  std::shared_ptr<const std::string> writtenText;
  // The transcript is copied from standard output itself, which only the program
  // may redirect.
  if (iterationLimit >= 2 && (!verbose || context.mayCopyStandardOutput)) {
    firstRunInputs.take(sequences, *start);
  }

  for (int i = 1; i <= iterationLimit; ++i) {
    if (verbose) std::cout << "\n\t\t         ITERATION: " << i << "\n\t\t         ============" << std::endl;
    if (i > 1 && writtenText != nullptr) {
      start = startingAlignmentWritten(startingAlignmentFile, std::move(writtenText));
    } else if (i > 1) {
      start = readStartingAlignment(settings.start, "starting alignment file");
    }
    if (i == 2) {
      RunInputs secondRunInputs;
      if (secondRunInputs.take(sequences, *start) && secondRunInputs.sameAs(firstRunInputs)) {
        if (verbose) replayRun(firstRunTranscript);
        break;
      }
    }
    PelorineInitializer configuration(sequences, outputFile, std::move(start), verbose, settings.threads,
                                      settings.residues);
    const bool keepTranscript = i == 1 && verbose && firstRunInputs.taken;
    std::string saved = run(configuration, context, saveAtEnd || !save ? &lastText : nullptr,
                            keepTranscript ? &firstRunTranscript : nullptr);
    // Looked at once the file is written: a replaced file is a new one, which a
    // second name of the old one no longer shows.
    if (save && !saveAtEnd && settings.start.given() == nullptr && namesOneFile(startingAlignmentFile, outputFile)) {
      writtenText = std::make_shared<const std::string>(std::move(saved));
    }
    currentAlignment = configuration.sequences;
    if (sameAlignment(previousAlignment, currentAlignment)) break;
    previousAlignment = currentAlignment;
  }
  if (settings.polish) {
    // The second run that was not run would have given the first run's alignment,
    // which the current alignment holds.
    if (verbose) std::cout << "\n\t\t    Polishing the Alignment..." << std::endl;
    polishRefinedAlignment(currentAlignment, verbose, settings.threads, settings.residues);
    if (!save) return currentAlignment;
    lastText = formatAlignment(currentAlignment);
    saveAlignment(outputFile, lastText, context);
    if (verbose) std::cout << "Polished alignment saved at file: " << outputFile << std::endl;
    return currentAlignment;
  }
  if (saveAtEnd) saveAlignment(outputFile, lastText, context);
  // A second run left out would have given the first run's sequences again.
  return currentAlignment;
}

}  // namespace pelorine
