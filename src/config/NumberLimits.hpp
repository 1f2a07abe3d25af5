// The range of the numbers that set scores: the gap penalties, the bonus factor, the
// coefficient and the substitution-matrix entries. Outside it the sums of the fill
// overflow or turn NaN, and a run would write nonsense instead of failing.
#pragma once

#include <string>

namespace pelorine {

// Why 1e100: a cell of the fill adds, along a path of at most rows + columns steps,
// a gap penalty divided by its sequence's length weight (so multiplied by at most
// the longest length) and pair scores, each a matrix entry times site weights,
// which count sequences. The built-in matrix makes an entry (h + f) * c + (h + f),
// below 1e201 when f and c are within 1e100. With billions of sequences and of
// residues (2^33 each) every score then stays below about 1e222, far from the
// largest double (1.8e308) and within the fast fill's own bound (1e300).
constexpr double kScoreNumberLimit = 1e100;

// Ends the run when value, read from text at where (for example "option -e"), is
// NaN, infinite or beyond kScoreNumberLimit in size.
void checkScoreNumber(double value, const std::string& where, const std::string& text);

}  // namespace pelorine
