// The estimation mode: estimate and run again until two successive alignments agree
// or the iteration limit is reached.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Refinement.hpp"
#include "core/RunContext.hpp"
#include "sequence/FSequence.hpp"
#include "sequence/StartingAlignment.hpp"

namespace pelorine {

// True when every aligned text of A equals that of B at the same position; false
// when B has fewer records than A.
bool sameAlignment(const std::vector<FSequence>& A, const std::vector<FSequence>& B);

// The inputs a run of the estimation mode reads: the sequences file and the
// starting alignment file as they stand when taken, or the records in hand.
struct RunInputs {
  // The texts as read, not copied: a regular file's text is held once more while taken.
  std::shared_ptr<const std::string> sequencesText;
  std::shared_ptr<const std::string> alignmentText;
  // Records in hand have no bytes; their records are compared instead.
  std::shared_ptr<const FastaInput> givenSequences;
  const StartingAlignment* givenAlignment = nullptr;
  bool taken = false;

  // False when either file cannot be read now; the run itself will say why. The
  // starting alignment is the one read for the run, and must outlive these inputs
  // when it was given in memory.
  bool take(const InputSource& sequences, const StartingAlignment& startingAlignment);
  // Both taken and the same: byte for byte what was read, record for record what
  // was given.
  bool sameAs(const RunInputs& other) const;
};

// Runs until two successive alignments agree or the limit is reached, and gives the
// sequences of the last run (none when the limit is below 1). The output file is
// written by every run, or once at the end when it is a stream; never when save is
// false (RefineSettings::save). A second run that would read exactly what the first read is not run: it
// would repeat the first and end the loop. With verbose on, what the first run
// printed is printed again in its place, with the time the replay took; where the
// context may not copy standard output, such a second run runs. With polish the
// polishing stage works once on the loop's last alignment, which is then saved
// again and given.
std::vector<FSequence> iterateRefinement(const RefineSettings& settings, RunContext& context);

}  // namespace pelorine
