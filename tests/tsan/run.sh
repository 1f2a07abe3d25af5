#!/usr/bin/env bash
# Whole runs under the thread sanitizer: clang -fsanitize=thread with the LLVM
# OpenMP runtime, whose Archer tool tells the sanitizer what the runtime's barriers,
# critical sections and atomics order. Each run refines a generated set that needs
# insertion passes, with -v (so the progress lines race if anything does), in the
# explicit and the estimation mode, at 2, 4 and 15 threads. A set of a few long
# sequences then makes the threads share each sequence's fill, once with the AVX2
# kernels (the skewed fill, where the processor has AVX2) and once with a build
# whose AVX2 kernels are left out (the portable kernels' wavefront fill), with and
# without --polish; and four long sequences, whose alignment passes at 12 threads
# and more go through them one by one, sharing each fill; and a protein set with
# --polish (the 24-code kernels and the protein pair model). Passes when no run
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

build_program() {  # build_program DIRECTORY [CMAKE OPTION...]
  local directory=$1
  shift
  CXX=${TSAN_CXX:-clang++} cmake -S "$root" -B "$directory" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DPELORINE_BUILD_TESTS=OFF -DPELORINE_PYTHON=OFF "$@" \
    >"$directory.configure.log" 2>&1 || { cat "$directory.configure.log"; exit 1; }
  cmake --build "$directory" --target Pelorin
  if ! ldd "$directory/src/Pelorin" | grep -q 'libomp'; then
    echo "$directory/src/Pelorin does not use the LLVM OpenMP runtime; Archer needs it"
    exit 1
  fi
}
build_program "$build"
build_program "$build-portable" -DCMAKE_CXX_COMPILER_LAUNCHER="$root/tests/tsan/without-avx2.sh"
program=$build/src/Pelorin
portable=$build-portable/src/Pelorin

work=$build/runs
rm -rf "$work"
mkdir -p "$work"
python3 tests/determinism/make-set.py 40 400 11 "$work/data"
# Fewer sequences than threads, each long enough to be worth sharing among them.
python3 tests/determinism/make-set.py 8 4000 5 "$work/long"
# A few long sequences for many threads (at 12 threads and more): an alignment pass
# goes through them one by one and shares each sweep.
python3 tests/determinism/make-set.py 4 5000 2 "$work/few"
python3 tests/determinism/make-set.py 30 300 7 "$work/protein" protein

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
# check_runs LABEL PROGRAM DATA [OPTION...]: one thread, then each thread count.
check_runs() {
  local label=$1 binary=$2 data=$3 t log status found passes
  shift 3
  OMP_NUM_THREADS=1 "$binary" -i "$data/sequences.fa" -a "$data/alignment.fa" \
    -o "$work/$label-1.fa" "$@" >/dev/null 2>"$work/$label-1.log"
  for t in "${threads[@]}"; do
    log=$work/$label-$t.log
    status=0
    OMP_NUM_THREADS=$t "$binary" -v -i "$data/sequences.fa" -a "$data/alignment.fa" \
      -o "$work/$label-$t.fa" "$@" >"$work/$label-$t.out" 2>"$log" || status=$?
    runs=$((runs + 1))
    found=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
    reports=$((reports + found))
    passes=$(tr '\r' '\n' <"$work/$label-$t.out" | grep -c 'Fine-tuning the Profile      - Completed: 100%' || true)
    # Archer says so on standard output when it has loaded.
    if ! grep -q 'Archer detected OpenMP application with TSan' "$work/$label-$t.out"; then
      echo "$label, $t threads: Archer did not load"; failed=$((failed + 1))
    elif ((status != 0)); then
      echo "$label, $t threads: exit status $status, see $log"; failed=$((failed + 1))
    elif ! cmp -s "$work/$label-1.fa" "$work/$label-$t.fa"; then
      echo "$label, $t threads: the output differs from one thread's"; failed=$((failed + 1))
    elif ((passes == 0)); then
      echo "$label, $t threads: no insertion pass ran, the data set does not test them"; failed=$((failed + 1))
    else
      echo "$label, $t threads: $found reports, $passes fine-tuning passes, output as with one thread"
    fi
  done
}
check_runs explicit "$program" "$work/data" "${explicit[@]}"
check_runs estimation "$program" "$work/data"
for kernels in avx2 portable; do
  binary=$program
  [[ $kernels == portable ]] && binary=$portable
  check_runs "shared-$kernels" "$binary" "$work/long" "${explicit[@]}"
  check_runs "shared-$kernels-polish" "$binary" "$work/long" "${explicit[@]}" --polish
done
check_runs few-long "$program" "$work/few" "${explicit[@]}"
check_runs protein "$program" "$work/protein" --protein --polish
echo "tsan: $runs runs, $reports reports"
((reports == 0 && failed == 0))
