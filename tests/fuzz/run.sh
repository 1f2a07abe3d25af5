#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a while.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGET names such as whole-run (default: all).
# FUZZ_JOBS=N runs N targets at once (default 1); FUZZ_BUILD_DIR replaces the build
# directory build/fuzz named below. The corpora grow in
# build/fuzz/corpus/TARGET from seeds made of the test fixtures; an input that
# crashes, leaks or times out is saved in build/fuzz/findings/TARGET/ and makes the
# script fail. Each target's last figures (executions, cov, ft) are printed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
shift || true
all_targets=(sequences starting-alignment alignment-metrics parameters-file matrix-file whole-run)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}

mkdir -p "$(dirname "$build")"
CXX=${FUZZ_CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DPELORINE_FUZZ=ON -DPELORINE_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target "${targets[@]/#/fuzz-}"

# Seeds: the fixture files the unit and golden tests use, one per reader's kind.
# Named by the file's path and the prefix byte, so no seed takes another's name.
seed() {  # seed TARGET FILE [PREFIX-BYTE]
  local dir=$build/seeds/$1
  mkdir -p "$dir"
  local name
  name=$(printf '%s\n%s' "$2" "${3-}" | md5sum | cut -c1-16)
  [[ ! -e $dir/$name ]] || { echo "two seeds named $dir/$name"; exit 1; }
  if (($# > 2)); then
    { printf "\\x$3"; cat "$2"; } >"$dir/$name"
  else
    cp "$2" "$dir/$name"
  fi
}
rm -rf "$build/seeds"
while IFS= read -r -d '' file; do
  seed sequences "$file"
  seed alignment-metrics "$file"
  seed starting-alignment "$file" 00
  seed starting-alignment "$file" 01
done < <(find tests examples -name '*.fa' -print0)
while IFS= read -r -d '' file; do seed parameters-file "$file"; done < <(find tests -name 'params*.txt' -print0)
while IFS= read -r -d '' file; do seed matrix-file "$file"; done < <(find tests -name '*.mat' -print0)
mkdir -p "$build/seeds/whole-run"
for dir in tests/golden/*/input; do
  [[ -f $dir/seqs.fa && -f $dir/aln.fa ]] || continue
  settings=(00 01 02)
  # The high bit of the first byte runs proteins.
  [[ $dir == */protein-* ]] && settings+=(80 81)
  for setting in "${settings[@]}"; do
    { printf "\\x$setting"; cat "$dir/seqs.fa"; printf '\0'; cat "$dir/aln.fa"; } \
      >"$build/seeds/whole-run/$(basename "$(dirname "$dir")")-$setting"
  done
done

# The readers need files: a memory file system keeps that cheap.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
# The alignment passes run in a team of two, so the parallel driver is fuzzed too.
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-2}

fuzz_one() {
  local target=$1
  local corpus=$build/corpus/$target findings=$build/findings/$target log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$findings/")
  # Tiny inputs for whole runs; the readers take whatever size the seeds have.
  [[ $target == whole-run ]] && options+=(-max_len=1024 -len_control=0)
  if "$build/tests/fuzz/fuzz-$target" "${options[@]}" "$corpus" "$build/seeds/$target" >"$log" 2>&1; then
    local last
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    local runs
    runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
    printf '%-20s ok      executions %-10s %s\n' "$target" "$runs" \
      "$(sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/' <<<"$last")"
  else
    printf '%-20s FAILED  see %s and %s\n' "$target" "$log" "$findings"
    tail -40 "$log"
    return 1
  fi
}

failed=0
if ((jobs > 1)); then
  for target in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || failed=$((failed + 1)); done
    fuzz_one "$target" &
  done
  while (($(jobs -rp | wc -l))); do wait -n || failed=$((failed + 1)); done
else
  for target in "${targets[@]}"; do fuzz_one "$target" || failed=$((failed + 1)); done
fi
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
((failed == 0))
