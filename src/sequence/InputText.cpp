#include "sequence/InputText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "sequence/FatalError.hpp"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace pelorine {
namespace {

enum class Outcome { Read, NotOpened, Unreadable, NotFasta };

struct Loaded {
  Outcome outcome = Outcome::NotOpened;
  std::shared_ptr<const std::string> text;
  std::string reason;  // why an opened file could not be read, or is no FASTA text
};

}  // namespace

struct InputFiles::Kept {
  // Texts of the files that can be read only once, by the identity of the file
  // (device and inode), so that /dev/stdin and /proc/self/fd/0 share one reading.
  // A failed reading is kept too: the bytes are gone, and opening a pipe again
  // could wait for a writer that has left.
  std::map<std::string, Loaded> readings;
};

InputFiles::InputFiles() : kept_(std::make_unique<Kept>()) {}
InputFiles::~InputFiles() = default;

class InputFilesAccess {
 public:
  static InputFiles::Kept& current() { return *ReadingFrom::current().kept_; }
};

namespace {

std::string identity(const std::string& path, const struct stat& file) {
#ifdef _WIN32
  // Windows has no inode numbers; a named pipe is known by its name.
  (void)file;
  return path;
#else
  (void)path;
  return std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
#endif
}

constexpr std::size_t kBlock = std::size_t{1} << 20;
// The head of a text that shows whether it can be FASTA at all.
constexpr std::size_t kHead = std::size_t{1} << 16;

bool startsGzipMember(const char* bytes, std::size_t size) {
  return size >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Editors on Windows start UTF-8 text with this mark; it is no part of the text,
// and left in place it would hide the first header line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// Why a text whose head is head cannot be FASTA, or empty while it may be. The
// first line that counts (not empty once its carriage returns are gone, not one
// space) is either a header or text that every reader of the run refuses when it
// holds a zero byte: a record's residues or row would have it. So binary data is
// refused at its first line, however long the file (UTF-16 text among it).
std::string notFastaBecause(const std::string& head) {
  std::size_t at = head.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
  while (at < head.size()) {
    const std::size_t end = head.find('\n', at);
    std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line == " ") {
      if (end == std::string::npos) return std::string();
      at = end + 1;
      continue;
    }
    if (line[0] == '>' || line[0] == ';') return std::string();
    if (line.find('\0') != std::string::npos) return "its first line holds a zero byte (binary data?)";
    return std::string();
  }
  return std::string();
}

// A text of unknown length gathered in blocks and joined once at the end, so it is
// never copied into a doubled buffer as it grows: its bytes are held once while it
// is read and twice only while the blocks are joined. A text whose length is known
// beforehand goes into one buffer of that size.
class Gathered {
 public:
  explicit Gathered(std::size_t expected) {
    if (expected > 0) {
      whole_.reserve(expected);
      direct_ = true;
    }
  }

  std::size_t size() const { return size_; }

  void append(const char* data, std::size_t count) {
    size_ += count;
    if (direct_ && whole_.size() + count <= whole_.capacity()) {
      whole_.append(data, count);
      return;
    }
    if (direct_) {
      // The file grew while it was read.
      direct_ = false;
      blocks_.push_back(std::move(whole_));
      whole_ = std::string();
    }
    while (count > 0) {
      if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlock);
      }
      std::string& last = blocks_.back();
      const std::size_t taken = std::min(count, last.capacity() - last.size());
      last.append(data, taken);
      data += taken;
      count -= taken;
    }
  }

  std::string head(std::size_t count) const {
    if (direct_) return whole_.substr(0, count);
    std::string text;
    for (const std::string& block : blocks_) {
      if (text.size() >= count) break;
      text.append(block, 0, count - text.size());
    }
    return text;
  }

  std::string take() {
    if (direct_) return std::move(whole_);
    std::string text;
    text.reserve(size_);
    for (std::string& block : blocks_) {
      text.append(block);
      std::string().swap(block);
    }
    return text;
  }

 private:
  std::string whole_;
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;
  bool direct_ = false;
};

// Up to count bytes of descriptor; 0 at its end, -1 with errno set when a read
// fails, so that a failing device is never taken for the end of its file.
long readSome(int descriptor, char* into, std::size_t count) {
  while (true) {
    const auto got = ::read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(count, kBlock)));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

// What the reading of one file gathers, with the check of its head for FASTA text.
struct Reading {
  Reading(std::size_t expected, bool fastaText) : text(expected), fasta(fastaText) {}

  Gathered text;
  bool fasta;
  bool headChecked = false;
  std::string notFasta;

  // False once the text is known to be no FASTA text: the rest need not be read.
  bool add(const char* data, std::size_t count, bool atEnd) {
    if (count > 0) text.append(data, count);
    if (fasta && !headChecked && (atEnd || text.size() >= kHead)) {
      headChecked = true;
      notFasta = notFastaBecause(text.head(kHead));
    }
    return notFasta.empty();
  }
};

// Inflates every gzip member of the file as it is read, one after the other, as
// zcat does, in blocks of bounded size; input holds the first inputSize bytes.
// Zero bytes after the last member are padding and ignored; anything else is refused.
bool inflateGzip(int descriptor, std::vector<char>& input, std::size_t inputSize, Reading& reading,
                 std::string& reason) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) {
    reason = "zlib could not start";
    return false;
  }
  std::vector<char> output(kBlock);
  z.next_in = reinterpret_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(inputSize);
  bool atEnd = false;
  bool ok = true;
  auto readMore = [&](std::size_t kept) {
    // Keeps the kept bytes not yet inflated at the start of the buffer.
    std::memmove(input.data(), z.next_in, kept);
    const long got = readSome(descriptor, input.data() + kept, input.size() - kept);
    if (got < 0) return false;
    if (got == 0) atEnd = true;
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(kept + static_cast<std::size_t>(std::max(got, 0L)));
    return true;
  };
  while (true) {
    if (z.avail_in == 0 && !atEnd && !readMore(0)) {
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    z.next_out = reinterpret_cast<Bytef*>(output.data());
    z.avail_out = static_cast<uInt>(output.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = output.size() - z.avail_out;
    if (!reading.add(output.data(), produced, status == Z_STREAM_END && z.avail_in == 0 && atEnd)) break;
    if (status == Z_STREAM_END) {
      while (z.avail_in < 2 && !atEnd) {
        if (!readMore(z.avail_in)) {
          reason = std::strerror(errno);
          ok = false;
          break;
        }
      }
      if (!ok || z.avail_in == 0) break;
      if (startsGzipMember(reinterpret_cast<const char*>(z.next_in), z.avail_in)) {
        inflateReset(&z);
        continue;
      }
      // Only zero bytes may follow, to the end of the file.
      while (ok) {
        const char* rest = reinterpret_cast<const char*>(z.next_in);
        if (!std::all_of(rest, rest + z.avail_in, [](char c) { return c == 0; })) {
          reason = "other data follows its gzip data";
          ok = false;
        } else if (atEnd) {
          break;
        } else if (!readMore(0)) {
          reason = std::strerror(errno);
          ok = false;
        }
      }
      break;
    }
    if (status == Z_BUF_ERROR && z.avail_in == 0) {
      if (!atEnd) continue;
      reason = "its gzip data ends early (the file is cut short)";
      ok = false;
      break;
    }
    if (status != Z_OK) {
      reason = std::string("its gzip data is damaged (") + (z.msg != nullptr ? z.msg : "zlib error") + ")";
      ok = false;
      break;
    }
  }
  inflateEnd(&z);
  return ok;
}

// expected: the file's size where it is known beforehand (a regular file), else 0.
// A FASTA text that cannot be FASTA is refused as soon as its head shows it.
Loaded readOpened(int descriptor, std::size_t expected, bool fasta) {
  Loaded loaded;
  loaded.outcome = Outcome::Unreadable;
  std::vector<char> block(kBlock);
  // Enough bytes to tell gzip data.
  std::size_t have = 0;
  bool atEnd = false;
  while (have < 2 && !atEnd) {
    const long got = readSome(descriptor, block.data() + have, block.size() - have);
    if (got < 0) {
      loaded.reason = std::strerror(errno);
      return loaded;
    }
    if (got == 0) atEnd = true;
    have += static_cast<std::size_t>(std::max(got, 0L));
  }
  const bool gzip = startsGzipMember(block.data(), have);
  Reading reading(gzip ? 0 : expected, fasta);
  if (gzip) {
    if (!inflateGzip(descriptor, block, have, reading, loaded.reason)) return loaded;
  } else {
    bool more = reading.add(block.data(), have, atEnd);
    while (more && !atEnd) {
      const long got = readSome(descriptor, block.data(), block.size());
      if (got < 0) {
        loaded.reason = std::strerror(errno);
        return loaded;
      }
      atEnd = got == 0;
      more = reading.add(block.data(), static_cast<std::size_t>(std::max(got, 0L)), atEnd);
    }
  }
  if (!reading.add(nullptr, 0, true)) {
    loaded.outcome = Outcome::NotFasta;
    loaded.reason = reading.notFasta;
    return loaded;
  }
  std::string bytes = reading.text.take();
  if (bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) bytes.erase(0, kByteOrderMark.size());
  loaded.outcome = Outcome::Read;
  loaded.text = std::make_shared<const std::string>(std::move(bytes));
  return loaded;
}

// Standard input is read once, whatever it is connected to, and shares its
// reading with the other names of the same pipe (/dev/stdin).
Loaded loadStandardInput(InputFiles::Kept& kept, bool fasta) {
  struct stat file {};
  if (::fstat(0, &file) != 0) return Loaded{};
  const std::string key = identity(kStandardInputName, file);
  const auto reading = kept.readings.find(key);
  if (reading != kept.readings.end()) return reading->second;
#ifdef _WIN32
  // Text mode would turn CR LF into LF and stop at a Ctrl-Z, also in gzip data.
  _setmode(0, O_BINARY);
#endif
  const Loaded loaded = readOpened(0, 0, fasta);
  kept.readings[key] = loaded;
  return loaded;
}

Loaded load(const std::string& path, bool fasta) {
  InputFiles::Kept& kept = InputFilesAccess::current();
  Loaded loaded;
  if (path == kStandardInputName) return loadStandardInput(kept, fasta);
  struct stat file {};
  // Linux opens a directory like a file and only its reads fail; it is refused
  // here as unopenable, as Windows refuses it.
  if (::stat(path.c_str(), &file) != 0 || S_ISDIR(file.st_mode)) return loaded;
  const bool readOnce = !S_ISREG(file.st_mode);
  const std::string key = readOnce ? identity(path, file) : std::string();
  if (readOnce) {
    const auto reading = kept.readings.find(key);
    if (reading != kept.readings.end()) return reading->second;
  }

  const int descriptor = ::open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
  if (descriptor < 0) return loaded;
  loaded = readOpened(descriptor, readOnce ? 0 : static_cast<std::size_t>(file.st_size), fasta);
  ::close(descriptor);
  if (readOnce) kept.readings[key] = loaded;
  return loaded;
}

// Old Mac text: lines end in a carriage return alone, so a line reader sees one
// line holding the whole file (a first record without residues). Only a file
// with no line feed before its final line end counts; a stray carriage return in
// a file of LF or CR LF lines is removed from its line as usual.
bool endsLinesInCarriageReturns(const std::string& text) {
  const std::size_t lastContent = text.find_last_not_of("\r\n");
  if (lastContent == std::string::npos) return false;
  const std::size_t lineFeed = text.find('\n');
  if (lineFeed != std::string::npos && lineFeed < lastContent) return false;
  const std::size_t carriageReturn = text.find('\r');
  return carriageReturn != std::string::npos && carriageReturn < lastContent;
}

}  // namespace

void InputText::ViewBuffer::view(const std::string& text) {
  // The get area is only ever read: this buffer has no put area and keeps the
  // default pbackfail, which never writes.
  char* begin = const_cast<char*>(text.data());
  setg(begin, begin, begin + text.size());
}

InputText::InputText(const std::string& path, const std::string& fileRole, Layout layout, Content content) {
  Loaded loaded = load(path, content == Content::Fasta);
  if (loaded.outcome == Outcome::NotOpened) return;
  if (loaded.outcome == Outcome::NotFasta) {
    throw FatalError("Error: " + fileRole + " " + path + " is not FASTA text: " + loaded.reason + ".\n", Stream::Err);
  }
  if (loaded.outcome == Outcome::Unreadable) {
    throw FileError("Error: cannot read " + fileRole + " " + path + ": " + loaded.reason + "\n", Stream::Err);
  }
  if (layout == Layout::Lines && endsLinesInCarriageReturns(*loaded.text)) {
    throw FatalError("Error: " + fileRole + " " + path +
                         " uses carriage returns alone as line ends (old Mac text), so it reads as a single line; "
                         "save it with LF or CR LF line ends.\n",
                     Stream::Err);
  }
  text_ = std::move(loaded.text);
  buffer_.view(*text_);
}

const std::string& InputText::text() const {
  static const std::string kNone;
  return text_ != nullptr ? *text_ : kNone;
}

bool peekInputText(const std::string& path, std::string& text) {
  const Loaded loaded = load(path, false);
  if (loaded.outcome != Outcome::Read) return false;
  text = *loaded.text;
  return true;
}

std::shared_ptr<const std::string> sharedInputText(const std::string& path, InputText::Content content) {
  Loaded loaded = load(path, content == InputText::Content::Fasta);
  if (loaded.outcome != Outcome::Read) return nullptr;
  return std::move(loaded.text);
}

}  // namespace pelorine
