#include "sequence/StartingAlignment.hpp"

#include <utility>

#include "sequence/InputText.hpp"

namespace pelorine {

std::shared_ptr<const StartingAlignment> readStartingAlignment(const std::string& file, const std::string& fileRole) {
  auto alignment = std::make_shared<StartingAlignment>();
  alignment->file = file;
  InputText input(file, fileRole, InputText::Layout::Lines, InputText::Content::Fasta);
  if (!input.opened()) return alignment;
  FastaRecordScanner scanner(input.stream(), Trim::Nothing, Gaps::DotsAsDashes);
  FastaRecord record;
  while (scanner.next(record)) alignment->records.push_back(std::move(record));
  alignment->hasHeader = scanner.sawHeader();
  alignment->text = input.sharedText();
  return alignment;
}

}  // namespace pelorine
