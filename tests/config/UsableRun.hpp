// Usable inputs for whole-program runs that spoil one of them: the parameters and
// matrix files, the two ways of giving the scores, and the run's file options.
#pragma once

#include <string>
#include <vector>

#include "support/TestFiles.hpp"

namespace pelorine {
namespace usable_run {

inline constexpr const char* kParameters =
    "HGapOpeningPenalty=-200 HGapExtensionPenalty=-20 VGapOpeningPenalty=-150 VGapExtensionPenalty=-10 "
    "TerminalGapOpeningPenalty=0 TerminalGapExtensionPenalty=0\n";
inline constexpr const char* kMatrix = "90\t-110\t-30\t-120\t0\n-110\t100\t-125\t-30\t0\n-30\t-125\t100\t-110\t0\n"
                                       "-120\t-30\t-110\t90\t0\n0\t0\t0\t0\t0\n";

inline const std::vector<std::string> kExplicit = {"-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375",
                                                   "-c", "0.05"};
inline const std::vector<std::string> kParametersMode = {"-p", "params.txt", "-m", "matrix.txt"};

inline std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// in.fa, aln.fa, params.txt and matrix.txt, all usable, before a case spoils one.
inline void writeUsableFiles(const test::TempDir& dir, const char* sequences, const char* alignment) {
  test::writeFile(dir.file("in.fa"), sequences);
  test::writeFile(dir.file("aln.fa"), alignment);
  test::writeFile(dir.file("params.txt"), kParameters);
  test::writeFile(dir.file("matrix.txt"), kMatrix);
}

// Reads in.fa and aln.fa and writes out.fa, scored as the rest of the words say.
inline std::vector<std::string> runArguments(const std::vector<std::string>& scoring) {
  return with({"-i", "in.fa", "-a", "aln.fa", "-o", "out.fa"}, scoring);
}

}  // namespace usable_run
}  // namespace pelorine
