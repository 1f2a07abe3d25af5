/*
 * Accepts a score-setting number silently or throws a FatalError that cites its source text.
 */
#include "config/NumberLimits.hpp"

#include <cmath>

#include "sequence/FatalError.hpp"
#include "sequence/MessageText.hpp"

namespace pelorine {

void checkScoreNumber(double value, const std::string& where, const std::string& text) {
  // The limit is inclusive: 1e100 and -1e100 pass, infinities do not.
  if (std::fabs(value) <= kScoreNumberLimit) return;
  // fabs(NaN) compares false, so NaN gets here too.
  const char* const what = std::isnan(value) ? "is not a number" : "is out of range";
  // The message spells out the bounds, so keep them matching kScoreNumberLimit.
  throw FatalError("Error: " + where + ": \"" + citedText(text) + "\" " + what +
                       "; scoring needs finite numbers from -1e100 to 1e100, beyond which its sums overflow.\n",
                   Stream::Err);
}

}  // namespace pelorine
