/*
 * Turns option text into checked numbers and numbers back into text. Both count checks work alike:
 * the text must be digits alone, leading zeros are left out of the length, and text too long to
 * convert becomes 0, which the range test then refuses. A refusal leaves as a FatalError, so a
 * returned count is in range.
 */
#include "core/OptionChecks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "config/NumberLimits.hpp"
#include "sequence/FatalError.hpp"
#include "sequence/MessageText.hpp"

namespace pelorine {

int checkedThreadCount(const std::string& text, bool given) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  // More digits than the limit has can only be more than the limit, or zeros in front.
  const std::size_t significant = digits ? text.size() - std::min(text.find_first_not_of('0'), text.size()) : 0;
  // Nine digits fit even a 32-bit long, so strtol cannot overflow here. "0008" has one significant
  // digit and gives 8; "000" has none and gives 0.
  const long value = digits && significant <= 9 ? std::strtol(text.c_str(), nullptr, 10) : 0;
  if (!given || value < 1 || value > kThreadCountLimit) {
    const std::string what = given ? "\"" + citedText(text) + "\" is not one" : "none follows it";
    throw FatalError("Error: --threads needs a whole number of threads from 1 to " + std::to_string(kThreadCountLimit) +
                         "; " + what + ".\n",
                     Stream::Err);
  }
  return static_cast<int>(value);
}

// The terminal penalties are not looked at, since this mode sets them to 0.
void checkExplicitValues(const GapPenalties& penalties, double bonusFactor, double coefficient) {
  const std::pair<const char*, double> values[] = {{"option -q", penalties.HGOP}, {"option -w", penalties.HGEP},
                                                   {"option -e", penalties.VGOP}, {"option -r", penalties.VGEP},
                                                   {"option -f", bonusFactor},    {"option -c", coefficient}};
  for (const auto& [option, value] : values) checkScoreNumber(value, option, shortestNumberText(value));
}

int checkedIterationCount(const std::string& text) {
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  const std::size_t significant = digits ? text.size() - std::min(text.find_first_not_of('0'), text.size()) : 0;
  // Ten digits, because the largest 32-bit int, 2147483647, has ten; the wider type holds
  // 9999999999, which the range test can then refuse.
  const long long value = digits && significant <= 10 ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  if (value < 1 || value > std::numeric_limits<int>::max()) {
    throw FatalError("Error: iterations needs a whole number of runs from 1 to " +
                         std::to_string(std::numeric_limits<int>::max()) + "; " + citedText(text) + " is not one.\n",
                     Stream::Err);
  }
  return static_cast<int>(value);
}

std::string shortestNumberText(double value) {
  // NaN equals nothing, itself included, so the loop below would never find a match for it.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  char text[32];
  // Seventeen significant digits bring back any double, so the last pass needs no match. 0.125 is
  // tried as 0.1, then 0.12, and stops at 0.125.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace pelorine
