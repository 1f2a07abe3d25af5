// Text renderings of dynamic-programming tables and of an aligner's parameters.
// They return their text and write nothing; no step of a run calls them.
#pragma once

#include <ostream>
#include <string>

#include "align/FNW.hpp"

namespace pelorine {

std::string dumpDirections(const DirectionTable& table);
std::string dumpValues(const ScoreTable& table);
std::string dumpAllDirections(const DirectionTable& T1, const DirectionTable& T2, const DirectionTable& T3);
std::string dumpAllValues(const ScoreTable& T1, const ScoreTable& T2, const ScoreTable& T3);
std::string dumpParameters(const FNW& aligner, const std::string& alphabet);

// The six penalty lines of the parameter dumps, an aligner's or the configuration's.
void writePenaltyLines(std::ostream& out, const GapPenalties& penalties);

}  // namespace pelorine
