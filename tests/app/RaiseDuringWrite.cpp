// Preloaded into Pelorin by the signal tests: raises the signal numbered by
// PELORINE_RAISE_SIGNAL as the program first writes into its temporary output
// file, so the signal surely arrives while the output is being written, at the
// same point on every run.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int descriptor, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const auto next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static bool raised = false;
  const char* signal = std::getenv("PELORINE_RAISE_SIGNAL");
  if (!raised && signal != nullptr) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      const char* name = std::strrchr(target, '/');
      if (name != nullptr && std::strncmp(name + 1, ".pelorine-", 10) == 0) {
        raised = true;
        std::raise(std::atoi(signal));
      }
    }
  }
  return next(descriptor, data, size);
}
