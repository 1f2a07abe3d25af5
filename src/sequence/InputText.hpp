// The bytes of an input file, as every reader of the run gets them. A regular file
// is read afresh each time it is opened, so a file the run rewrites (the output
// named as the starting alignment) is seen as it now stands. A file that can be
// read only once (a pipe, a FIFO, /dev/stdin, a process substitution) is read the
// first time and its bytes are kept in the reading thread's InputFiles, so every
// later reading gets the same bytes; the name "-" is standard input, read that
// way too. Gzip-compressed data is inflated, whatever the name, and a UTF-8
// byte-order mark at the start of the text is dropped.
#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "sequence/ScopedOnThread.hpp"

namespace pelorine {

// The input file name that means standard input.
inline const std::string kStandardInputName = "-";

class InputText {
 public:
  // How the reader splits the text: a line reader cannot read a file whose lines
  // end in carriage returns alone, an item reader takes them as white space.
  enum class Layout { Lines, Items };
  // A FASTA text's first line shows whether it can be one: binary data is refused
  // there, without reading the rest of the file.
  enum class Content { Any, Fasta };

  // Opens and reads path. opened() is false when the file cannot be opened (it is
  // missing, unreadable or a directory); each reader reports that in its own words.
  // Ends the run with a message naming fileRole ("sequences file") and path when
  // the file opened but could not be read, its gzip data is damaged, or, for a
  // line reader, its lines end in carriage returns alone, or, for FASTA content,
  // its first line shows that it is no FASTA text (a zero byte in it). A regular
  // file is held at its own size; a pipe or gzip data, read and inflated in
  // blocks, at its own size plus, while the blocks are joined, once more.
  InputText(const std::string& path, const std::string& fileRole, Layout layout = Layout::Lines,
            Content content = Content::Any);
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  bool opened() const { return text_ != nullptr; }
  // The whole text, inflated; empty when the file did not open.
  const std::string& text() const;
  // The same text, shared without a copy; null when the file did not open.
  std::shared_ptr<const std::string> sharedText() const { return text_; }
  // The text as a stream positioned at its start, for the readers' line loops.
  std::istream& stream() { return stream_; }

 private:
  // Hands out the shared text without copying it.
  class ViewBuffer : public std::streambuf {
   public:
    void view(const std::string& text);
  };

  std::shared_ptr<const std::string> text_;
  ViewBuffer buffer_;
  std::istream stream_{&buffer_};
};

// The input files of one invocation or one library call: the bytes of every file
// that can be read only once.
// The readers find it through the thread they run on (ReadingFrom): a run reads
// all its input files on the thread that started it, so two runs on two threads
// never share one.
class InputFiles {
 public:
  InputFiles();
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  struct Kept;

 private:
  friend class InputFilesAccess;
  std::unique_ptr<Kept> kept_;
};

// While it lives, the readers on the calling thread read through files. Outside
// every such scope a thread reads through an InputFiles of its own.
using ReadingFrom = ScopedOnThread<InputFiles>;

// The text path would give now, or false when it cannot be opened or read; never
// ends the run. A file kept from an earlier reading gives those bytes.
bool peekInputText(const std::string& path, std::string& text);

// As peekInputText, without a copy: the text itself, or null. With FASTA content a
// text that shows at its first line that it is none gives null too, unread beyond it.
std::shared_ptr<const std::string> sharedInputText(const std::string& path, InputText::Content content);

}  // namespace pelorine
