// How similar the rows of the starting alignment are: the mean of three pairwise
// percent identities, each averaged over all pairs of rows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "identity/PairwiseIdentity.hpp"
#include "sequence/ScopedOnThread.hpp"

namespace pelorine {

struct FastaInput;
using StartingAlignment = FastaInput;

class AlignmentMetrics {
 public:
  // Reads, checks and measures the file.
  explicit AlignmentMetrics(const std::string& alignmentFile);
  // Reads and checks the file, and measures it when that is cheap (a known text, a
  // record that leaves it without a value); the pairs of rows, whose number grows
  // with the square of the rows, are counted by count(), so that the caller's own
  // checks of the input may refuse it first.
  enum class Counting { Later };
  AlignmentMetrics(const std::string& alignmentFile, Counting);
  // The same, on the starting alignment as the run read it.
  AlignmentMetrics(const StartingAlignment& alignment, Counting);
  AlignmentMetrics(const AlignmentMetrics&) = delete;
  AlignmentMetrics& operator=(const AlignmentMetrics&) = delete;
  virtual ~AlignmentMetrics();

  // Counts the pairs, if that is still to be done, on up to threads threads of the
  // engine's team; meanIdentity holds the measure after it.
  void count(int threads = 1);

  double meanIdentity = 0;
  // When meanIdentity is not a finite number: the record that makes it so and why
  // that stops the estimate, in words a message can use ("record 2 (b) has only
  // gaps, so ..."); empty otherwise.
  std::string unmeasurableBecause;

 private:
  // What is measured and its rows while the pairs are still to be counted.
  struct Pending;
  std::unique_ptr<Pending> pending_;
  std::vector<std::string> rows_;
};

// The measures taken in one invocation or one library call, by the text each was
// taken from. While a MeasuresInUse lives, the AlignmentMetrics built on its thread
// look there first and keep their measure there; outside every such scope a thread
// keeps measures of its own. A run builds its configuration on the thread that
// started it, so two runs on two threads never share one.
class AlignmentMeasures {
 public:
  AlignmentMeasures();
  ~AlignmentMeasures();
  AlignmentMeasures(const AlignmentMeasures&) = delete;
  AlignmentMeasures& operator=(const AlignmentMeasures&) = delete;

  // The pairs of each distinct text of an alignment file are counted once while
  // these measures are in use: a file whose bytes were measured before gives that
  // measure again, as do records given in memory that were measured before. This
  // is how many texts they counted.
  std::size_t textsCounted() const;

  struct Kept;

 private:
  friend class AlignmentMeasuresAccess;
  std::unique_ptr<Kept> kept_;
};

using MeasuresInUse = ScopedOnThread<AlignmentMeasures>;

}  // namespace pelorine
