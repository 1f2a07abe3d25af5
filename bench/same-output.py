#!/usr/bin/env python3
"""Checks that Pelorin's results do not depend on the number of threads or on
the engine: for every set, the output file and the standard output of quiet runs
must be byte-identical across the thread counts and against the reference build
(-DPELORINE_REFERENCE_ENGINE=ON); verbose runs must print the same steps, the
same fine-tuning lines and the same other lines (an alignment pass that stops
early may print other percentages, and the processor time differs).

  bench/same-output.py --pelorin build/release/src/Pelorin \\
      --reference build/reference/src/Pelorin --sets build/bench-sets \\
      --names 200x1500,8x3000,ins5x300 --threads 1,2,4,8,15
Exits 1 when anything differs.
"""
import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runlib  # noqa: E402


def skeleton(stdout):
    """What a verbose run's standard output must keep whatever the timing: the
    steps in order, each with its caption; every fine-tuning line; and every other
    line except the processor time."""
    steps, tuning, other = [], [], []
    for piece in re.split(rb"[\r\n]", stdout):
        found = runlib.STEP.match(piece)
        if found:
            key = (int(found.group(1)), found.group(2).strip())
            if not steps or steps[-1] != key:
                steps.append(key)
            if key[1].startswith(b"Fine-tuning"):
                tuning.append(piece)
        elif piece.strip() and b"xecution" not in piece:
            other.append(piece)
    return steps, tuning, other


def named(text, out):
    """The run's text with its output file's name (which differs per run) replaced."""
    return text.replace(out.encode(), b"OUT")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pelorin", required=True)
    parser.add_argument("--reference", help="a Pelorin built with the reference engine")
    parser.add_argument("--reference-threads", default="1,15")
    parser.add_argument("--sets", default="build/bench-sets")
    parser.add_argument("--names", default="200x1500,8x3000,ins5x300")
    parser.add_argument("--threads", default="1,2,4,8,15")
    parser.add_argument("--verbose-too", action="store_true", help="also compare verbose runs' steps")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="pelorine-same-")
    failures = 0
    for name in args.names.split(","):
        programs = [("fast", args.pelorin, args.threads)]
        if args.reference:
            programs.append(("reference", args.reference, args.reference_threads))
        first = None
        for label, program, thread_list in programs:
            for threads in [int(t) for t in thread_list.split(",")]:
                out = os.path.join(work, "%s-%s-%d.fa" % (name, label, threads))
                result = runlib.run(runlib.pelorin_command(program, args.sets, name, out), threads=threads)
                with open(out, "rb") as f:
                    seen = (result.status, named(result.stdout, out), named(result.stderr, out), f.read())
                if args.verbose_too:
                    vout = out + ".v"
                    verbose = runlib.run(runlib.pelorin_command(program, args.sets, name, vout, verbose=True),
                                         threads=threads)
                    with open(vout, "rb") as f:
                        seen += (skeleton(named(verbose.stdout, vout)), f.read())
                same = first is None or seen == first
                if first is None:
                    first = seen
                failures += not same
                print("%-10s %-10s %3d threads: %s (%.1f s, exit %d)" % (
                    name, label, threads, "same" if same else "DIFFERS", result.wall, result.status), flush=True)
    if failures:
        sys.exit("%d runs differ" % failures)
    print("all identical")


if __name__ == "__main__":
    main()
