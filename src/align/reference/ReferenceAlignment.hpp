// Aligning one sequence (as its one-sequence profile) against the main profile.
#pragma once

#include <string>

#include "align/FNW.hpp"

namespace pelorine {

// Writes alignedText (one character per main column) and returns false, or returns
// true, leaving alignedText untouched, when the best alignment needs an insertion.
bool alignToProfile(const FNW& aligner, const Profile& P, const Profile& Q, std::string& alignedText,
                    const std::string& alphabet);

}  // namespace pelorine
