#include "config/AlignmentMetrics.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "sequence/Alphabet.hpp"
#include "sequence/FatalError.hpp"

namespace pelorine {
namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

std::int32_t residueCount(const std::string& row) {
  return static_cast<std::int32_t>(row.size() - static_cast<std::size_t>(std::count(row.begin(), row.end(), kGap)));
}

std::string recordLabel(std::size_t index, const std::string& name) {
  return "record " + std::to_string(index + 1) + " (" + name + ")";
}

}  // namespace

AlignmentMetrics::AlignmentMetrics(const std::string& alignmentFile) {
  std::ifstream in(alignmentFile, std::ios::binary);
  // A directory opens like a file on Linux; only its reads would fail.
  std::error_code ignored;
  if (!in.is_open() || std::filesystem::is_directory(alignmentFile, ignored)) {
    // Nothing to measure; estimating from no alignment would only give NaN penalties.
    throw FatalError(" Unable to open file: " + alignmentFile + " for reading.", Stream::Err);
  }

  std::vector<std::string> names;
  std::vector<std::string> rows;
  std::string nameBuffer;
  std::string rowBuffer;
  bool beforeFirstHeader = true;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
               line.end());
    if (line.empty() || line == " ") continue;
    if (line[0] == '>' || line[0] == ';') {
      if (!beforeFirstHeader) {
        rows.push_back(rowBuffer);
        names.push_back(nameBuffer.substr(1));
        rowBuffer.clear();
        nameBuffer.clear();
      }
      nameBuffer = line;
      beforeFirstHeader = false;
    } else {
      rowBuffer += line;
    }
  }
  // Without a header line the text has no record name to go with it.
  if (beforeFirstHeader) {
    throw FatalError("Error: starting alignment file " + alignmentFile +
                         " holds no FASTA record: no line starts with '>' or ';'.\n",
                     Stream::Err);
  }
  rows.push_back(rowBuffer);
  names.push_back(nameBuffer.substr(1));

  for (std::size_t k = 0; k < rows.size(); ++k) {
    names[k] = trimmed(names[k]);
    rows[k] = toUpperAscii(trimmed(rows[k]));
  }

  // Every pair is compared over the length of its earlier row, so a later row may
  // not be shorter than any row before it.
  std::size_t longestSoFar = 0;
  std::size_t longestIndex = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0 && rows[k].size() < longestSoFar) {
      throw FatalError("Error: starting alignment file " + alignmentFile + ", " + recordLabel(k, names[k]) +
                           " has a row of " + std::to_string(rows[k].size()) + " characters, shorter than the " +
                           std::to_string(longestSoFar) + " of " + recordLabel(longestIndex, names[longestIndex]) +
                           "; the rows of an alignment must have equal length.\n",
                       Stream::Err);
    }
    if (rows[k].size() > longestSoFar) {
      longestSoFar = rows[k].size();
      longestIndex = k;
    }
  }

  meanIdentity = meanPairwiseIdentity(rows);
}

// The three per-pair percentages are summed separately over all pairs and averaged
// at the end; a single row, or a pair without residues, leaves a 0/0 in the result.
double meanPairwiseIdentity(const std::vector<std::string>& rows) {
  const std::size_t n = rows.size();
  double shorterSum = 0;
  double meanSum = 0;
  double columnSum = 0;
  std::int32_t P = 0;
  for (std::size_t a = 0; a + 1 < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const std::string& Ra = rows[a];
      const std::string& Rb = rows[b];
      const std::int32_t La = residueCount(Ra);
      const std::int32_t Lb = residueCount(Rb);
      const std::int32_t E = static_cast<std::int32_t>(Ra.size());
      const std::int32_t shorter = std::min(La, Lb);
      // Single precision on purpose: the mean length is rounded to a float first.
      const double mean = static_cast<double>(static_cast<float>(La + Lb) * 0.5f);
      std::int32_t ident = 0;
      std::int32_t same = 0;
      // Positions past the end of Rb count as neither identical nor equal; the
      // reader refuses such rows before measuring.
      const std::size_t compared = std::min(Ra.size(), Rb.size());
      for (std::size_t j = 0; j < compared; ++j) {
        if (Ra[j] != kGap && Rb[j] != kGap && Ra[j] == Rb[j]) ++ident;
        if (Ra[j] == Rb[j]) ++same;
      }
      meanSum += static_cast<double>(ident) / mean * 100;
      shorterSum += static_cast<double>(ident) / static_cast<double>(shorter) * 100;
      columnSum += static_cast<double>(same) / static_cast<double>(E) * 100;
      ++P;
    }
  }
  const double pairs = static_cast<double>(P);
  return (shorterSum / pairs + meanSum / pairs + columnSum / pairs) / 3.0;
}

}  // namespace pelorine
