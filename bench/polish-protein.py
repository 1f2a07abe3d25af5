#!/usr/bin/env python3
"""The polishing stage's protein settings on BAliBASE: polishes start alignments
of every case with bench program polish-protein (one thread per case, up to
--jobs cases at once) and scores start and result against the references.

  bench/polish-protein.py --program build/bench/bench/polish-protein \\
      --starts kalign=/tmp/pp-starts/kalign --starts fftns1=/tmp/pp-starts/fftns1 \\
      [--data /work/shared/bench-data/balibase3] [--jobs 8] [--out DIR] \\
      [--cases N] [-- polish-protein options ...]

With --whole, PROGRAM is Pelorin and each case runs the whole program instead:
`Pelorin --protein --polish --threads 1 -i in/CASE.fa -a START -o OUT`.

A start directory holds CASE.fa per case (e.g. `kalign -i in/CASE.fa -o
DIR/CASE.fa`, or `mafft --retree 1 --maxiterate 0 in/CASE.fa > DIR/CASE.fa`).
Records are matched to the reference by name, so starts may reorder them. Prints,
per start and reference set and over all cases, the mean SP and TC of the start
and of the polished result, and the polishing's summed wall time (the time the
whole collection takes on one thread per case).
"""
import argparse
import concurrent.futures
import importlib.util
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("sp_score", os.path.join(HERE, "sp-score.py"))
sp_score = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sp_score)


def by_reference_order(reference, test):
    rows = dict(test)
    return [(name, rows[name]) for name, _ in reference]


def score(reference, path):
    test = by_reference_order(reference, sp_score.read_fasta(path))
    sp_score.check_same_sequences(reference, test, path)
    return sp_score.scores(reference, test)


def run_case(program, options, start_path, out_path, whole_input):
    if whole_input:
        command = [program, "--protein", "--polish", "--threads", "1", "-i", whole_input, "-a", start_path, "-o", out_path]
    else:
        command = [program, start_path, out_path]
    begin = time.monotonic()
    result = subprocess.run(command + options, capture_output=True, text=True)
    seconds = time.monotonic() - begin
    if result.returncode != 0:
        raise RuntimeError("%s: %s" % (start_path, result.stderr.strip()))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--starts", action="append", required=True, help="NAME=DIR")
    parser.add_argument("--data", default="/work/shared/bench-data/balibase3")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--out", default="/tmp/pp-polished")
    parser.add_argument("--whole", action="store_true", help="PROGRAM is Pelorin: time the whole program")
    parser.add_argument("--cases", type=int, default=0, help="only every N-th case (a quick look)")
    parser.add_argument("options", nargs="*")
    args = parser.parse_args()

    cases = []
    with open(os.path.join(args.data, "cases.tsv")) as f:
        next(f)
        for line in f:
            fields = line.split("\t")
            cases.append((fields[0], fields[1]))
    if args.cases > 1:
        cases = cases[:: args.cases]
    references = {case: sp_score.read_fasta(os.path.join(args.data, "ref", case + ".fa")) for case, _ in cases}

    print("options: %s" % " ".join(args.options))
    print("%-8s %-5s %5s  %6s %6s  %6s %6s  %8s %8s" % ("start", "set", "cases", "SP0", "TC0", "SP", "TC", "time s", "max s"))
    for start in args.starts:
        name, directory = start.split("=", 1)
        out_dir = os.path.join(args.out, name)
        os.makedirs(out_dir, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = {
                case: pool.submit(run_case, args.program, args.options, os.path.join(directory, case + ".fa"),
                                  os.path.join(out_dir, case + ".fa"),
                                  os.path.join(args.data, "in", case + ".fa") if args.whole else None)
                for case, _ in cases
            }
            seconds = {case: future.result() for case, future in futures.items()}
        rows = {}
        for case, rv in cases:
            before = score(references[case], os.path.join(directory, case + ".fa"))
            after = score(references[case], os.path.join(out_dir, case + ".fa"))
            for group in (rv, "all"):
                rows.setdefault(group, []).append((before, after, seconds[case]))
        for group in sorted(rows):
            entries = rows[group]
            n = len(entries)
            mean = lambda values: sum(values) / n
            print("%-8s %-5s %5d  %6.3f %6.3f  %6.3f %6.3f  %8.1f %8.1f" % (
                name, group, n, mean([e[0][0] for e in entries]), mean([e[0][1] for e in entries]),
                mean([e[1][0] for e in entries]), mean([e[1][1] for e in entries]),
                sum(e[2] for e in entries), max(e[2] for e in entries)))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
