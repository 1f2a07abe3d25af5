// What the driver aligns for each sequence: its one-sequence profile, or, for a run
// without such profiles, its residue codes standing for the profile
// buildSequenceProfile would make of them. The fast engine works from the codes and
// folds them into the main profile as that profile's Sites; the reference path
// builds the profile when it needs it. Sparing the run a map-based Site per residue
// saves most of a large run's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "align/AlignmentTask.hpp"

namespace pelorine {

struct SequenceInput {
  const Profile* profile = nullptr;  // null: the sequence's residue codes stand for it
  bool byCodes() const { return profile == nullptr; }
};
// Entry i is sequence i's input.
using SequenceInputs = std::vector<SequenceInput>;

// The one rule for which sequences the fast engine takes: those with residues whose
// every code has a row and column in the scoring matrix S and a letter, where S has
// no more rows than the fast engine's pair-score table takes (the nucleotide and
// protein alphabets always fit). The others take the reference path, whose
// traceback reports a code without a letter and which scores any width of alphabet.
bool fastEngineTakes(const std::vector<std::int32_t>& codes, const WeightMatrix& S, const std::string& alphabet);

// Every sequence given by its profile.
SequenceInputs inputsOfProfiles(const std::vector<Profile>& sequenceProfiles);

// The inputs of a run without one-sequence profiles: a sequence is given by its
// residue codes where the fast engine runs and takes it, otherwise by the profile
// buildSequenceProfile makes of it, built into built[i].
SequenceInputs inputsByResidueCodes(const AlignmentTask& task, bool fastEngine, std::vector<Profile>& built);

// Sequence i's profile, built into scratch where its codes stand for it.
const Profile& sequenceProfileOf(const AlignmentTask& task, const SequenceInputs& sequenceInputs, std::size_t i,
                                 Profile& scratch);

// The columns of the profile sequence i has or stands for.
std::size_t sequenceProfileColumns(const AlignmentTask& task, const SequenceInputs& sequenceInputs, std::size_t i);

}  // namespace pelorine
