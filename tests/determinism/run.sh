#!/usr/bin/env bash
# Whole runs that must give the same bytes whatever the compiler, the optimisation
# and the number of threads: gcc -O0, gcc -O2 and clang -O2, each at 1, 2, 3, 4, 7
# and 15 threads, on the example (explicit and estimation mode), two generated
# sets that need insertion passes (explicit mode) and a generated protein set
# (--protein, with --polish). Every output file must equal the
# first one of its set byte for byte, and so must standard error and standard
# output, read as the golden tests read it with several threads: the execution time
# masked and one progress line per pass, without its percentage (a pass that meets
# an insertion stops early, at a point that depends on timing).
#
#   tests/determinism/run.sh [THREADS...]      (default: 1 2 3 4 7 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
base=${DETERMINISM_BUILD_DIR:-$root/build/determinism}
threads=("$@")
((${#threads[@]})) || threads=(1 2 3 4 7 15)

mkdir -p "$base"
builds=("gcc-O0 g++ -O0" "gcc-O2 g++ -O2" "clang-O2 clang++ -O2")
for entry in "${builds[@]}"; do
  read -r name compiler level <<<"$entry"
  # A build type of its own, so that only these flags set the optimisation.
  CXX=$compiler cmake -S "$root" -B "$base/$name" -G Ninja -DCMAKE_BUILD_TYPE=Determinism \
    -DCMAKE_CXX_FLAGS="$level -DNDEBUG" -DPELORINE_BUILD_TESTS=OFF >"$base/$name.configure.log" 2>&1 ||
    { cat "$base/$name.configure.log"; exit 1; }
  cmake --build "$base/$name" --target Pelorin >/dev/null
done

work=$base/runs
rm -rf "$work"
mkdir -p "$work"
python3 tests/determinism/make-set.py 40 400 11 "$work/generated-40x400"
python3 tests/determinism/make-set.py 80 600 2 "$work/generated-80x600"
python3 tests/determinism/make-set.py 30 300 7 "$work/generated-protein-30x300" protein
explicit=(-q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05)
sets=("example-explicit $root/examples/sequences.fa $root/examples/rough-alignment.fa explicit"
      "example-estimation $root/examples/sequences.fa $root/examples/rough-alignment.fa estimation"
      "generated-40x400 $work/generated-40x400/sequences.fa $work/generated-40x400/alignment.fa explicit"
      "generated-80x600 $work/generated-80x600/sequences.fa $work/generated-80x600/alignment.fa explicit"
      "generated-protein-30x300 $work/generated-protein-30x300/sequences.fa $work/generated-protein-30x300/alignment.fa protein")

normalise() {
  tr '\r' '\n' <"$1" | sed -E 's/(Execution Time: )[^ ]+/\1#/; s/(Completed: )[0-9]+%/\1*%/' | uniq
}

runs=0
differ=0
for entry in "${sets[@]}"; do
  read -r set sequences alignment mode <<<"$entry"
  options=()
  [[ $mode == explicit ]] && options=("${explicit[@]}")
  [[ $mode == protein ]] && options=(--protein --polish)
  first=
  for build in "${builds[@]}"; do
    read -r name _ <<<"$build"
    for t in "${threads[@]}"; do
      # The same output name everywhere, since standard output shows it.
      run=$work/$set-$name-$t
      mkdir -p "$run"
      status=0
      (cd "$run" && OMP_NUM_THREADS=$t "$base/$name/src/Pelorin" -v -i "$sequences" -a "$alignment" -o out.fa \
        "${options[@]}" >"$run.stdout" 2>"$run.stderr") || status=$?
      mv "$run/out.fa" "$run.fa" 2>/dev/null || true
      echo "$status" >"$run.status"
      normalise "$run.stdout" >"$run.progress"
      runs=$((runs + 1))
      if [[ -z $first ]]; then
        first=$run
        continue
      fi
      for part in status fa stderr progress; do
        if ! cmp -s "$first.$part" "$run.$part"; then
          echo "$set: $name at $t threads differs from $(basename "$first") in its $part"
          differ=$((differ + 1))
        fi
      done
    done
  done
  passes=$(grep -c 'Fine-tuning' "$first.progress" || true)
  echo "$set: $(grep -c '^>' "$first.fa") sequences, $passes fine-tuning passes, exit status $(cat "$first.status"), $((${#builds[@]} * ${#threads[@]})) runs compared"
done
echo "determinism: $runs runs, $differ differences"
((differ == 0))
