// Preloaded into Pelorin by the fault tests: every temporary file the program tries
// to make fails with the errno value PELORINE_REFUSE_TEMPORARY, as it does in a
// folder where the user may write the files but make none (which root, who may
// write everywhere, cannot otherwise be shown).
#include <cerrno>
#include <cstdlib>

extern "C" int mkstemp(char* nameTemplate) {
  (void)nameTemplate;
  const char* error = std::getenv("PELORINE_REFUSE_TEMPORARY");
  errno = error != nullptr ? std::atoi(error) : EACCES;
  return -1;
}
