#include "polish/Polish.hpp"

#include <iostream>

#include "polish/GuideTree.hpp"
#include "polish/Parallel.hpp"
#include "polish/PartitionMove.hpp"
#include "sequence/Cancellation.hpp"

namespace pelorine::polish {
namespace {

constexpr std::int64_t kSmallGain = 2000;

std::vector<std::string> residueLetters(const std::vector<std::string>& rows) {
  std::vector<std::string> letters;
  letters.reserve(rows.size());
  for (const std::string& row : rows) {
    std::string own;
    for (const char c : row) {
      if (c != '-') own.push_back(c);
    }
    letters.push_back(std::move(own));
  }
  return letters;
}

struct Scored {
  ResidueColumns columns;
  std::vector<std::string> letters;
  std::vector<std::vector<float>> distances;
  ResidueLibrary library;
};

Scored scored(const std::vector<std::string>& rows, const LibrarySettings& settings) {
  Scored s;
  s.columns = residueColumnsOf(rows);
  s.letters = residueLetters(rows);
  s.distances = rowDistances(s.columns, s.letters, settings.threads);
  s.library = buildLibrary(s.columns, s.letters, s.distances, settings);
  return s;
}

// The library's settings for the rows' alphabet, on the stage's threads.
LibrarySettings librarySettingsOf(const PolishSettings& settings, int threads) {
  LibrarySettings library = settings.protein ? settings.proteinLibrary : settings.library;
  library.protein = settings.protein;
  library.threads = threads;
  return library;
}

}  // namespace

LibrarySettings proteinLibrarySettings() {
  LibrarySettings settings;
  settings.protein = true;
  // Milder than the matrix's own half bits (8): the posteriors of distant pairs
  // spread over more partners, and the alignments they lead to score better
  // against protein references.
  settings.model.lambdaSixteenths = 6;
  // Two kinds of gap: short ones that close soon, rare long ones that stay open.
  settings.model.gapOpen = 0.02;
  settings.model.gapExtend = 0.7;
  settings.model.longGapOpen = 0.003;
  settings.model.longGapExtend = 0.92;
  // Half the nucleotides' table before the band: as good on these sets, and faster.
  settings.cellLimit = 50000;
  // Protein sets often hold clusters of near copies beside a few distant members;
  // counted in full, a cluster's pairs outweigh the columns that hold every member.
  settings.redundancyDistance = 0.5;
  return settings;
}

std::int64_t polishObjective(const std::vector<std::string>& rows, const PolishSettings& settings) {
  const Scored s = scored(rows, librarySettingsOf(settings, stageThreads(settings.threads)));
  return objective(s.columns, s.library);
}

PolishOutcome polishRows(std::vector<std::string>& rows, const PolishSettings& settings) {
  PolishOutcome outcome;
  if (rows.size() < 2) return outcome;
  const int threads = stageThreads(settings.threads);
  Scored s = scored(rows, librarySettingsOf(settings, threads));
  stopIfCancelled();
  const std::vector<std::vector<char>> splits = treeSplits(s.distances);
  outcome.objectiveBefore = objective(s.columns, s.library);
  std::int64_t current = outcome.objectiveBefore;

  // Several cuts are tried at once against the alignment as it stands; in cut
  // order, the first that gains is made and the next try starts after it. The tries
  // after a change are thrown away, so the moves made are those of one cut after
  // the other, whatever the number of threads.
  std::vector<MoveWorkspace> work(static_cast<std::size_t>(threads));
  std::vector<MoveResult> results(static_cast<std::size_t>(threads));
  for (int round = 1; round <= settings.roundLimit; ++round) {
    const std::int64_t before = current;
    std::int64_t tried = 0;
    std::int64_t kept = 0;
    std::size_t next = 0;
    // Tries at once: one more than twice the cuts that failed since the last change,
    // so that little is thrown away while most cuts gain.
    std::size_t failed = static_cast<std::size_t>(threads);
    while (next < splits.size()) {
      stopIfCancelled();
      const std::size_t batch =
          std::min<std::size_t>({static_cast<std::size_t>(threads), 2 * failed + 1, splits.size() - next});
      forEachItem(batch, threads, [&](std::size_t k, int member) {
        results[k] = evaluateMove(s.columns, s.library, splits[next + k], settings.moveCellLimit,
                                  settings.moveHalfWidth, work[static_cast<std::size_t>(member)]);
      });
      std::size_t k = 0;
      while (k < batch && results[k].gain <= 0) ++k;
      const std::size_t used = k < batch ? k + 1 : batch;
      tried += static_cast<std::int64_t>(used);
      if (k < batch) {
        applyMove(s.columns, splits[next + k], results[k].path);
        current += results[k].gain;
        ++kept;
        failed = k;
      } else {
        failed += batch;
      }
      next += used;
    }
    outcome.rounds = round;
    outcome.movesTried += tried;
    outcome.movesKept += kept;
    if (settings.verbose) {
      std::cout << "  Polishing round " << round << ": objective " << before << " -> " << current << ", "
                << tried << (tried == 1 ? " move" : " moves") << " tried, " << kept << " kept" << std::endl;
    }
    // A round that raised the objective by less than its 1/kSmallGain is the last.
    if (kept == 0 || (current - before) * kSmallGain < current) break;
  }
  outcome.objectiveAfter = current;
  if (outcome.movesKept > 0) rows = rowsOf(s.columns, s.letters);
  return outcome;
}

PolishOutcome polishAlignment(std::vector<FSequence>& sequences, const PolishSettings& settings) {
  std::vector<std::string> rows;
  rows.reserve(sequences.size());
  for (const FSequence& sequence : sequences) rows.push_back(sequence.alignedText);
  const PolishOutcome outcome = polishRows(rows, settings);
  if (outcome.movesKept > 0) {
    for (std::size_t k = 0; k < sequences.size(); ++k) sequences[k].alignedText = std::move(rows[k]);
  }
  return outcome;
}

}  // namespace pelorine::polish
