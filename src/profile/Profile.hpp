// A column-by-column summary of an alignment: for each column, which residue codes
// occur (Sites, ascending code), how often (weight) and in which sequences
// (supporters). Writers keep weight equal to the number of supporters.
#pragma once

#include <map>
#include <vector>

namespace pelorine {

class Profile {
 public:
  class Site {
   public:
    Site() = default;
    Site(const Site&) = default;
    Site(Site&&) = default;
    Site& operator=(const Site&) = default;
    Site& operator=(Site&&) = default;
    virtual ~Site() = default;

    int weight = 0;
    std::map<int, int> supporters;  // sequence index -> 1
  };

  // Ordered map from residue code to Site; an empty Column is a column of gaps.
  class Column {
   public:
    bool columnHasResidue(int code) const;
    const Site* findSite(int code) const;  // nullptr when absent; never inserts
    Site& siteFor(int code);               // inserts an empty Site when absent

    std::map<int, Site> sites;
  };

  Profile() = default;
  Profile(const Profile&) = default;
  Profile(Profile&&) = default;
  Profile& operator=(const Profile&) = default;
  Profile& operator=(Profile&&) = default;
  virtual ~Profile() = default;

  // Column indices must be in 0 .. columns.size()-1 (asserted in debug builds).
  int columnWeight(int column) const;
  double maxWeightRatio(int column) const;  // NaN for an empty column, on purpose
  bool hasResidue(int column, int code) const;
  // A code the column lacks has weight 0 and no supporters; neither lookup inserts it.
  double residueFraction(int column, int code) const;
  void addSupport(int column, int code, int weightDelta, int sequence);
  void removeSupport(int column, int code, int weightDelta, int sequence);
  bool isSupporter(int column, int code, int sequence) const;

  std::vector<Column> columns;
};

using Site = Profile::Site;
using Column = Profile::Column;

}  // namespace pelorine
