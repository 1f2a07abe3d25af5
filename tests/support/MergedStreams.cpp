/*
 * Points descriptors 1 and 2 at one file while body runs, then restores them and returns the
 * file's content.
 */
#include "support/MergedStreams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "support/TestFiles.hpp"

namespace pelorine::test {

std::string mergedStreamsOf(const std::string& path, const std::function<void()>& body) {
  // Text still buffered from before would otherwise land in the file.
  std::cout.flush();
  std::fflush(stdout);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int savedOut = dup(1);
  const int savedErr = dup(2);
  dup2(file, 1);
  // Both descriptors share one open file and its offset, so neither stream overwrites the other.
  dup2(file, 2);
  close(file);
  body();
  std::cout.flush();
  std::cerr.flush();
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  return readFile(path);
}

}  // namespace pelorine::test
