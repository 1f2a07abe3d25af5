#include "sequence/FastaInput.hpp"

#include <utility>

namespace pelorine {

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
