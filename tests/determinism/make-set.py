#!/usr/bin/env python3
"""Writes a generated data set for whole-run checks: related nucleotide (or, with
protein, amino-acid) sequences and a rough starting alignment of them that needs
insertion passes.

Rows descend from one random ancestor with substitutions, deletions and insertion
columns that only a few rows show; residues are then swapped with neighbouring gaps
to make the start rough. Every tenth sequence also carries a few residues that its
row in the starting alignment lacks, so the first alignment pass finds residues that
fit no column and the profile has to grow.

    make-set.py COUNT LENGTH SEED DIRECTORY [protein]   (writes sequences.fa and alignment.fa)
"""

import os
import random
import sys


# The amino acids, with the ambiguity codes B, Z and X now and then.
PROTEIN_LETTERS = "ACDEFGHIKLMNPQRSTVWY" * 5 + "BZX"


def generate(count, length, seed, letters="ACGT"):
    rng = random.Random(seed)
    ancestor = [rng.choice(letters) for _ in range(length)]
    rows = [[] for _ in range(count)]
    for p in range(length):
        if rng.random() < 0.03:
            for row in rows:
                row.append(rng.choice(letters) if rng.random() < 0.15 else "-")
        for row in rows:
            roll = rng.random()
            if roll < 0.02:
                row.append("-")
            elif roll < 0.08:
                row.append(rng.choice(letters))
            else:
                row.append(ancestor[p])
    # Rough start: swap residues with neighbouring gaps, several times per row.
    for row in rows:
        for _ in range(max(2, length // 40)):
            p = rng.randrange(1, len(row))
            if (row[p] == "-") != (row[p - 1] == "-"):
                row[p], row[p - 1] = row[p - 1], row[p]
    width = len(rows[0])
    keep = [c for c in range(width) if any(row[c] != "-" for row in rows)]
    aligned = ["".join(row[c] for c in keep) for row in rows]
    sequences = []
    for k, text in enumerate(aligned):
        residues = text.replace("-", "")
        if k % 10 == 3:
            p = rng.randrange(1, len(residues))
            residues = residues[:p] + "".join(rng.choice(letters) for _ in range(rng.randint(2, 5))) + residues[p:]
        sequences.append(residues)
    return sequences, aligned


def main():
    if len(sys.argv) not in (5, 6) or (len(sys.argv) == 6 and sys.argv[5] != "protein"):
        sys.exit(__doc__)
    count, length, seed, directory = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    sequences, rows = generate(count, length, seed, PROTEIN_LETTERS if len(sys.argv) == 6 else "ACGT")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "sequences.fa"), "w") as s, \
            open(os.path.join(directory, "alignment.fa"), "w") as a:
        for k, text in enumerate(rows):
            s.write(">seq%d\n%s\n" % (k + 1, sequences[k]))
            a.write(">seq%d\n%s\n" % (k + 1, text))


if __name__ == "__main__":
    main()
