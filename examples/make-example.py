#!/usr/bin/env python3
"""Writes the example data set: related nucleotide sequences and a rough alignment.

A random ancestor evolves down a small binary tree with substitutions, insertions
and deletions. Because every event is applied to an alignment row, the true
alignment of the leaves is known; the rough alignment is that true alignment with
every run of gaps pushed a few places sideways, so it is a valid alignment of the
sequences (rows of equal length, each row without its gaps is its sequence) that
puts some residues in the wrong columns for Pelorin to mend.

Seeded, so running it again gives the same files:
    python3 examples/make-example.py [output directory, default: beside this script]
"""

import os
import random
import sys

SEED = 20240611
ANCESTOR_LENGTH = 300
TREE_DEPTH = 5  # 2 ** 5 = 32 leaves
SUBSTITUTIONS_PER_BRANCH = 6
INDELS_PER_BRANCH = 1
LINE_WIDTH = 60

rng = random.Random(SEED)
BASES = "ACGT"


def mutate(row):
    """One branch: substitutions, then insertions and deletions, on a list of
    columns where None stands for a gap. Insertions add a column to every row, so
    they are returned as (position, length) for the caller to apply everywhere."""
    row = list(row)
    residues = [i for i, c in enumerate(row) if c is not None]
    for i in rng.sample(residues, SUBSTITUTIONS_PER_BRANCH):
        row[i] = rng.choice([b for b in BASES if b != row[i]])
    insertions = []
    for _ in range(INDELS_PER_BRANCH):
        length = rng.randint(1, 4)
        start = rng.randrange(0, len(row) - length)
        if rng.random() < 0.5:
            for i in range(start, start + length):
                row[i] = None
        else:
            insertions.append((start, length))
    return row, insertions


def insert_columns(rows, owner, position, length):
    """Adds length columns before position: residues in the row of owner and its
    descendants-to-be, gaps in every other row."""
    for key, row in rows.items():
        fill = [rng.choice(BASES) for _ in range(length)] if key == owner else [None] * length
        row[position:position] = fill


def evolve():
    rows = {"": [rng.choice(BASES) for _ in range(ANCESTOR_LENGTH)]}
    for _ in range(TREE_DEPTH):
        parents = sorted(rows)
        for parent in parents:
            ancestral = rows.pop(parent)
            for side in "01":
                rows[parent + side] = list(ancestral)
        for key in sorted(rows):
            mutated, insertions = mutate(rows[key])
            rows[key] = mutated
            for position, length in insertions:
                insert_columns(rows, key, position, length)
    # Columns that are gaps everywhere (deletions on every branch) carry nothing.
    keys = sorted(rows)
    width = len(rows[keys[0]])
    keep = [j for j in range(width) if any(rows[k][j] is not None for k in keys)]
    return [(k, [rows[k][j] for j in keep]) for k in keys]


def roughen(row):
    """Moves every run of gaps up to three places left or right, staying inside the
    row: the residues it passes swap over to its other side, in order."""
    text = ["-" if c is None else c for c in row]
    runs = []
    j = 0
    while j < len(text):
        if text[j] == "-":
            k = j
            while k < len(text) and text[k] == "-":
                k += 1
            runs.append((j, k))
            j = k
        else:
            j += 1
    # From the right, so the runs still to be moved keep their places; a run moving
    # left stops at the run before it.
    for n in range(len(runs) - 1, -1, -1):
        start, end = runs[n]
        previous_end = runs[n - 1][1] if n > 0 else 0
        shift = rng.randint(-3, 3)
        if shift < 0:
            shift = -min(-shift, start - previous_end)
            moved = text[start + shift:start]
            text[start + shift:end] = ["-"] * (end - start) + moved
        elif shift > 0:
            shift = min(shift, len(text) - end)
            moved = text[end:end + shift]
            text[start:end + shift] = moved + ["-"] * (end - start)
    return "".join(text)


def wrapped(text):
    return "\n".join(text[i:i + LINE_WIDTH] for i in range(0, len(text), LINE_WIDTH))


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    leaves = evolve()
    names = ["ex%02d clade_%s" % (n + 1, key[:2]) for n, (key, _) in enumerate(leaves)]
    sequences = ["".join(c for c in row if c is not None) for _, row in leaves]
    rough = [roughen(row) for _, row in leaves]

    # The promises the rough alignment has to keep.
    assert len(set(map(len, rough))) == 1
    assert all(r.replace("-", "") == s for r, s in zip(rough, sequences))

    with open(os.path.join(directory, "sequences.fa"), "w", newline="\n") as out:
        for name, sequence in zip(names, sequences):
            out.write(">%s\n%s\n" % (name, wrapped(sequence)))
    with open(os.path.join(directory, "rough-alignment.fa"), "w", newline="\n") as out:
        for name, row in zip(names, rough):
            out.write(">%s\n%s\n" % (name, row))


if __name__ == "__main__":
    main()
