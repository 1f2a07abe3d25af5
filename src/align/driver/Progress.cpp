/*
 * Computes and prints the progress line: the carriage return in writeProgress rewrites the line in
 * place, and endLine finishes it with a newline.
 */
#include "align/driver/Progress.hpp"

#include <cassert>
#include <iostream>

namespace pelorine {

int progressPercent(int completed, int total) {
  assert(total > 0);
  // One of three done gives 33.33, returned as 33. The float product also avoids integer overflow.
  const float percent = (static_cast<float>(completed) * 100.0f) / static_cast<float>(total);
  return static_cast<int>(percent);
}

void writeProgress(const char* caption, int stepNumber, int percent) {
  std::cout << "\r" << "  " << stepNumber << caption << percent << "% ";
  std::cout.flush();
}

const char* const kAligningCaption = ". -> Aligning against the Profile - Completed: ";
const char* const kFineTuningCaption = ". -> Fine-tuning the Profile      - Completed: ";

void endLine(bool verbose) {
  if (!verbose) return;
  std::cout << "\n";
  std::cout.flush();
}

}  // namespace pelorine
