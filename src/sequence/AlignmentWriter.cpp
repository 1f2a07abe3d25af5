#include "sequence/AlignmentWriter.hpp"

namespace pelorine {

std::string formatAlignment(const std::vector<FSequence>& sequences) {
  std::string::size_type size = 0;
  for (const FSequence& sequence : sequences) size += sequence.name.size() + sequence.alignedText.size() + 3;
  std::string text;
  text.reserve(size);
  for (const FSequence& sequence : sequences) {
    text += '>';
    text += sequence.name;
    text += '\n';
    text += sequence.alignedText;
    text += '\n';
  }
  return text;
}

}  // namespace pelorine
