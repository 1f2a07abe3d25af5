#!/usr/bin/python3
"""Compares the built-in BLOSUM62 table (src/align/Blosum62.cpp) with the one
Biopython ships (Bio.Align.substitution_matrices.load("BLOSUM62")), over the protein
alphabet's order A R N D C Q E G H I L K M F P S T W Y V B Z X *.

Needs Debian's python3-biopython, hence /usr/bin/python3 rather than whatever
python3 comes first on the path.

  bench/blosum62-check.py [--source src/align/Blosum62.cpp]
Prints every differing pair and a summary line; exits 1 if any pair differs."""
import argparse
import os
import re
import sys

ORDER = "ARNDCQEGHILKMFPSTWYVBZX*"


def read_table(path):
    """The rows of the kScores initializer, as lists of integers."""
    with open(path) as f:
        text = f.read()
    found = re.search(r"kScores\s*\[[^\]]*\]\s*\[[^\]]*\]\s*=\s*\{(.*?)\};", text, re.S)
    if not found:
        raise ValueError("%s: no kScores table found" % path)
    body = re.sub(r"//[^\n]*", "", found.group(1))
    rows = [[int(v) for v in re.findall(r"-?\d+", row)] for row in re.findall(r"\{([^{}]*)\}", body)]
    if len(rows) != len(ORDER) or any(len(row) != len(ORDER) for row in rows):
        raise ValueError("%s: the table is not %d x %d" % (path, len(ORDER), len(ORDER)))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", default=os.path.join(here, "..", "src", "align", "Blosum62.cpp"))
    args = parser.parse_args()
    from Bio.Align import substitution_matrices

    published = substitution_matrices.load("BLOSUM62")
    missing = [c for c in ORDER if c not in published.alphabet]
    if missing:
        sys.exit("blosum62-check: Biopython's BLOSUM62 lacks %s" % " ".join(missing))
    try:
        ours = read_table(args.source)
    except (OSError, ValueError) as error:
        sys.exit("blosum62-check: %s" % error)
    differences = 0
    asymmetric = 0
    for i, a in enumerate(ORDER):
        for j, b in enumerate(ORDER):
            expected = published[a][b]
            if expected != int(expected) or ours[i][j] != int(expected):
                differences += 1
                print("%s %s: ours %d, Biopython %g" % (a, b, ours[i][j], expected))
            if ours[i][j] != ours[j][i]:
                asymmetric += 1
    print("%d of %d pairs differ from Biopython's BLOSUM62 (Biopython alphabet %s); %d asymmetric entries"
          % (differences, len(ORDER) ** 2, published.alphabet, asymmetric))
    return 1 if differences or asymmetric else 0


if __name__ == "__main__":
    sys.exit(main())
