#!/bin/sh
# Builds the whole-run benchmark sets into DIR (default build/bench-sets):
#   NAME.fa        the sequences (-i)
#   NAME.start.fa  the starting alignment (-a): MAFFT FFT-NS-1 of the sequences,
#                  for ins5x500 of the five sequences before the insertion (so the
#                  2,000 inserted residues of the middle one stand against gaps)
# The sequences are seeded (bench/simulate.py); MAFFT's FFT-NS-1 is deterministic.
set -eu
here=$(dirname "$0")
dir=${1:-build/bench-sets}
mkdir -p "$dir"
command -v mafft >/dev/null || { echo "make-sets.sh: mafft is needed (apt-get install mafft)" >&2; exit 1; }

make_set() { # name count length seed [insert]
    name=$1
    if [ -s "$dir/$name.start.fa" ]; then return; fi
    if [ $# -ge 5 ]; then
        python3 "$here/simulate.py" --count "$2" --length "$3" --seed "$4" --insert "$5" --out "$dir/$name.fa"
        mafft --retree 1 --maxiterate 0 --quiet "$dir/$name.before.fa" > "$dir/$name.start.tmp"
    else
        python3 "$here/simulate.py" --count "$2" --length "$3" --seed "$4" --out "$dir/$name.fa"
        mafft --retree 1 --maxiterate 0 --quiet "$dir/$name.fa" > "$dir/$name.start.tmp"
    fi
    mv "$dir/$name.start.tmp" "$dir/$name.start.fa"
}

make_set 200x1500 200 1500 1
make_set 1000x1500 1000 1500 2
make_set 8x30000 8 30000 3
make_set ins5x500 5 500 4 2000
# Small companions for the reference engine, whose six tables make the sets above
# too slow (1000x1500) or too large (8x30000: 43 GB) for it.
make_set 8x3000 8 3000 5
make_set 40x600 40 600 7
make_set ins5x300 5 300 6 200
ls -l "$dir"
