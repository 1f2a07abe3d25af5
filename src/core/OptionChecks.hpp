// The values a run takes from whoever starts it, checked alike at every entrance:
// the program's command line, the C++ library and the Python module built on it
// refuse the same values with the same message, made here once.
#pragma once

#include <string>

#include "align/Scoring.hpp"

namespace pelorine {

// More threads than any machine Pelorine runs on has use for. A pass never runs
// more threads than there are sequences, and each thread may keep 64 MB of
// directions, so a larger team only costs memory; a fixed bound also gives the
// same answer everywhere, where the runtime's own limit differs from machine to
// machine (the program still asks the runtime, before the run, for the team).
constexpr int kThreadCountLimit = 4096;

// The thread count written in decimal (the text of --threads, or a library
// caller's number written out, of any size); ends the run (FatalError) unless it is a whole
// number from 1 to kThreadCountLimit. given false: the option came without one.
int checkedThreadCount(const std::string& text, bool given = true);

// The explicit mode's six numbers as a library caller gives them, refused as the
// command line refuses its options -q -w -e -r -f -c (NaN, infinite, beyond
// 1e100), each value cited in the shortest text that reads back as it.
void checkExplicitValues(const GapPenalties& penalties, double bonusFactor, double coefficient);

// The iteration limit of a library call, written in decimal. The call returns the
// alignment of its last run, so it makes at least one; the program's -t has rules
// of its own (0 or below: nothing to do). Ends the run unless text is a whole
// number from 1 to the largest int.
int checkedIterationCount(const std::string& text);

// The shortest decimal text that strtod reads back as value: "nan", "inf",
// "-1e+200", "0.05".
std::string shortestNumberText(double value);

}  // namespace pelorine
