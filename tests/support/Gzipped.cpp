/*
 * Packs and unpacks gzip data in memory with zlib, compressing in one call but inflating block by
 * block because the text's length is not known beforehand.
 */
#include "support/Gzipped.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

namespace pelorine::test {

std::string gzipped(const std::string& text) {
  z_stream z{};
  // 15 + 16: the largest window, with a gzip header and trailer instead of zlib's.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case size, so the single Z_FINISH call can reach Z_STREAM_END;
  // the unused tail is cut off afterwards.
  std::string packed(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

std::string gunzipped(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string text;
  char block[4096];
  int status = Z_OK;
  // Truncated or damaged data makes inflate return an error status, which ends the loop and fails
  // the check below.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    text.append(block, sizeof block - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  // Bytes left after the first gzip member, even a second member, are a failure.
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
  return text;
}

}  // namespace pelorine::test
