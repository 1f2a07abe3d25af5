// Polishes one gapped FASTA alignment with the polishing stage and writes it, so
// that the stage's settings can be tuned on reference alignments without the
// whole program:
//   polish-protein IN.fa OUT.fa [--nucleotide] [--threads N] [--gap-open P]
//       [--gap-extend P] [--long-gap-open P] [--long-gap-extend P]
//       [--lambda-sixteenths N] [--rounds N] [--consistency N] [--all-pairs N]
//       [--neighbours N] [--spread N] [--threshold P] [--neighbour-threshold P]
//       [--cell-limit N] [--move-cell-limit N] [--move-half-width N]
// Without options the stage's protein settings are used (with --nucleotide, its
// nucleotide settings). Prints the objective
// before and after, the rounds and the moves kept on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "polish/Polish.hpp"

namespace {

struct Record {
  std::string name;
  std::string row;
};

bool readFasta(const char* path, std::vector<Record>& records) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '>') {
      records.push_back({line.substr(1), ""});
    } else if (!records.empty()) {
      records.back().row += line;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: polish-protein IN.fa OUT.fa [options]\n");
    return 2;
  }
  pelorine::polish::PolishSettings settings;
  settings.protein = true;
  settings.threads = 1;
  for (int k = 3; k < argc; ++k) {
    if (std::strcmp(argv[k], "--nucleotide") == 0) settings.protein = false;
  }
  // The options change the settings of the library in use.
  pelorine::polish::LibrarySettings& library = settings.protein ? settings.proteinLibrary : settings.library;
  for (int k = 3; k < argc; ++k) {
    const std::string option = argv[k];
    if (option == "--nucleotide") continue;
    if (k + 1 >= argc) {
      std::fprintf(stderr, "polish-protein: %s needs a value\n", option.c_str());
      return 2;
    }
    const char* value = argv[++k];
    if (option == "--threads") settings.threads = std::atoi(value);
    else if (option == "--gap-open") library.model.gapOpen = std::atof(value);
    else if (option == "--gap-extend") library.model.gapExtend = std::atof(value);
    else if (option == "--long-gap-open") library.model.longGapOpen = std::atof(value);
    else if (option == "--long-gap-extend") library.model.longGapExtend = std::atof(value);
    else if (option == "--lambda-sixteenths") library.model.lambdaSixteenths = std::atoi(value);
    else if (option == "--rounds") settings.roundLimit = std::atoi(value);
    else if (option == "--consistency") library.consistencyRounds = std::atoi(value);
    else if (option == "--redundancy-distance") library.redundancyDistance = std::atof(value);
    else if (option == "--all-pairs") library.allPairsUpTo = std::atoi(value);
    else if (option == "--neighbours") library.neighbours = std::atoi(value);
    else if (option == "--spread") library.spread = std::atoi(value);
    else if (option == "--threshold") library.threshold = std::atof(value);
    else if (option == "--neighbour-threshold") library.neighbourThreshold = std::atof(value);
    else if (option == "--cell-limit") library.cellLimit = std::atoll(value);
    else if (option == "--move-cell-limit") settings.moveCellLimit = std::atoll(value);
    else if (option == "--move-half-width") settings.moveHalfWidth = std::atoi(value);
    else {
      std::fprintf(stderr, "polish-protein: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::vector<Record> records;
  if (!readFasta(argv[1], records) || records.empty()) {
    std::fprintf(stderr, "polish-protein: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> rows;
  for (const Record& record : records) {
    if (record.row.size() != records[0].row.size()) {
      std::fprintf(stderr, "polish-protein: %s: rows of different lengths\n", argv[1]);
      return 1;
    }
    rows.push_back(record.row);
  }
  const pelorine::polish::PolishOutcome outcome = pelorine::polish::polishRows(rows, settings);
  std::ofstream out(argv[2]);
  for (std::size_t k = 0; k < records.size(); ++k) out << '>' << records[k].name << '\n' << rows[k] << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "polish-protein: cannot write %s\n", argv[2]);
    return 1;
  }
  std::cerr << "objective " << outcome.objectiveBefore << " -> " << outcome.objectiveAfter << ", " << outcome.rounds
            << " rounds, " << outcome.movesKept << " of " << outcome.movesTried << " moves kept\n";
  return 0;
}
