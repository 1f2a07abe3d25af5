/*
 * Independent helpers for output: they match a file to standard output or error, pick gzip by file
 * name, compress a text in memory and word a failed write.
 */
#include "app/OutputFile.hpp"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pelorine {

// Device and inode identify the file whatever path led to it. A closed descriptor is passed over,
// and 1 wins when both streams share the file.
int standardStreamOf(const struct stat& file) {
  for (int descriptor : {1, 2}) {
    struct stat stream {};
    if (::fstat(descriptor, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) {
      return descriptor;
    }
  }
  return -1;
}

// The name must be longer than the suffix: "a.gz" counts, a bare ".gz" does not.
bool namesGzipFile(const std::string& path) {
  const std::string suffix = ".gz";
  return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string gzipCompressed(const std::string& text) {
  z_stream z{};
  // Window bits of 15 plus 16 make zlib write a gzip wrapper instead of its own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start compressing the output");
  }
  // The zeroed header carries no time or file name, so neither affects the bytes. It must outlive
  // the deflate calls that read it.
  gz_header header{};
  header.os = 255;  // unknown
  deflateSetHeader(&z, &header);
  std::string compressed;
  char block[1 << 16];
  // zlib counts its input in 32-bit units, so a large text goes in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  std::size_t fed = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.avail_in == 0 && fed < text.size()) {
      const std::size_t slice = std::min(kSlice, text.size() - fed);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + fed));
      z.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    // Z_FINISH starts once the last slice is handed over and repeats until the stream ends. An
    // empty text starts with it and still yields a complete gzip stream.
    status = deflate(&z, fed == text.size() ? Z_FINISH : Z_NO_FLUSH);
    compressed.append(block, sizeof block - z.avail_out);
    // Z_BUF_ERROR only means no progress was possible this time, so the loop goes on.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress the output");
  return compressed;
}

std::string writeFailureMessage(const std::string& path, const WriteOutcome& outcome) {
  if (outcome.failure == WriteOutcome::Failure::Open) {
    return "Unable to open file: " + path + " for writing. (" + std::strerror(outcome.error) + ")\n";
  }
  if (outcome.failure == WriteOutcome::Failure::InPlaceUnsafe) {
    return "Error: cannot write " + path + " safely: no temporary file can be made in its folder (" +
           std::strerror(outcome.error) +
           "), and its file system cannot reserve the space to write over it in place, so a full disk could lose "
           "its old text; write the output elsewhere (-o, in a folder where files can be made) and copy it over "
           "this file.\n";
  }
  return "Error: cannot write " + path + ": " + std::strerror(outcome.error) + "\n";
}

}  // namespace pelorine
