/*
 * Builds the alignment from a file or from text in hand, with one gap setting for both so that
 * their rows agree.
 */
#include "sequence/StartingAlignment.hpp"

#include <sstream>
#include <utility>

namespace pelorine {

std::shared_ptr<const StartingAlignment> readStartingAlignment(const InputSource& source, const std::string& fileRole) {
  return readFastaInput(source, fileRole, Gaps::DotsAsDashes);
}

std::shared_ptr<const StartingAlignment> startingAlignmentWritten(const std::string& file,
                                                                  std::shared_ptr<const std::string> text) {
  auto alignment = std::make_shared<StartingAlignment>();
  alignment->file = file;
  std::istringstream stream(*text);
  scanFastaInput(stream, Gaps::DotsAsDashes, *alignment);
  // Moved last, because the stream above is filled through this pointer, which must not be null.
  alignment->text = std::move(text);
  return alignment;
}

}  // namespace pelorine
