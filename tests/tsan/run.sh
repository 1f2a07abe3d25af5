#!/usr/bin/env bash
# Whole runs under the thread sanitizer: clang -fsanitize=thread with the LLVM
# OpenMP runtime, whose Archer tool tells the sanitizer what the runtime's barriers,
# critical sections and atomics order. Each run refines a generated set that needs
# insertion passes, with -v (so the progress lines race if anything does), in the
# explicit and the estimation mode, at 2, 4 and 15 threads. Passes when no run
# reports anything and every output equals that of one thread.
#
#   tests/tsan/run.sh [THREADS...]        (default: 2 4 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${TSAN_BUILD_DIR:-$root/build/tsan}
threads=("$@")
((${#threads[@]})) || threads=(2 4 15)

mkdir -p "$(dirname "$build")"
archer=$(ls /usr/lib/llvm-*/lib/libarcher.so 2>/dev/null | sort -V | tail -1 || true)
[[ -n $archer ]] || { echo "no libarcher.so: install libomp-dev (Debian ships Archer in libomp-14-dev)"; exit 1; }

CXX=${TSAN_CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DPELORINE_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target Pelorin
program=$build/src/Pelorin
if ! ldd "$program" | grep -q 'libomp'; then
  echo "$program does not use the LLVM OpenMP runtime; Archer needs it"
  exit 1
fi

work=$build/runs
rm -rf "$work"
mkdir -p "$work"
python3 tests/determinism/make-set.py 40 400 11 "$work/data"

export OMP_TOOL_LIBRARIES=$archer
# The runtime itself is not instrumented; Archer stands in for its synchronisation.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=0 exitcode=66 history_size=4"
export ARCHER_OPTIONS="verbose=1"

# A set-up that reports nothing at all proves nothing: a known race must be found,
# and synchronisation through the runtime must not be mistaken for one.
for kind in race sound; do
  flags=(-fsanitize=thread -fopenmp -g -O1)
  [[ $kind == race ]] && flags+=(-DRACE)
  "${TSAN_CXX:-clang++}" "${flags[@]}" tests/tsan/canary.cpp -o "$work/canary-$kind"
  found=$(OMP_NUM_THREADS=4 "$work/canary-$kind" 2>&1 >/dev/null | grep -c 'WARNING: ThreadSanitizer' || true)
  if { [[ $kind == race ]] && ((found == 0)); } || { [[ $kind == sound ]] && ((found > 0)); }; then
    echo "the sanitizer set-up is not sound: the $kind canary gave $found reports"
    exit 1
  fi
done
echo "canaries: the race is reported, the synchronised sum is not"
explicit=(-q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05)

reports=0
failed=0
runs=0
for mode in explicit estimation; do
  options=()
  [[ $mode == explicit ]] && options=("${explicit[@]}")
  OMP_NUM_THREADS=1 "$program" -i "$work/data/sequences.fa" -a "$work/data/alignment.fa" \
    -o "$work/$mode-1.fa" "${options[@]}" >/dev/null 2>"$work/$mode-1.log"
  for t in "${threads[@]}"; do
    log=$work/$mode-$t.log
    status=0
    OMP_NUM_THREADS=$t "$program" -v -i "$work/data/sequences.fa" -a "$work/data/alignment.fa" \
      -o "$work/$mode-$t.fa" "${options[@]}" >"$work/$mode-$t.out" 2>"$log" || status=$?
    runs=$((runs + 1))
    found=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
    reports=$((reports + found))
    passes=$(tr '\r' '\n' <"$work/$mode-$t.out" | grep -c 'Fine-tuning the Profile      - Completed: 100%' || true)
    # Archer says so on standard output when it has loaded.
    if ! grep -q 'Archer detected OpenMP application with TSan' "$work/$mode-$t.out"; then
      echo "$mode, $t threads: Archer did not load"; failed=$((failed + 1))
    elif ((status != 0)); then
      echo "$mode, $t threads: exit status $status, see $log"; failed=$((failed + 1))
    elif ! cmp -s "$work/$mode-1.fa" "$work/$mode-$t.fa"; then
      echo "$mode, $t threads: the output differs from one thread's"; failed=$((failed + 1))
    elif ((passes == 0)); then
      echo "$mode, $t threads: no insertion pass ran, the data set does not test them"; failed=$((failed + 1))
    else
      echo "$mode, $t threads: $found reports, $passes fine-tuning passes, output as with one thread"
    fi
  done
done
echo "tsan: $runs runs, $reports reports"
((reports == 0 && failed == 0))
