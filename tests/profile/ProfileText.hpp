// Compact renderings of profiles for test expectations: a column reads
// "code:weight{supporters}" per Site in ascending code order, "" when empty.
#pragma once

#include <string>
#include <vector>

#include "profile/Profile.hpp"

namespace pelorine::test {

inline std::string columnText(const Column& column) {
  std::string text;
  for (const auto& [code, site] : column.sites) {
    if (!text.empty()) text += ' ';
    text += std::to_string(code) + ':' + std::to_string(site.weight) + '{';
    bool first = true;
    for (const auto& [sequence, flag] : site.supporters) {
      if (!first) text += ',';
      text += std::to_string(sequence);
      if (flag != 1) text += '=' + std::to_string(flag);
      first = false;
    }
    text += '}';
  }
  return text;
}

inline std::vector<std::string> profileText(const Profile& profile) {
  std::vector<std::string> columns;
  for (const Column& column : profile.columns) columns.push_back(columnText(column));
  return columns;
}

}  // namespace pelorine::test
