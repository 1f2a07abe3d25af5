#!/usr/bin/env python3
"""Refines a starting alignment of every set of a reference collection with Pelorin
in its default (estimation) mode and scores start and result against the
reference alignment (SP and TC, see sp-score.py).

For each set <id>: the start is made from in/<id>.fa (unless it is there already)
by the chosen source, Pelorin refines it, and the run must end with status 0 and
keep every record's letters (rows without gaps equal the input sequences
upper-cased). Prints one markdown table row per set, then the means and how many
sets the refinement improved or worsened.

Start sources (--start):
  kalign     kalign, default options (the default)
  fftns1     mafft --retree 1 --maxiterate 0 (FFT-NS-1, the fastest)
  fftnsi2    mafft --maxiterate 2 (FFT-NS-i, two refinement rounds)
  super5     muscle -super5 (MUSCLE 5's Super5 algorithm)
  auto       mafft --auto (L-INS-i on small sets, FFT-NS-2 on large ones)
  reference  the reference alignment itself (does refining harm a good start?)

With --polish the refinement runs with Pelorin's --polish (results are kept apart
from those without it) and the table also gives the time of the run.

  bench/refine-rfam.py --pelorin build/release/src/Pelorin \\
      --data /path/to/rfam11_large --work DIR [--start fftns1] [--threads 4] [--ids RF00001,RF00005] [--polish]
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_scorer = importlib.util.spec_from_file_location("sp_score", os.path.join(HERE, "sp-score.py"))
sp_score = importlib.util.module_from_spec(_scorer)
_scorer.loader.exec_module(sp_score)


MAFFT_OPTIONS = {
    "fftns1": ["--retree", "1", "--maxiterate", "0"],
    "fftnsi2": ["--maxiterate", "2"],
    "auto": ["--auto"],
}
SOURCES = ["kalign"] + list(MAFFT_OPTIONS) + ["super5", "reference"]


def make_start(source, sequences, reference, start):
    if os.path.exists(start):
        return
    if source == "reference":
        shutil.copyfile(reference, start)
        return
    if source == "kalign":
        done = subprocess.run(["kalign", "-i", sequences, "-o", start], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    elif source == "super5":
        # One thread and the written file renamed into place, as for mafft below.
        done = subprocess.run(["muscle", "-super5", sequences, "-output", start + ".part", "-threads", "1"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode == 0:
            # Muscle writes the records in its own order; Pelorin and the scorer pair
            # them with the input's by position.
            order = {name: k for k, (name, _) in enumerate(sp_score.read_fasta(sequences))}
            records = sorted(sp_score.read_fasta(start + ".part"), key=lambda record: order[record[0]])
            with open(start + ".part", "w") as f:
                f.write("".join(">%s\n%s\n" % record for record in records))
            os.replace(start + ".part", start)
    else:
        # One mafft thread: its multithreaded runs need not give the same alignment twice.
        done = subprocess.run(["mafft", "--quiet", "--thread", "1"] + MAFFT_OPTIONS[source] + [sequences],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode == 0:
            # Written whole or not at all, so a stopped run leaves no half start to be reused.
            with open(start + ".part", "w") as f:
                f.write(done.stdout)
            os.replace(start + ".part", start)
    if done.returncode != 0:
        sys.exit("%s failed on %s: %s" % (source, sequences, done.stderr.strip()[-400:]))


def refine(pelorin, sequences, start, result, threads, polish):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    began = time.perf_counter()
    done = subprocess.run([pelorin, "-i", sequences, "-a", start, "-o", result] + (["--polish"] if polish else []),
                          env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    return done.returncode, time.perf_counter() - began, done.stderr.strip()


def keeps_letters(sequences, result):
    given = sp_score.read_fasta(sequences)
    made = sp_score.read_fasta(result)
    return len(given) == len(made) and all(
        g_name == m_name and g_row.upper() == m_row.replace("-", "") for (g_name, g_row), (m_name, m_row) in
        zip(given, made))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pelorin", required=True)
    parser.add_argument("--data", required=True, help="a set directory with in/, ref/ and cases.tsv")
    parser.add_argument("--work", required=True, help="starts and results are kept here")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--ids", help="comma-separated ids; default: every file of in/")
    parser.add_argument("--first", type=int, help="only the first N ids (in sorted order)")
    parser.add_argument("--start", choices=SOURCES, default="kalign", help="where the starting alignment comes from")
    parser.add_argument("--polish", action="store_true", help="refine with Pelorin's --polish")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    ids = args.ids.split(",") if args.ids else sorted(f[:-3] for f in os.listdir(os.path.join(args.data, "in"))
                                                       if f.endswith(".fa"))
    if args.first:
        ids = ids[:args.first]
    print("| set | sequences | letters | exit | letters kept | wall s | SP start | SP result | TC start | TC result |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    failures = 0
    rows = []
    total_wall = 0.0
    for id_ in ids:
        sequences = os.path.join(args.data, "in", id_ + ".fa")
        reference_path = os.path.join(args.data, "ref", id_ + ".fa")
        reference = sp_score.read_fasta(reference_path)
        start = os.path.join(args.work, "%s.%s.fa" % (id_, args.start))
        # The Kalign result keeps its old name, so earlier work directories stay usable.
        result = os.path.join(args.work, id_ + (".pelorine.fa" if args.start == "kalign" else
                                                ".%s.pelorine.fa" % args.start))
        if args.polish:
            result = result[:-len(".pelorine.fa")] + ".polished.pelorine.fa"
        make_start(args.start, sequences, reference_path, start)
        status, wall, errors = refine(args.pelorin, sequences, start, result, args.threads, args.polish)
        with open(result[:-len(".pelorine.fa")] + ".stderr", "w") as f:
            f.write(errors)
        total_wall += wall
        letters = "".join(sorted(set("".join(row for _, row in reference)) - {"-"}))
        kept = status == 0 and keeps_letters(sequences, result)
        start_scores = sp_score.scores(reference, sp_score.read_fasta(start))
        if kept:
            result_scores = sp_score.scores(reference, sp_score.read_fasta(result))
        else:
            failures += 1
            result_scores = (float("nan"), float("nan"))
        print("| %s | %d | %s | %d | %s | %.1f | %.4f | %.4f | %.4f | %.4f |" %
              (id_, len(reference), letters, status, "yes" if kept else "NO", wall, start_scores[0], result_scores[0],
               start_scores[1], result_scores[1]), flush=True)
        if kept:
            rows.append(start_scores + result_scores)
    if rows:
        print()
        print("total wall time of the runs: %.1f s" % total_wall)
        n = len(rows)
        mean = [sum(r[k] for r in rows) / n for k in range(4)]
        print()
        print("start %s, %d sets scored: mean SP %.4f -> %.4f, mean TC %.4f -> %.4f" %
              (args.start, n, mean[0], mean[2], mean[1], mean[3]))
        print("SP improved on %d, worsened on %d, unchanged on %d; TC improved on %d, worsened on %d" %
              (sum(r[2] > r[0] for r in rows), sum(r[2] < r[0] for r in rows), sum(r[2] == r[0] for r in rows),
               sum(r[3] > r[1] for r in rows), sum(r[3] < r[1] for r in rows)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
