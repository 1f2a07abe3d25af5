// BLOSUM62, the published integer scores (half-bit units) of amino-acid pairs, over
// the protein alphabet's codes: A R N D C Q E G H I L K M F P S T W Y V B Z X *.
// The built-in protein matrix and the polishing stage's protein pair model both
// start from these numbers.
#pragma once

namespace pelorine {

constexpr int kBlosum62Codes = 24;

// The score of codes a and b (0 to 23); symmetric.
int blosum62(int a, int b);

}  // namespace pelorine
