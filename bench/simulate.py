#!/usr/bin/env python3
"""Seeded simulated DNA sets for whole-run benchmarks.

Sequences evolve down a random ultrametric tree (coalescent shape) from a random
root: Jukes-Cantor substitutions and insertions and deletions of geometric length,
so every set has the kind of structure real families show (clades, shared gaps).
Only Python's standard library is used; the same seed gives the same files.

  bench/simulate.py --count 200 --length 1500 --seed 1 --out sets/200x1500.fa
  bench/simulate.py --count 5 --length 500 --seed 7 --insert 2000 --out sets/ins.fa
      (the second also writes sets/ins.before.fa: the five sequences before the
       insertion, to be aligned as the starting alignment)
  bench/simulate.py --count 1000 --length 1000 --seed 11 --out sets/1000x1000.fa \
      --true sets/1000x1000.true.fa
      (also writes the true alignment: every residue in the column of the root
       residue or inserted residue it descends from; the sequences are the same
       with or without it)
"""
import argparse
import math
import random

BASES = "ACGT"


def random_tree(count, rng):
    """A coalescent tree: list of (parent, child, branch length) edges, nodes 0..,
    leaves 0..count-1, root last. Depth 1 from root to every leaf."""
    active = list(range(count))
    heights = {k: 0.0 for k in range(count)}
    edges = []
    node = count
    time = 0.0
    while len(active) > 1:
        k = len(active)
        time += rng.expovariate(k * (k - 1) / 2.0)
        a, b = rng.sample(active, 2)
        active.remove(a)
        active.remove(b)
        heights[node] = time
        edges.append((node, a))
        edges.append((node, b))
        active.append(node)
        node += 1
    root = active[0]
    scale = 1.0 / heights[root] if heights[root] > 0 else 1.0
    return root, [(p, c, (heights[p] - heights[c]) * scale) for p, c in edges]


def poisson(mean, rng):
    if mean <= 0:
        return 0
    if mean > 30:
        return max(0, int(round(rng.gauss(mean, math.sqrt(mean)))))
    limit, k, p = math.exp(-mean), 0, rng.random()
    while p > limit:
        k += 1
        p *= rng.random()
    return k


def indel_length(rng, mean=2.5, cap=30, long_share=0.0, long_most=60):
    """Geometric lengths, with a share of long ones (uniform up to long_most)."""
    if long_share and rng.random() < long_share:
        return rng.randint(cap // 3, long_most)
    p = 1.0 / mean
    n = 1
    while n < cap and rng.random() > p:
        n += 1
    return n


class Columns:
    """The order of all columns ever made: a residue inserted after the residue of
    column c gets new columns right after c, so every sequence's columns stay in
    this order (the new ones appear only in its own lineage)."""

    def __init__(self, length):
        self.order = list(range(length))
        self.made = length

    def insert_after(self, column, count):
        new = list(range(self.made, self.made + count))
        self.made += count
        at = 0 if column is None else self.order.index(column) + 1
        self.order[at:at] = new
        return new


def evolve(parent, distance, rng, indel_ratio, long_share, columns=None, parent_columns=None):
    seq = list(parent)
    cols = list(parent_columns) if columns is not None else None
    # Substitutions: JC, a changed site takes one of the three other bases.
    changed = 1.0 - math.exp(-4.0 * distance / 3.0)
    for _ in range(poisson(changed * 4.0 / 3.0 * len(seq), rng)):
        if seq:
            seq[rng.randrange(len(seq))] = rng.choice(BASES)
    # Insertions and deletions, about indel_ratio of the substitutions each.
    events = poisson(distance * indel_ratio * len(seq), rng)
    for _ in range(events):
        size = indel_length(rng, long_share=long_share)
        if rng.random() < 0.5 and len(seq) > size + 1:
            p = rng.randrange(len(seq) - size)
            del seq[p:p + size]
            if cols is not None:
                del cols[p:p + size]
        else:
            p = rng.randrange(len(seq) + 1)
            seq[p:p] = [rng.choice(BASES) for _ in range(size)]
            if cols is not None:
                cols[p:p] = columns.insert_after(cols[p - 1] if p > 0 else None, size)
    return seq if cols is None else (seq, cols)


def simulate(count, length, seed, depth, indel_ratio, long_share=0.0, true_rows=None):
    """The leaves' sequences; with true_rows (a list) it also receives the leaves'
    rows of the true alignment (columns of gaps only left out)."""
    rng = random.Random(seed)
    root, edges = random_tree(count, rng)
    seqs = {root: [rng.choice(BASES) for _ in range(length)]}
    columns = Columns(length) if true_rows is not None else None
    cols = {root: list(range(length))}
    for parent, child, branch in reversed(edges):
        if columns is None:
            seqs[child] = evolve(seqs[parent], branch * depth, rng, indel_ratio, long_share)
        else:
            seqs[child], cols[child] = evolve(seqs[parent], branch * depth, rng, indel_ratio, long_share,
                                              columns, cols[parent])
    if columns is not None:
        used = sorted({c for k in range(count) for c in cols[k]}, key=columns.order.index)
        place = {c: i for i, c in enumerate(used)}
        for k in range(count):
            row = ["-"] * len(used)
            for letter, c in zip(seqs[k], cols[k]):
                row[place[c]] = letter
            true_rows.append("".join(row))
    return ["".join(seqs[k]) for k in range(count)]


def write_fasta(path, records):
    with open(path, "w") as f:
        for name, text in records:
            f.write(">%s\n" % name)
            for p in range(0, len(text), 60):
                f.write(text[p:p + 60] + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--length", type=int, required=True, help="root sequence length")
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--depth", type=float, default=0.5,
                        help="substitutions per site from the root to each leaf")
    parser.add_argument("--indel-ratio", type=float, default=0.1,
                        help="indel events per substitution")
    parser.add_argument("--long-indels", type=float, default=0.1,
                        help="share of indels 10 to 60 long instead of geometric")
    parser.add_argument("--insert", type=int, default=0,
                        help="residues inserted in one run into the middle sequence")
    parser.add_argument("--out", required=True)
    parser.add_argument("--true", help="also write the true alignment here (not with --insert)")
    args = parser.parse_args()
    true_rows = [] if args.true else None
    seqs = simulate(args.count, args.length, args.seed, args.depth, args.indel_ratio, args.long_indels, true_rows)
    if args.true:
        write_fasta(args.true, [("sim%d" % (k + 1), row) for k, row in enumerate(true_rows)])
    records = [("sim%d" % (k + 1), s) for k, s in enumerate(seqs)]
    if args.insert:
        rng = random.Random(args.seed * 7919 + args.insert)
        k = args.count // 2
        s = seqs[k]
        p = len(s) // 2
        insertion = "".join(rng.choice(BASES) for _ in range(args.insert))
        records[k] = (records[k][0], s[:p] + insertion + s[p:])
        # The sequences before the insertion, for the starting alignment's aligner.
        write_fasta(args.out[:-3] + ".before.fa" if args.out.endswith(".fa") else args.out + ".before",
                    [("sim%d" % (j + 1), t) for j, t in enumerate(seqs)])
    write_fasta(args.out, records)


if __name__ == "__main__":
    main()
