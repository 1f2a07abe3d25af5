#include "sequence/StartingAlignment.hpp"

#include <sstream>
#include <utility>

#include "sequence/InputText.hpp"

namespace pelorine {
namespace {

void scanRecords(std::istream& in, StartingAlignment& alignment) {
  FastaRecordScanner scanner(in, Trim::Nothing, Gaps::DotsAsDashes);
  FastaRecord record;
  while (scanner.next(record)) alignment.records.push_back(std::move(record));
  alignment.hasHeader = scanner.sawHeader();
  alignment.textBeforeFirstHeader = scanner.textBeforeFirstHeader();
}

}  // namespace

std::shared_ptr<const StartingAlignment> readStartingAlignment(const InputSource& source, const std::string& fileRole) {
  if (source.given() != nullptr) return source.given();
  auto alignment = std::make_shared<StartingAlignment>();
  alignment->file = source.name();
  InputText input(source.name(), fileRole, InputText::Layout::Lines, InputText::Content::Fasta);
  if (!input.opened()) return alignment;
  scanRecords(input.stream(), *alignment);
  alignment->text = input.sharedText();
  return alignment;
}

std::shared_ptr<const StartingAlignment> startingAlignmentWritten(const std::string& file,
                                                                  std::shared_ptr<const std::string> text) {
  auto alignment = std::make_shared<StartingAlignment>();
  alignment->file = file;
  std::istringstream stream(*text);
  scanRecords(stream, *alignment);
  alignment->text = std::move(text);
  return alignment;
}

}  // namespace pelorine
