#!/usr/bin/env python3
"""Refines a Kalign alignment of every set of a reference collection with Pelorin
in its default (estimation) mode and scores start and result against the
reference alignment (SP and TC, see sp-score.py).

For each set <id>: kalign aligns in/<id>.fa (unless the start is there already),
Pelorin refines it, and the run must end with status 0 and keep every record's
letters (rows without gaps equal the input sequences upper-cased). Prints one
markdown table row per set.

  bench/refine-rfam.py --pelorin build/release/src/Pelorin \\
      --data /path/to/rfam11_large --work DIR [--threads 4] [--ids RF00001,RF00005]
"""
import argparse
import importlib.util
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_scorer = importlib.util.spec_from_file_location("sp_score", os.path.join(HERE, "sp-score.py"))
sp_score = importlib.util.module_from_spec(_scorer)
_scorer.loader.exec_module(sp_score)


def kalign(sequences, start):
    if os.path.exists(start):
        return
    done = subprocess.run(["kalign", "-i", sequences, "-o", start], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode != 0:
        sys.exit("kalign failed on %s: %s" % (sequences, done.stderr.strip()[-400:]))


def refine(pelorin, sequences, start, result, threads):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    began = time.perf_counter()
    done = subprocess.run([pelorin, "-i", sequences, "-a", start, "-o", result], env=env, stdout=subprocess.PIPE,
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
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    ids = args.ids.split(",") if args.ids else sorted(f[:-3] for f in os.listdir(os.path.join(args.data, "in"))
                                                       if f.endswith(".fa"))
    print("| set | sequences | letters | exit | letters kept | wall s | SP start | SP result | TC start | TC result |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    failures = 0
    for id_ in ids:
        sequences = os.path.join(args.data, "in", id_ + ".fa")
        reference = sp_score.read_fasta(os.path.join(args.data, "ref", id_ + ".fa"))
        start = os.path.join(args.work, id_ + ".kalign.fa")
        result = os.path.join(args.work, id_ + ".pelorine.fa")
        kalign(sequences, start)
        status, wall, errors = refine(args.pelorin, sequences, start, result, args.threads)
        with open(os.path.join(args.work, id_ + ".stderr"), "w") as f:
            f.write(errors)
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
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
