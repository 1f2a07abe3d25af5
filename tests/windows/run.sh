#!/usr/bin/env bash
# Cross-builds Pelorin.exe for 32-bit Windows and runs it under Wine:
#   1. every golden case (tests/golden), with 1 and with 4 threads: the exit status,
#      standard error and every file the run created or changed must equal the
#      stored expectations byte for byte; standard output too (1 thread), once its
#      CR LF line ends (the Windows text-mode convention) are read as LF and the
#      execution time is masked as the golden harness masks it;
#   2. the example refined in the explicit, the parameters-file and the estimation
#      mode: the output file must equal the Linux build's byte for byte.
# Installs what it needs when missing (i386 multiarch, wine32, the cross compiler).
#   tests/windows/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

missing=()
for package in g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32:i386 cmake ninja-build g++; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686
cmake --preset release >/dev/null
cmake --build --preset release
windows=$root/build/windows-i686/src/Pelorin.exe
linux=$root/build/release/src/Pelorin

scratch=$(mktemp -d)
# A prefix of its own, made once (the first start of Wine takes a while); no
# Mono or Gecko installers, no debug chatter on standard error. Its server is
# stopped before the prefix goes.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
wineboot --init >/dev/null 2>&1 || true

# Standard output as the golden files hold it: LF line ends, execution time masked.
normalised() { perl -pe 's/\r\n/\n/g; s/(Execution Time: )[^ ]*/$1#/g' "$1"; }

failures=0
fail() {
  echo "  DIFFERS: $*"
  failures=$((failures + 1))
}

# Compares the files a run left in work (created or changed against input) with
# the expected ones.
compare_files() {
  local input=$1 work=$2 expected=$3 name
  while IFS= read -r -d '' name; do
    name=${name#./}
    if [[ -f $input/$name ]] && cmp -s "$input/$name" "$work/$name"; then continue; fi
    if [[ ! -f $expected/$name ]]; then
      fail "$name was created or changed, but no such file is expected"
    elif ! cmp -s "$expected/$name" "$work/$name"; then
      fail "$name differs from the expected file"
    fi
  done < <(cd "$work" && find . -type f -print0)
  if [[ -d $expected ]]; then
    while IFS= read -r -d '' name; do
      name=${name#./}
      [[ -f $work/$name ]] || fail "$name was expected but not written"
    done < <(cd "$expected" && find . -type f -print0)
  fi
  if [[ -d $input ]]; then
    while IFS= read -r -d '' name; do
      name=${name#./}
      [[ -f $work/$name ]] || fail "input $name was removed"
    done < <(cd "$input" && find . -type f -print0)
  fi
}

cases=0
# Cases that name Linux paths: they cannot mean the same on Windows.
declare -A linux_only=([output-to-standard-output]="-o /dev/stdout is a Linux device path")
for folder in "$root"/tests/golden/*/; do
  [[ -f $folder/args ]] || continue
  case=$(basename "$folder")
  if [[ -n ${linux_only[$case]:-} ]]; then
    echo "golden case $case skipped: ${linux_only[$case]}"
    continue
  fi
  mapfile -t arguments <"$folder/args"
  for threads in 1 4; do
    echo "golden case $case, $threads thread(s)"
    work=$scratch/work
    rm -rf "$work" && mkdir -p "$work"
    [[ -d $folder/input ]] && cp -a "$folder/input/." "$work/"
    status=0
    (cd "$work" && OMP_NUM_THREADS=$threads wine "$windows" "${arguments[@]}" \
      >"$scratch/stdout" 2>"$scratch/stderr" </dev/null) || status=$?
    [[ $status == "$(cat "$folder/expected/status")" ]] || fail "exit status $status"
    normalised "$scratch/stderr" | cmp -s - "$folder/expected/stderr" || fail "standard error"
    if [[ $threads == 1 ]]; then
      normalised "$scratch/stdout" | cmp -s - "$folder/expected/stdout" || fail "standard output"
    fi
    compare_files "$folder/input" "$work" "$folder/expected/files"
  done
  cases=$((cases + 1))
done

# What only Windows has: device names written in place, the read-only attribute,
# backslashes in names. Each: a fixture from the explicit-mode golden case, the
# -o argument (empty: none), the exit status, standard error, and then the files
# that must differ from the fixture (name=old for "left as it was", name=new for
# "holds the refined alignment", nothing else may change).
explicit=$root/tests/golden/explicit-verbose/input
"$linux" -i "$explicit/seqs.fa" -a "$explicit/aln.fa" -o "$scratch/refined.fa" \
  -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05 >/dev/null
windows_case() {
  local title=$1 prepare=$2 output=$3 status=$4 message=$5 work=$scratch/work got=0 file
  shift 5
  echo "Windows case: $title"
  rm -rf "$work" && mkdir -p "$work/data" && cp "$explicit/seqs.fa" "$explicit/aln.fa" "$work/data/"
  (cd "$work" && eval "$prepare")
  local -a target=()
  [[ -n $output ]] && target=(-o "$output")
  (cd "$work" && wine "$windows" -i 'data\seqs.fa' -a 'data\aln.fa' "${target[@]}" \
    -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05 >"$scratch/stdout" 2>"$scratch/stderr" </dev/null) || got=$?
  [[ $got == "$status" ]] || fail "$title: exit status $got"
  [[ $(normalised "$scratch/stderr") == "$message" ]] || fail "$title: standard error $(cat "$scratch/stderr")"
  for file in "$@"; do
    case ${file#*=} in
      old) [[ $(cat "$work/${file%=*}") == old ]] || fail "$title: ${file%=*} was changed" ;;
      new) cmp -s "$work/${file%=*}" "$scratch/refined.fa" || fail "$title: ${file%=*} is not the refined alignment" ;;
    esac
  done
  local expected=$((2 + $#)) present
  present=$(cd "$work" && find . -mindepth 1 ! -type d | wc -l)
  ((present <= expected)) || fail "$title: $((present - expected)) file(s) more than expected"
}
windows_case "NUL is written in place" "" NUL 0 ""
windows_case "a device name with an extension is the device" "" nul.fa 0 ""
windows_case "backslash in the output name" "mkdir sub" 'sub\out.fa' 0 "" sub/out.fa=new
windows_case "default output name beside a backslashed input" "" "" 0 "" data/Pelorine.fasta=new
windows_case "existing file replaced" "echo old > out.fa" out.fa 0 "" out.fa=new
windows_case "read-only file left alone" "echo old > out.fa && chmod a-w out.fa" out.fa 1 \
  "Unable to open file: out.fa for writing. (Permission denied)" out.fa=old
windows_case "directory in the way" "mkdir out.fa" out.fa 1 "Unable to open file: out.fa for writing. (Is a directory)"
windows_case "missing folder" "" 'missing\out.fa' 1 \
  'Unable to open file: missing\out.fa for writing. (No such file or directory)'

# The example in the three modes, against the Linux build.
examples=$root/examples
parameters=$root/tests/golden/parameters-file-one-matrix/input
declare -A modes=(
  [explicit]="-q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05"
  [parameters-file]="-p $parameters/params.txt -l $parameters/scores.mat"
  [estimation]=""
)
for mode in explicit parameters-file estimation; do
  read -r -a options <<<"${modes[$mode]}"
  for threads in 1 4; do
    echo "example, $mode mode, $threads thread(s)"
    OMP_NUM_THREADS=$threads "$linux" -i "$examples/sequences.fa" -a "$examples/rough-alignment.fa" \
      -o "$scratch/linux.fa" "${options[@]}" >/dev/null
    OMP_NUM_THREADS=$threads wine "$windows" -i "$examples/sequences.fa" -a "$examples/rough-alignment.fa" \
      -o "$scratch/windows.fa" "${options[@]}" >/dev/null </dev/null || fail "$mode mode: exit status $?"
    cmp -s "$scratch/linux.fa" "$scratch/windows.fa" || fail "$mode mode: output differs from Linux"
  done
done

if ((failures)); then
  echo "$failures difference(s) under Wine ($cases golden cases, the Windows cases, the example in 3 modes)"
  exit 1
fi
echo "All $cases golden cases, the Windows cases and the example in 3 modes give the expected output under Wine"
