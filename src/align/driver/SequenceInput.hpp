// Runs without one-sequence profiles: an empty profile stands for the one
// buildSequenceProfile would make of the sequence's residue codes, wherever the
// lean engine takes the sequence; the reference path gets the real thing.
#pragma once

#include <cstddef>
#include <vector>

#include "align/AlignmentTask.hpp"

namespace pelorine {

// Whether the lean engine takes sequence i from its codes alone: it has residues,
// and every code has a row and column in its scoring matrix and a letter.
bool leanEngineTakes(const AlignmentTask& task, std::size_t i);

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
