#include "app/RunDriver.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <system_error>

#include "align/AlignmentDriver.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/Profile.hpp"
#include "profile/SequenceProfile.hpp"
#include "sequence/AlignmentWriter.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

namespace fs = std::filesystem;

// A name beside path that no file has yet, so the old file stays untouched until
// the new text is complete.
fs::path temporaryNameBeside(const fs::path& path) {
  std::mt19937_64 generator(static_cast<std::uint64_t>(std::random_device{}()) ^
                            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::error_code ignored;
  for (;;) {
    fs::path candidate = path;
    candidate += ".pelorine-" + std::to_string(generator() % 1000000000ULL) + ".tmp";
    if (!fs::exists(fs::symlink_status(candidate, ignored))) return candidate;
  }
}

}  // namespace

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

bool writeFileAtomically(const std::string& path, const std::string& text) {
  std::error_code error;
  fs::path target = path;
  // Replace what a link points at, not the link itself.
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
  }
  const fs::file_status status = fs::status(target, error);
  const bool replacing = fs::exists(status);
  if (replacing && !fs::is_regular_file(status)) {
    // A device or pipe (-o /dev/stdout) cannot be replaced, only written to.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    out << text;
    out.close();
    return static_cast<bool>(out);
  }
  if (replacing) {
    // A file the user may not write stays as it is, as if written in place.
    std::ofstream probe(target, std::ios::binary | std::ios::in | std::ios::out);
    if (!probe.is_open()) return false;
  }

  const fs::path temporary = temporaryNameBeside(target);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out << text;
  out.close();
  if (!out) {
    fs::remove(temporary, error);
    return false;
  }
  if (replacing) fs::permissions(temporary, status.permissions(), error);
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

void run(PelorineInitializer& configuration) {
  const std::clock_t startReading = std::clock();
  const bool verbose = configuration.verbose;
  if (verbose) std::cout << "\n\t\t    Pelorine Started.\n\t\t    --------------------" << "\n\n";

  Profile mainProfile;
  std::vector<Profile> sequenceProfiles;
  buildInitialProfile(mainProfile, configuration.startingAlignmentFile, configuration.alphabet);
  buildSequenceProfiles(sequenceProfiles, configuration.sequences);
  if (verbose) {
    std::cout << "\r" << "  1. -> Estimating Initial Profile (Align. File)   - Completed: 100% " << std::flush;
  }

  int stepNumber = 1;
  alignSequencesToProfile(configuration.alignmentTask(), mainProfile, sequenceProfiles, stepNumber);
  removeGapColumns(configuration.sequences);

  ++stepNumber;
  if (verbose) std::cout << "  " << stepNumber << ". -> Saving the Alignment..." << std::endl;
  const std::string text = formatAlignment(configuration.sequences);
  const bool saved = writeFileAtomically(configuration.outputFile, text);

  const std::clock_t endReading = std::clock();
  if (verbose) {
    const double elapsed = static_cast<double>(endReading - startReading) / CLOCKS_PER_SEC;
    std::cout << "\n\t\tExecution Time: " << elapsed << " seconds." << "\n\n";
  }
  // The run failed if its result is not on disk: say so, and do not claim success.
  if (!saved) {
    throw FatalError("Unable to open file: " + configuration.outputFile + " for writing.", Stream::Err);
  }
  if (verbose) {
    std::cout << "Sequences were aligned successfully at file: " << configuration.outputFile << std::endl
              << "******Pelorine will now terminate******\n";
  }
}

}  // namespace pelorine
