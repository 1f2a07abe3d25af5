// Proves the sanitizer set-up before the real runs are trusted: built with RACE the
// threads add to one counter unprotected and must be reported; without it they
// hand their sums over through the runtime's critical section and barrier, and
// nothing may be reported.
#include <cstdio>

int main() {
  long total = 0;
#pragma omp parallel
  {
    long mine = 0;
    for (int i = 0; i < 100000; ++i) mine += i % 7;
#ifdef RACE
    total += mine;
#else
#pragma omp critical
    total += mine;
#pragma omp barrier
#endif
  }
  std::printf("%ld\n", total);
  return 0;
}
