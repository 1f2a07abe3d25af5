// Preloaded into Pelorin by the initial-profile tests: the file named by
// PELORINE_CHANGED_FILE gets the content of PELORINE_CHANGED_CONTENT when it is
// opened the second time, as if someone rewrote it between two readings of one
// run, at the same point on every run.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void changeOnSecondOpen(const char* path) {
  static int opens = 0;
  const char* changed = std::getenv("PELORINE_CHANGED_FILE");
  const char* content = std::getenv("PELORINE_CHANGED_CONTENT");
  if (changed == nullptr || content == nullptr || std::strcmp(path, changed) != 0) return;
  if (++opens != 2) return;
  // fopen reaches the system through the C library's own entry, not this one.
  if (std::FILE* file = std::fopen(path, "wb")) {
    std::fputs(content, file);
    std::fclose(file);
  }
}

using Open = int (*)(const char*, int, ...);

int forward(Open next, const char* path, int flags, va_list arguments) {
  changeOnSecondOpen(path);
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  return next(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  const int descriptor = forward(next, path, flags, arguments);
  va_end(arguments);
  return descriptor;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  const int descriptor = forward(next, path, flags, arguments);
  va_end(arguments);
  return descriptor;
}
