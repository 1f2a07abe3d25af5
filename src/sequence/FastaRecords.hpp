// The records of a FASTA text, found by one set of line rules for every reader of the
// run: the text splits into lines at line feeds and loses every carriage return; a
// line that is then empty or one space is skipped; a line starting with '>' or ';'
// opens a record; every other line joins the current record's text, so text before
// the first header line opens the first record.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace pelorine {

struct FastaRecord {
  // The header line without its marker.
  std::string name;
  // The record's lines joined without separator, in upper case (a to z only).
  std::string text;
};

inline bool operator==(const FastaRecord& a, const FastaRecord& b) { return a.name == b.name && a.text == b.text; }

// The white space (" \t\n\v\f\r") a reader drops from both ends of what it keeps.
enum class Trim { Nothing, Names, NamesAndTexts };

// text without the white space of Trim at either end.
std::string trimmedEnds(std::string text);

// How the texts spell gaps: alignments from Stockholm and A2M tools write '.'
// where others write '-', and the starting alignment reads both as '-'.
enum class Gaps { AsWritten, DotsAsDashes };

// A record's text as every reader keeps it once its lines are joined: in upper case
// (a to z only), with '.' as '-' where gaps says so.
std::string keptText(std::string text, Gaps gaps);

class FastaRecordScanner {
 public:
  explicit FastaRecordScanner(std::istream& in, Trim trim = Trim::Nothing, Gaps gaps = Gaps::AsWritten);

  // The next record in file order, or false when none is left. A text gives at least
  // one record: without any header line, its whole text under an empty name.
  bool next(FastaRecord& record);
  // Whether a header line has been met. Asked once the record is in hand, it tells
  // a text without any header line, whose one record has no name to give.
  bool sawHeader() const { return sawHeader_; }
  // How many characters of the first record's text come from lines before its
  // header line; known once the first record is in hand.
  std::size_t textBeforeFirstHeader() const { return textBeforeFirstHeader_; }

 private:
  void deliver(FastaRecord& record);

  std::istream& in_;
  Trim trim_;
  Gaps gaps_;
  bool sawHeader_ = false;
  std::size_t textBeforeFirstHeader_ = 0;
  bool done_ = false;
  std::string name_;
  std::string text_;
  std::string line_;
};

}  // namespace pelorine
