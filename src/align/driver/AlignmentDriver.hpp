// The parallel driver: alignment passes over all sequences (one parallel region per
// pass, static contiguous blocks) alternating with sequential fine-tuning passes,
// until a pass needs no insertion.
#pragma once

#include <string>
#include <vector>

#include "align/AlignmentTask.hpp"
#include "profile/Profile.hpp"

namespace pelorine {


// Returns the aligned text of every sequence (entry i: sequence i, one character
// per main-profile column). stepNumber holds the number of the caller's last
// progress line on entry and the number of the last pass run here on return.
// Throws FatalError when a worker fails (out of memory for the tables, or an error of
// the traceback, passed on unchanged), and when the profile grows wider than its
// starting width plus ten columns for every residue of every sequence: such a
// refinement would ask for insertions forever.
std::vector<std::string> alignSequencesToProfile(const AlignmentTask& task, Profile& mainProfile,
                             const std::vector<Profile>& sequenceProfiles, int& stepNumber);

// The six-table reference fill with its tracebacks, or the fast engine (rolled rows,
// four direction bits per cell, several sequences per sweep). The run uses the fast
// one unless the build chose the reference (PELORINE_REFERENCE_ENGINE); tests hold
// the two to the same results.
enum class AlignmentEngine { Reference, Fast };
AlignmentEngine defaultAlignmentEngine();
std::vector<std::string> alignSequencesToProfileWith(AlignmentEngine engine, const AlignmentTask& task, Profile& mainProfile,
                                 const std::vector<Profile>& sequenceProfiles, int& stepNumber);

// The same run without one-sequence profiles: each sequence stands for the profile
// buildSequenceProfile makes of its residue codes. The fast engine works from the
// codes and folds them into the main profile as those profiles' Sites; only a
// sequence it cannot take gets a profile, for the reference path. This spares the
// run a map-based Site per residue, most of a large run's memory.
std::vector<std::string> alignSequencesByResidueCodes(const AlignmentTask& task, Profile& mainProfile, int& stepNumber,
                                  AlignmentEngine engine = defaultAlignmentEngine());

}  // namespace pelorine
