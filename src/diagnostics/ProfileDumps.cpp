#include "diagnostics/ProfileDumps.hpp"

#include <iomanip>
#include <sstream>
#include <vector>

namespace pelorine {

namespace {

// Items right-aligned in five places and joined by " | "; a wider item is
// written whole and no list has a trailing separator.
std::string joinedList(const std::vector<std::string>& items) {
  std::ostringstream out;
  for (const std::string& item : items) out << std::setw(5) << item << " | ";
  std::string text = out.str();
  if (!text.empty()) text.erase(text.size() - 3);
  return text;
}

template <typename Number>
std::string numberText(Number value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A code without a letter in the alphabet (-1, or a code past its end) is shown
// as '?' and the code, so a stray residue stays visible without reading outside
// the alphabet.
std::string letterOf(int code, const std::string& alphabet) {
  if (code >= 0 && static_cast<std::size_t>(code) < alphabet.size()) {
    return std::string(1, alphabet[static_cast<std::size_t>(code)]);
  }
  return "?" + numberText(code);
}

bool sameSupporters(const Site& a, const Site& b) {
  if (a.supporters.size() != b.supporters.size()) return false;
  auto left = a.supporters.begin();
  auto right = b.supporters.begin();
  for (; left != a.supporters.end(); ++left, ++right) {
    if (left->first != right->first) return false;
  }
  return true;
}

bool sameColumn(const Column& a, const Column& b) {
  if (a.sites.size() != b.sites.size()) return false;
  auto left = a.sites.begin();
  auto right = b.sites.begin();
  for (; left != a.sites.end(); ++left, ++right) {
    if (left->first != right->first) return false;
    if (left->second.weight != right->second.weight) return false;
    if (!sameSupporters(left->second, right->second)) return false;
  }
  return true;
}

// One column of a profile as the comparison shows it: letters, weights and the
// supporters of every Site, laid out like one entry of the profile report.
std::string comparedColumnText(const Profile& profile, int column, const std::string& alphabet) {
  std::string sites = sitesText(profile, column);
  if (sites.empty()) sites = "\n";
  return columnText(profile, column, alphabet) + "\tSupporters: " + sites;
}

}  // namespace

std::string codesText(const Profile& profile, int column) {
  std::vector<std::string> items;
  for (const auto& [code, site] : profile.columns[static_cast<std::size_t>(column)].sites) {
    items.push_back(numberText(code));
  }
  return joinedList(items);
}

std::string lettersText(const Profile& profile, int column, const std::string& alphabet) {
  std::vector<std::string> items;
  for (const auto& [code, site] : profile.columns[static_cast<std::size_t>(column)].sites) {
    items.push_back(letterOf(code, alphabet));
  }
  return joinedList(items);
}

std::string weightsText(const Profile& profile, int column) {
  std::vector<std::string> items;
  for (const auto& [code, site] : profile.columns[static_cast<std::size_t>(column)].sites) {
    items.push_back(numberText(site.weight));
  }
  return joinedList(items);
}

std::string supportersText(const Profile& profile, int column, int code) {
  // A missing code has no supporters, as residueFraction gives it no weight.
  const Site* site = profile.columns[static_cast<std::size_t>(column)].findSite(code);
  std::vector<std::string> items;
  if (site != nullptr) {
    for (const auto& [sequence, flag] : site->supporters) items.push_back(numberText(sequence));
  }
  return joinedList(items);
}

std::string codesAndWeightsText(const Profile& profile, int column) {
  return codesText(profile, column) + "\n" + weightsText(profile, column) + "\n";
}

std::string columnText(const Profile& profile, int column, const std::string& alphabet) {
  return lettersText(profile, column, alphabet) + "\n" + weightsText(profile, column) + "\n";
}

std::string sitesText(const Profile& profile, int column) {
  std::ostringstream out;
  bool first = true;
  for (const auto& [code, site] : profile.columns[static_cast<std::size_t>(column)].sites) {
    if (!first) out << "\t            ";
    first = false;
    out << "Pattern: " << code << " -Supported By Seqs:" << supportersText(profile, column, code) << "\n";
  }
  return out.str();
}

std::string profileTable(const Profile& profile, const std::string& alphabet) {
  const int count = static_cast<int>(profile.columns.size());
  std::string text;
  for (int i = 0; i < count; ++i) text += lettersText(profile, i, alphabet) + "\t";
  text += "\n";
  for (int i = 0; i < count; ++i) text += weightsText(profile, i) + "\t";
  return text;
}

std::string profileReport(const Profile& profile, const std::string& alphabet) {
  const int count = static_cast<int>(profile.columns.size());
  std::ostringstream out;
  for (int i = 0; i < count; ++i) {
    out << "In Profile position [" << std::setw(5) << i << "]" << "\n";
    out << "\t  Patterns: " << lettersText(profile, i, alphabet) << "\n";
    out << "\t   Weights: " << weightsText(profile, i) << "\n";
    out << "\tSupporters: " << sitesText(profile, i) << "\n";
  }
  out << "\n";
  return out.str();
}

std::string compareProfiles(const Profile& first, const Profile& second, const std::string& alphabet) {
  const int firstCount = static_cast<int>(first.columns.size());
  const int secondCount = static_cast<int>(second.columns.size());
  std::ostringstream out;
  if (firstCount != secondCount) {
    // Columns of profiles of different length do not correspond position by
    // position (one insertion shifts all that follow), so only the sizes are told.
    out << "PROFILES DIFFER IN LENGTH: PROFILE 1 SIZE [" << firstCount << "] PROFILE 2 SIZE [" << secondCount
        << "\n";
    return out.str();
  }
  for (int i = 0; i < firstCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (sameColumn(first.columns[at], second.columns[at])) continue;
    out << "PROFILES DIFFER AT POSITION [" << std::setw(5) << i << "]" << "\n";
    out << "PROFILE 1:\n" << comparedColumnText(first, i, alphabet);
    out << "PROFILE 2:\n" << comparedColumnText(second, i, alphabet);
  }
  std::string text = out.str();
  if (text.empty()) text = "The Profiles are IDENTICAL!\n";
  return text;
}

std::ostream& operator<<(std::ostream& stream, const Profile& /*profile*/) {
  stream << std::endl << "Not Implemented" << std::endl;
  return stream;
}

}  // namespace pelorine
