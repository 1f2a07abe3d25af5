#!/usr/bin/env python3
"""Whole-run benchmarks of Pelorin on seeded nucleotide data sets.

Generates related sequences and a rough starting alignment for each data set,
runs Pelorin in explicit mode at 1 thread and at all threads, and reports wall
time, processor time and peak memory. With --reference, also runs a second
Pelorin (for example one built with -DPELORINE_REFERENCE_ENGINE=ON) and checks
that every output file is byte-identical to the first program's.

  bench/run-benchmarks.py --pelorin build-fast-rel/src/Pelorin \\
      [--reference build-fast-ref/src/Pelorin] [--sets 20x500,200x1500] [--work DIR]
"""
import argparse
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

DATA_SETS = ["20x500", "200x1500", "1000x1500", "50x10000", "8x30000"]
PARAMETERS = ["-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"]


def generate(count, length, seed, directory):
    """Sequences evolved from one ancestor (substitutions, deletions, insertions)
    and their true alignment with some gaps moved by one place: a rough start."""
    rng = random.Random(seed)
    ancestor = [rng.choice("ACGT") for _ in range(length)]
    rows = [[] for _ in range(count)]
    for p in range(length):
        if rng.random() < 0.01:  # an insertion column shown by a few sequences
            for row in rows:
                row.append(rng.choice("ACGT") if rng.random() < 0.2 else "-")
        for row in rows:
            roll = rng.random()
            if roll < 0.01:
                row.append("-")
            elif roll < 0.06:
                row.append(rng.choice("ACGT"))
            else:
                row.append(ancestor[p])
    for row in rows:
        for _ in range(max(1, length // 200)):
            p = rng.randrange(1, len(row))
            if (row[p] == "-") != (row[p - 1] == "-"):
                row[p], row[p - 1] = row[p - 1], row[p]
    width = len(rows[0])
    keep = [c for c in range(width) if any(row[c] != "-" for row in rows)]
    seqs = os.path.join(directory, "sequences.fa")
    aln = os.path.join(directory, "alignment.fa")
    with open(seqs, "w") as s, open(aln, "w") as a:
        for k, row in enumerate(rows):
            text = "".join(row[c] for c in keep)
            s.write(">seq%d\n%s\n" % (k + 1, text.replace("-", "")))
            a.write(">seq%d\n%s\n" % (k + 1, text))
    return seqs, aln


def run(program, seqs, aln, out, threads):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    command = [program, "-i", seqs, "-a", aln, "-o", out] + PARAMETERS
    timer = shutil.which("time") and os.path.exists("/usr/bin/time")
    if timer:
        command = ["/usr/bin/time", "-v"] + command
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    peak_kb = after.ru_maxrss
    if timer:
        found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
        if found:
            peak_kb = int(found.group(1))
    if done.returncode != 0:
        sys.exit("Pelorin failed (%d): %s" % (done.returncode, done.stderr.strip()[-400:]))
    return wall, cpu, peak_kb


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pelorin", required=True)
    parser.add_argument("--reference", help="a second Pelorin whose output must be identical")
    parser.add_argument("--sets", default=",".join(DATA_SETS))
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--work", help="keep the data and outputs here")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="pelorine-bench-")
    os.makedirs(work, exist_ok=True)
    print("%-10s %-10s %7s %10s %10s %10s" % ("data set", "program", "threads", "wall s", "cpu s", "peak MB"))
    for name in args.sets.split(","):
        count, length = (int(x) for x in name.split("x"))
        directory = os.path.join(work, name)
        os.makedirs(directory, exist_ok=True)
        seqs, aln = generate(count, length, seed=count * 100003 + length, directory=directory)
        programs = [("fast", args.pelorin)] + ([("reference", args.reference)] if args.reference else [])
        outputs = []
        for label, program in programs:
            for threads in sorted({1, args.threads}):
                if label == "reference" and threads != 1 and count * length > 300000:
                    continue  # the reference fill at scale takes too long to be worth repeating
                out = os.path.join(directory, "%s-%d.fa" % (label, threads))
                wall, cpu, peak = run(program, seqs, aln, out, threads)
                print("%-10s %-10s %7d %10.2f %10.2f %10.1f" % (name, label, threads, wall, cpu, peak / 1024.0),
                      flush=True)
                with open(out, "rb") as f:
                    outputs.append((label, threads, f.read()))
        first = outputs[0][2]
        for label, threads, text in outputs[1:]:
            print("%-10s %s with %d threads: %s" % (name, label, threads,
                                                   "identical output" if text == first else "OUTPUT DIFFERS"))


if __name__ == "__main__":
    main()
