#include "sequence/FastaInput.hpp"

#include <utility>

#include "sequence/InputText.hpp"

namespace pelorine {

void scanFastaInput(std::istream& in, Gaps gaps, FastaInput& input) {
  FastaRecordScanner scanner(in, Trim::Nothing, gaps);
  FastaRecord record;
  while (scanner.next(record)) input.records.push_back(std::move(record));
  input.hasHeader = scanner.sawHeader();
  input.textBeforeFirstHeader = scanner.textBeforeFirstHeader();
}

std::shared_ptr<const FastaInput> readFastaInput(const InputSource& source, const std::string& fileRole, Gaps gaps) {
  if (source.given() != nullptr) return source.given();
  auto input = std::make_shared<FastaInput>();
  input->file = source.name();
  // Every byte as it is in the file (a directory does not open), carriage returns
  // included for the scanner to remove.
  InputText text(source.name(), fileRole, InputText::Layout::Lines, InputText::Content::Fasta);
  if (!text.opened()) return input;
  scanFastaInput(text.stream(), gaps, *input);
  input->text = text.sharedText();
  return input;
}

bool sameRecords(const FastaInput& a, const FastaInput& b) {
  if (&a == &b) return true;
  return a.hasHeader == b.hasHeader && a.records == b.records;
}

std::shared_ptr<const FastaInput> fastaInputOf(const std::string& file, std::vector<FastaRecord> records, Gaps gaps) {
  auto input = std::make_shared<FastaInput>();
  input->file = file;
  input->inMemory = true;
  input->hasHeader = !records.empty();
  // A text without a header line still gives one record, empty here.
  if (records.empty()) records.emplace_back();
  for (FastaRecord& record : records) {
    // A line of one space is skipped as an empty one is.
    if (record.text == " ") record.text.clear();
    record.text = keptText(std::move(record.text), gaps);
  }
  input->records = std::move(records);
  return input;
}

}  // namespace pelorine
