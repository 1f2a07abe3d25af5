// Text renderings of profiles and a comparison of two profiles, for inspection by hand.
#pragma once

#include <ostream>
#include <string>

#include "profile/Profile.hpp"

namespace pelorine {

// The functions here take profiles by const reference and hand back text, so the caller decides
// where it goes; a function about a single column takes its index as an int.
std::string codesText(const Profile& profile, int column);
std::string lettersText(const Profile& profile, int column, const std::string& alphabet);
std::string weightsText(const Profile& profile, int column);
std::string supportersText(const Profile& profile, int column, int code);
std::string codesAndWeightsText(const Profile& profile, int column);
std::string columnText(const Profile& profile, int column, const std::string& alphabet);
std::string sitesText(const Profile& profile, int column);
std::string profileTable(const Profile& profile, const std::string& alphabet);
std::string profileReport(const Profile& profile, const std::string& alphabet);
// One alphabet is passed for both profiles, so they can't be given different letters.
std::string compareProfiles(const Profile& first, const Profile& second, const std::string& alphabet);

// Has no alphabet parameter, so a caller with letters of its own uses the string functions above.
std::ostream& operator<<(std::ostream& stream, const Profile& profile);

}  // namespace pelorine
