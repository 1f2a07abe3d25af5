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

#include "sequence/FatalError.hpp"

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace pelorine {
namespace {

enum class Outcome { Read, NotOpened, Unreadable };

struct Loaded {
  Outcome outcome = Outcome::NotOpened;
  std::shared_ptr<const std::string> text;
  std::string reason;  // why an opened file could not be read
};

}  // namespace

struct InputFiles::Kept {
  // Texts handed over in memory, by the name the readers are given.
  std::map<std::string, std::shared_ptr<const std::string>> provided;
  // Texts of the files that can be read only once, by the identity of the file
  // (device and inode), so that /dev/stdin and /proc/self/fd/0 share one reading.
  // A failed reading is kept too: the bytes are gone, and opening a pipe again
  // could wait for a writer that has left.
  std::map<std::string, Loaded> readings;
};

InputFiles::InputFiles() : kept_(std::make_unique<Kept>()) {}
InputFiles::~InputFiles() = default;

void InputFiles::provide(const std::string& name, std::string text) {
  kept_->provided[name] = std::make_shared<const std::string>(std::move(text));
}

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

// The whole content of descriptor; false with errno set when a read fails, so
// that a failing device is never taken for the end of its file.
bool readAll(int descriptor, std::string& bytes) {
  char block[1 << 16];
  while (true) {
    const auto count = ::read(descriptor, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(block, static_cast<std::size_t>(count));
  }
}

bool startsGzipMember(const std::string& bytes, std::size_t at) {
  return bytes.size() >= at + 2 && static_cast<unsigned char>(bytes[at]) == 0x1f &&
         static_cast<unsigned char>(bytes[at + 1]) == 0x8b;
}

// Inflates every gzip member of data, one after the other, as zcat does. Zero
// bytes after the last member are padding and ignored; anything else is refused.
bool inflateGzip(const std::string& data, std::string& text, std::string& reason) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) {
    reason = "zlib could not start";
    return false;
  }
  // zlib counts its input in 32-bit units, so a large file goes in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  std::size_t fed = 0;
  char block[1 << 16];
  bool ok = true;
  while (true) {
    if (z.avail_in == 0 && fed < data.size()) {
      const std::size_t slice = std::min(kSlice, data.size() - fed);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
      z.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    const int status = inflate(&z, Z_NO_FLUSH);
    text.append(block, sizeof block - z.avail_out);
    if (status == Z_STREAM_END) {
      const std::size_t next = fed - z.avail_in;
      if (next == data.size()) break;
      if (startsGzipMember(data, next)) {
        inflateReset(&z);
        continue;
      }
      if (std::all_of(data.begin() + static_cast<std::ptrdiff_t>(next), data.end(), [](char c) { return c == 0; })) {
        break;
      }
      reason = "other data follows its gzip data";
      ok = false;
      break;
    }
    if (status == Z_BUF_ERROR && z.avail_in == 0 && fed == data.size()) {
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

// Editors on Windows start UTF-8 text with this mark; it is no part of the text,
// and left in place it would hide the first header line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

Loaded readOpened(int descriptor) {
  Loaded loaded;
  loaded.outcome = Outcome::Unreadable;
  std::string bytes;
  if (!readAll(descriptor, bytes)) {
    loaded.reason = std::strerror(errno);
    return loaded;
  }
  if (startsGzipMember(bytes, 0)) {
    std::string inflated;
    if (!inflateGzip(bytes, inflated, loaded.reason)) return loaded;
    bytes.swap(inflated);
  }
  if (bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) bytes.erase(0, kByteOrderMark.size());
  loaded.outcome = Outcome::Read;
  loaded.text = std::make_shared<const std::string>(std::move(bytes));
  return loaded;
}

// Standard input is read once, whatever it is connected to, and shares its
// reading with the other names of the same pipe (/dev/stdin).
Loaded loadStandardInput(InputFiles::Kept& kept) {
  struct stat file {};
  if (::fstat(0, &file) != 0) return Loaded{};
  const std::string key = identity(kStandardInputName, file);
  const auto reading = kept.readings.find(key);
  if (reading != kept.readings.end()) return reading->second;
#ifdef _WIN32
  // Text mode would turn CR LF into LF and stop at a Ctrl-Z, also in gzip data.
  _setmode(0, O_BINARY);
#endif
  const Loaded loaded = readOpened(0);
  kept.readings[key] = loaded;
  return loaded;
}

Loaded load(const std::string& path) {
  InputFiles::Kept& kept = InputFilesAccess::current();
  Loaded loaded;
  const auto provided = kept.provided.find(path);
  if (provided != kept.provided.end()) {
    loaded.outcome = Outcome::Read;
    loaded.text = provided->second;
    return loaded;
  }
  if (path == kStandardInputName) return loadStandardInput(kept);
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
  loaded = readOpened(descriptor);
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

InputText::InputText(const std::string& path, const std::string& fileRole, Layout layout) {
  Loaded loaded = load(path);
  if (loaded.outcome == Outcome::NotOpened) return;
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
  const Loaded loaded = load(path);
  if (loaded.outcome != Outcome::Read) return false;
  text = *loaded.text;
  return true;
}

}  // namespace pelorine
