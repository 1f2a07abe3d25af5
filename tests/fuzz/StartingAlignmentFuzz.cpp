// The starting alignment as the explicit and parameters-file modes take it: the
// configuration's check, then the initial profile. The first byte picks the run's
// alphabet, as the sequences file would have decided it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzFiles.hpp"
#include "config/BuiltInMatrix.hpp"
#include "config/InputChecks.hpp"
#include "profile/InitialProfile.hpp"
#include "profile/Profile.hpp"
#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"

using namespace pelorine;

namespace {

// The profile's own bookkeeping: weights equal supporter counts, no column counts a
// row twice, and the first row fixes the number of columns.
void checkProfile(const Profile& profile) {
  if (profile.columns.empty()) fuzz::fail("a profile without columns was built");
  for (const Column& column : profile.columns) {
    std::size_t supporters = 0;
    for (const auto& [code, site] : column.sites) {
      if (site.weight != static_cast<int>(site.supporters.size())) fuzz::fail("weight differs from supporters");
      if (site.weight <= 0) fuzz::fail("a Site without weight");
      supporters += site.supporters.size();
    }
    std::map<int, int> rows;
    for (const auto& [code, site] : column.sites) {
      for (const auto& [row, one] : site.supporters) {
        if (++rows[row] > 1) fuzz::fail("a row supports two residues of one column");
      }
    }
    if (rows.size() != supporters) fuzz::fail("supporters counted twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& alphabet = data[0] % 2 == 0 ? dnaAlphabet : rnaAlphabet;
  const std::string path = fuzz::inputFile("aln.fa", data + 1, size - 1);
  try {
    checkStartingAlignmentUsable(path, alphabet, kMatrixSize);
  } catch (const FatalError&) {
    return 0;
  }
  Profile profile;
  try {
    buildInitialProfile(profile, path, alphabet);
  } catch (const FatalError&) {
    return 0;
  }
  checkProfile(profile);
  return 0;
}
