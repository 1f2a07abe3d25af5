#include "core/RunDriver.hpp"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <iostream>

#include "align/driver/AlignmentDriver.hpp"
#include "polish/Polish.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/Profile.hpp"
#include "sequence/AlignmentWriter.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FastaReader.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/InputText.hpp"
#include "sequence/MessageText.hpp"
#include "sequence/StartingAlignment.hpp"
#include "sequence/Warnings.hpp"

namespace pelorine {
namespace {

// T and U are one base to the run, so a starting alignment in the other one holds
// the same sequences.
bool sameBase(char a, char b) { return a == b || ((a == 'T' || a == 'U') && (b == 'T' || b == 'U')); }

std::string recordsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

// "is named X" or, for the sequences file's side, "is X". Cut to its citing length,
// a long name could read the same as the other one; it is then cited from a little
// before the first character where the two differ.
std::string namedAs(const std::string& name, const std::string& other, const char* verb) {
  if (name.empty()) return "has no name";
  if (citedText(name) != citedText(other)) return verb + citedText(name);
  constexpr std::size_t kContext = 10;
  const auto differ = std::mismatch(name.begin(), name.end(), other.begin(), other.end());
  const std::size_t at = static_cast<std::size_t>(differ.first - name.begin());
  const std::size_t from = at > kContext ? at - kContext : 0;
  return verb + std::string(from > 0 ? "..." : "") + citedText(name.substr(from)) + " (from character " +
         std::to_string(from + 1) + " on)";
}

// How the starting alignment first fails to hold the input sequences, record by
// record and then in number; empty when it holds exactly them.
std::string firstMismatch(const std::vector<FSequence>& alignment, const std::vector<FSequence>& sequences) {
  const std::size_t common = std::min(alignment.size(), sequences.size());
  for (std::size_t k = 0; k < common; ++k) {
    const std::string record = "record " + std::to_string(k + 1);
    const FSequence& a = alignment[k];
    const FSequence& s = sequences[k];
    if (a.name != s.name) {
      return record + " " + namedAs(a.name, s.name, "is named ") + ", the sequences file's " + record + " " +
             namedAs(s.name, a.name, "is ");
    }
    // A length that differs says more than the first residue that does.
    if (a.residues.size() != s.residues.size()) {
      return record + " (" + citedText(a.name) + ") has " + std::to_string(a.residues.size()) +
             " residues, the sequences file's " + record + " has " + std::to_string(s.residues.size());
    }
    const auto differ = std::mismatch(a.residues.begin(), a.residues.end(), s.residues.begin(), sameBase);
    if (differ.first != a.residues.end()) {
      const std::size_t at = static_cast<std::size_t>(differ.first - a.residues.begin());
      return record + " (" + citedText(a.name) + ") has " + citedCharacter(*differ.first) + " as residue " +
             std::to_string(at + 1) + ", the sequences file's " + record + " has " + citedCharacter(*differ.second);
    }
  }
  if (alignment.size() != sequences.size()) {
    return "it holds " + recordsText(alignment.size()) + ", the sequences file " + recordsText(sequences.size());
  }
  return std::string();
}

// A profile of other sequences than those aligned to it may be meant, so this is
// no refusal; but a wrong file would otherwise give a meaningless alignment without
// a word. Said once: the estimation mode runs on the same files several times.
void warnIfStartingAlignmentDiffers(const PelorineInitializer& configuration, RunContext& context) {
  if (context.mismatchWarned) return;
  std::vector<FSequence> alignment;
  std::string ignoredAlphabet;
  alignmentSequences(*configuration.startingAlignment, alignment, ignoredAlphabet);
  const std::string mismatch = firstMismatch(alignment, configuration.sequences);
  if (mismatch.empty()) return;
  context.mismatchWarned = true;
  warn("Warning: the starting alignment " + configuration.startingAlignmentFile +
       " does not match the sequences file " + configuration.inputFile + ": " + mismatch + ".\n");
}

// While it lives, whatever goes to standard output is also appended to the string
// given last to copyInto (nothing while that is nullptr).
class StandardOutputCopy : public std::streambuf {
 public:
  explicit StandardOutputCopy(std::string* copy) : copy_(copy) {
    if (copy_ != nullptr) target_ = std::cout.rdbuf(this);
  }
  StandardOutputCopy(const StandardOutputCopy&) = delete;
  StandardOutputCopy& operator=(const StandardOutputCopy&) = delete;
  ~StandardOutputCopy() override {
    if (target_ != nullptr) std::cout.rdbuf(target_);
  }

  void copyInto(std::string* copy) {
    if (target_ != nullptr) copy_ = copy;
  }

 protected:
  int overflow(int c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (copy_ != nullptr) copy_->push_back(traits_type::to_char_type(c));
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (copy_ != nullptr) copy_->append(text, static_cast<std::size_t>(count));
    return target_->sputn(text, count);
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::string* copy_ = nullptr;
  std::streambuf* target_ = nullptr;
};

void writeExecutionTime(std::clock_t startReading, std::clock_t endReading) {
  const double elapsed = static_cast<double>(endReading - startReading) / CLOCKS_PER_SEC;
  std::cout << "\n\t\tExecution Time: " << elapsed << " seconds."
            << "\n\n";
}

}  // namespace

void saveAlignment(const std::string& outputFile, const std::string& text, const RunContext& context) {
  // The message is out already.
  if (!context.saveText(outputFile, text)) throw FatalError("", Stream::Err);
}

void restoreResidueLetters(std::vector<FSequence>& sequences) {
  for (FSequence& sequence : sequences) {
    std::size_t next = 0;
    for (char& c : sequence.alignedText) {
      if (c == kGap) continue;
      assert(next < sequence.residues.size());
      if (next == sequence.residues.size()) break;
      c = sequence.residues[next++];
    }
  }
}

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

void polishRefinedAlignment(std::vector<FSequence>& sequences, bool verbose, int threads, ResidueKind residues) {
  polish::PolishSettings settings;
  settings.verbose = verbose;
  settings.threads = threads;
  settings.protein = residues == ResidueKind::Protein;
  polish::polishAlignment(sequences, settings);
}

std::string run(PelorineInitializer& configuration, RunContext& context, std::string* keptText,
                RunTranscript* transcript, bool polish) {
  // Processor time of all threads on Linux (1,000,000 ticks a second); the Windows
  // C runtime's clock counts the wall time since the process started (1,000 a second).
  const std::clock_t startReading = std::clock();
  StandardOutputCopy copy(transcript != nullptr ? &transcript->beforeTime : nullptr);
  const bool verbose = configuration.verbose;
  if (verbose)
    std::cout << "\n\t\t    Pelorine Started.\n\t\t    --------------------"
              << "\n\n";
  // After the banner: this is where a starting alignment that cannot be opened is
  // reported, and the comparison reads that file first.
  warnIfStartingAlignmentDiffers(configuration, context);

  Profile mainProfile;
  buildInitialProfile(mainProfile, *configuration.startingAlignment, configuration.alphabet);
  // Its records are in the profile now, and need not be held through the passes.
  configuration.startingAlignment.reset();
  if (verbose) {
    std::cout << "\r"
              << "  1. -> Estimating Initial Profile (Align. File)   - Completed: 100% " << std::flush;
  }

  int stepNumber = 1;
  // The driver builds the one-sequence profiles, and only where the fast engine
  // cannot work from the residue codes themselves.
  std::vector<std::string> alignedTexts =
      alignSequencesByResidueCodes(configuration.alignmentTask(), mainProfile, stepNumber);
  for (std::size_t i = 0; i < alignedTexts.size(); ++i)
    configuration.sequences[i].alignedText = std::move(alignedTexts[i]);
  restoreResidueLetters(configuration.sequences);
  removeGapColumns(configuration.sequences);
  if (polish) {
    ++stepNumber;
    if (verbose) std::cout << "  " << stepNumber << ". -> Polishing the Alignment..." << std::endl;
    polishRefinedAlignment(configuration.sequences, verbose, configuration.threads, configuration.residues);
  }

  ++stepNumber;
  if (verbose) std::cout << "  " << stepNumber << ". -> Saving the Alignment..." << std::endl;
  std::string text = formatAlignment(configuration.sequences);
  bool saved = true;
  if (keptText != nullptr) {
    *keptText = std::move(text);
  } else {
    saved = context.saveText(configuration.outputFile, text);
  }

  const std::clock_t endReading = std::clock();
  copy.copyInto(nullptr);
  if (verbose) writeExecutionTime(startReading, endReading);
  copy.copyInto(transcript != nullptr ? &transcript->afterTime : nullptr);
  // The run failed if its result is not on disk: it ends with status 1 and does not
  // claim success. The message is out already, in its place among the steps.
  if (!saved) throw FatalError("", Stream::Err);
  if (verbose) {
    std::cout << "Sequences were aligned successfully at file: " << configuration.outputFile << std::endl
              << "******Pelorine will now terminate******\n";
  }
  if (keptText != nullptr) return std::string();
  return text;
}

void replayRun(const RunTranscript& transcript) {
  const std::clock_t startReading = std::clock();
  std::cout << transcript.beforeTime;
  const std::clock_t endReading = std::clock();
  writeExecutionTime(startReading, endReading);
  std::cout << transcript.afterTime << std::flush;
}

}  // namespace pelorine
