// The text of an output alignment file: '>' name and the aligned row, one line each.
#pragma once

#include <string>
#include <vector>

#include "sequence/FSequence.hpp"

namespace pelorine {

// For any records that give a name and a row; the text is sized once, up front.
template <typename Records, typename NameOf, typename RowOf>
std::string formatFastaRecords(const Records& records, NameOf nameOf, RowOf rowOf) {
  std::string::size_type size = 0;
  for (const auto& record : records) size += nameOf(record).size() + rowOf(record).size() + 3;
  std::string text;
  text.reserve(size);
  for (const auto& record : records) {
    text += '>';
    text += nameOf(record);
    text += '\n';
    text += rowOf(record);
    text += '\n';
  }
  return text;
}

std::string formatAlignment(const std::vector<FSequence>& sequences);

}  // namespace pelorine
