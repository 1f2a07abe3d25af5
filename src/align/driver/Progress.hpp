// The driver's progress lines: one line per pass, rewritten in place with the share
// of sequences done. Every line the driver starts is ended before anything else is
// written, so an error message never lands in the middle of one.
#pragma once

namespace pelorine {

// float(completed) * 100 / float(total) in single precision, truncated toward zero.
int progressPercent(int completed, int total);

extern const char* const kAligningCaption;
extern const char* const kFineTuningCaption;

void writeProgress(const char* caption, int stepNumber, int percent);

// Ends the current progress line when progress is shown.
void endLine(bool verbose);

}  // namespace pelorine
