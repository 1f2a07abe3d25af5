/*
 * Lines gather in members until the next header line or the end of the stream shows the record
 * complete, so the scanner already holds the following record's name when next returns.
 */
#include "sequence/FastaRecords.hpp"

#include <algorithm>
#include <utility>

#include "sequence/Alphabet.hpp"

namespace pelorine {
std::string trimmedEnds(std::string text) {
  constexpr const char* kWhiteSpace = " \t\n\v\f\r";
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  if (last == std::string::npos) return std::string();
  // The end is cut first, while last still fits: for "  ab " it is 3, and erase(4) leaves "  ab".
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(kWhiteSpace));
  return text;
}

std::string keptText(std::string text, Gaps gaps) {
  text = toUpperAscii(std::move(text));
  if (gaps == Gaps::DotsAsDashes) text = withDotsAsGaps(std::move(text));
  return text;
}

FastaRecordScanner::FastaRecordScanner(std::istream& in, Trim trim, Gaps gaps) : in_(in), trim_(trim), gaps_(gaps) {}

bool FastaRecordScanner::next(FastaRecord& record) {
  if (done_) return false;
  while (std::getline(in_, line_)) {
    line_.erase(std::remove(line_.begin(), line_.end(), '\r'), line_.end());
    if (line_.empty() || line_ == " ") continue;
    if (line_[0] == '>' || line_[0] == ';') {
      const bool closesRecord = sawHeader_;
      // Must come before name_ takes the new header, since deliver hands over the old name and
      // empties both buffers.
      if (closesRecord) deliver(record);
      name_.assign(line_, 1, std::string::npos);
      // Counted before any trimming: lines "AC" and "GT" ahead of the first header give 4.
      if (!sawHeader_) textBeforeFirstHeader_ = text_.size();
      sawHeader_ = true;
      if (closesRecord) return true;
    } else {
      text_ += line_;
    }
  }
  done_ = true;
  deliver(record);
  return true;
}

void FastaRecordScanner::deliver(FastaRecord& record) {
  record.name = std::move(name_);
  record.text = std::move(text_);
  // A moved-from string has unspecified content, and text_ is appended to next.
  name_.clear();
  text_.clear();
  if (trim_ != Trim::Nothing) record.name = trimmedEnds(std::move(record.name));
  if (trim_ == Trim::NamesAndTexts) record.text = trimmedEnds(std::move(record.text));
  record.text = keptText(std::move(record.text), gaps_);
}

}  // namespace pelorine
