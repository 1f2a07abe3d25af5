// Runs without one-sequence profiles: an empty profile stands for the one
// buildSequenceProfile would make of the sequence's residue codes, wherever the
// fast engine takes the sequence; the reference path gets the real thing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "align/AlignmentTask.hpp"

namespace pelorine {

// The one rule for which sequences the fast engine takes: those with residues whose
// every code has a row and column in the scoring matrix S and a letter. The others
// take the reference path, whose traceback reports a code without a letter.
bool fastEngineTakes(const std::vector<std::int32_t>& codes, const WeightMatrix& S, const std::string& alphabet);

// Whether profile i of the list stands for sequence i's codes.
bool standsForCodes(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles, std::size_t i);

// Profile i, or, where it stands for the codes, the profile it stands for, built
// into scratch.
const Profile& sequenceProfileOf(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles,
                                 std::size_t i, Profile& scratch);

// The columns of the profile sequence i has or stands for.
std::size_t sequenceProfileColumns(const AlignmentTask& task, const std::vector<Profile>& sequenceProfiles,
                                   std::size_t i);

}  // namespace pelorine
