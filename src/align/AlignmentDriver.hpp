// The parallel driver: alignment passes over all sequences (one parallel region per
// pass, static contiguous blocks) alternating with sequential fine-tuning passes,
// until a pass needs no insertion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "align/FNW.hpp"
#include "sequence/FSequence.hpp"

namespace pelorine {

// What one alignment run reads and writes; entry i of each list is sequence i.
struct AlignmentTask {
  std::vector<FSequence>& sequences;  // alignedText written
  const std::vector<FNW>& aligners;
  const std::string& alphabet;
  bool verbose;
  // Set by alignSequencesByResidueCodes: a one-sequence profile without columns for
  // a sequence with residues stands for the one buildSequenceProfile makes of it.
  bool profilesFromCodes = false;
};

// stepNumber holds the number of the caller's last progress line on entry and the
// number of the last pass run here on return.
// Throws FatalError when a worker fails (out of memory for the tables, or an error of
// the traceback, passed on unchanged), and when the profile grows wider than its
// starting width plus ten columns for every residue of every sequence: such a
// refinement would ask for insertions forever.
void alignSequencesToProfile(const AlignmentTask& task, Profile& mainProfile,
                             const std::vector<Profile>& sequenceProfiles, int& stepNumber);

// The six-table reference fill with its tracebacks, or the lean engine (rolled rows,
// one direction byte per cell, several sequences per sweep), which gives the same
// results bit for bit. The run uses the lean one unless the build chose the
// reference (PELORINE_REFERENCE_ENGINE); tests compare the two.
enum class AlignmentEngine { Reference, Fast };
AlignmentEngine defaultAlignmentEngine();
void alignSequencesToProfileWith(AlignmentEngine engine, const AlignmentTask& task, Profile& mainProfile,
                                 const std::vector<Profile>& sequenceProfiles, int& stepNumber);

// The same run without one-sequence profiles: each sequence stands for the profile
// buildSequenceProfile makes of its residue codes. The lean engine works from the
// codes and folds them into the main profile as those profiles' Sites; only a
// sequence it cannot take gets a profile, for the reference path. This spares the
// run a map-based Site per residue, most of a large run's memory.
void alignSequencesByResidueCodes(const AlignmentTask& task, Profile& mainProfile, int& stepNumber,
                                  AlignmentEngine engine = defaultAlignmentEngine());

// For tests: the machine's memory in bytes as the lean engine sees it when it plans
// its budget and checks a pass before running it (0: as the system reports it).
void setPhysicalMemoryForTesting(std::uint64_t bytes);

// The contiguous block of sequences thread t of T takes: the first n mod T threads
// take one more.
struct SequenceBlock {
  std::uint32_t first;
  std::uint32_t count;
};
SequenceBlock staticBlock(std::uint32_t sequenceCount, std::uint32_t threadNumber, std::uint32_t threadCount);

// float(completed) * 100 / float(total) in single precision, truncated toward zero.
int progressPercent(int completed, int total);

}  // namespace pelorine
