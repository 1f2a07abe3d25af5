// One FASTA input of a run as the run takes it: its records by the FASTA line rules
// and what the messages cite about it. The program reads it from a file; the library
// hands over records it was given in memory. Every reader of the run, the checks and
// their messages included, looks at the input through this value.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sequence/FastaRecords.hpp"

namespace pelorine {

struct FastaInput {
  // The name the messages cite.
  std::string file;
  // The bytes read from the file; null for records given in memory, or when the
  // file could not be opened.
  std::shared_ptr<const std::string> text;
  // At least one record when opened (a text without a header line gives its
  // whole text as one record without a name).
  std::vector<FastaRecord> records;
  // Whether the text holds a header line at all.
  bool hasHeader = false;
  // How many characters of the first record's text come from lines before its
  // header line (such lines open the first record).
  std::size_t textBeforeFirstHeader = 0;
  // Records given in memory: there was no file to open.
  bool inMemory = false;

  bool opened() const { return text != nullptr || inMemory; }
};

// Whether both hold the same records under the same header flag.
bool sameRecords(const FastaInput& a, const FastaInput& b);

// The records of a text with one header line ('>' and the name) and one text line
// for each record, as the FASTA line rules read it, under the name file: texts in
// upper case, a text of one space empty, '.' as '-' where gaps says so, and
// without any record, a text without a header line. Neither a name nor a text may
// hold a line end, and no text may begin with '>' or ';' (it would be read as a
// header line); the caller refuses those.
std::shared_ptr<const FastaInput> fastaInputOf(const std::string& file, std::vector<FastaRecord> records, Gaps gaps);

// Fills input's records, header flag and leading text from the FASTA text in ('.'
// as '-' where gaps says so).
void scanFastaInput(std::istream& in, Gaps gaps, FastaInput& input);

class InputSource;

// The input of source: the records in hand, or those of the file it names (fileRole
// names it in the reader's messages); a file that does not open gives an input that
// is not opened(), for its reader to refuse in its own words.
std::shared_ptr<const FastaInput> readFastaInput(const InputSource& source, const std::string& fileRole, Gaps gaps);

// Where a run takes one of its inputs from: a file, read whenever a run reads it,
// or records already in hand, cited under their name.
class InputSource {
 public:
  // The file of that name.
  InputSource(std::string file) : name_(std::move(file)) {}
  InputSource(const char* file) : name_(file) {}
  explicit InputSource(std::shared_ptr<const FastaInput> given) : name_(given->file), given_(std::move(given)) {}

  const std::string& name() const { return name_; }
  // The records in hand; null for a file.
  const std::shared_ptr<const FastaInput>& given() const { return given_; }

 private:
  std::string name_;
  std::shared_ptr<const FastaInput> given_;
};

}  // namespace pelorine
