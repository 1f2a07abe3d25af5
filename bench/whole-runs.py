#!/usr/bin/env python3
"""Whole runs of Pelorin (explicit mode) at several thread counts, with MAFFT's
iterative refinement (FFT-NS-i) or Kalign (aligning from scratch) on the same
sequences side by side; --polish adds Pelorin's polishing stage.

For every set and thread count it records wall time, processor time (user +
system), peak resident memory and the one-minute load average before the run;
with --passes the runs are verbose and the wall time of every alignment and
fine-tuning pass is taken from when its progress lines arrive. Every row goes to
the table on standard output and, with --json, as one JSON line to a file.

  bench/make-sets.sh build/bench-sets
  bench/whole-runs.py --pelorin build/release/src/Pelorin --sets build/bench-sets \\
      --names 200x1500 --threads 1,2,4,8,15 --mafft 200x1500 --repeat 2
  bench/whole-runs.py --pelorin before=old/Pelorin --pelorin after=build/release/src/Pelorin ...

Each JSON line holds the first 16 hex digits of the output's SHA-256, so that
outputs can be compared across thread counts and programs afterwards.
"""
import argparse
import hashlib
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runlib  # noqa: E402


def kalign_run(data_dir, name, threads, out):
    command = ["kalign", "-n", str(threads), "-i", os.path.join(data_dir, name + ".fa"), "-o", out]
    return runlib.run(command)


def mafft_run(data_dir, name, threads, out):
    command = ["mafft", "--retree", "2", "--maxiterate", "1000", "--thread", str(threads), "--quiet",
               os.path.join(data_dir, name + ".fa")]
    result = runlib.run(command, stdout_path=out)
    return result


def summarise_passes(result):
    """Alignment and fine-tuning seconds, and the fine-tuning passes from the
    third on (step 7, 9, ...)."""
    align = tune = late = 0.0
    tunes = 0
    for step, caption, seconds in runlib.pass_times(result):
        if caption.startswith("Fine-tuning"):
            tunes += 1
            tune += seconds
            if tunes >= 3:
                late += seconds
        elif caption.startswith("Aligning"):
            align += seconds
    return {"align_s": round(align, 3), "tune_s": round(tune, 3), "tune_from_third_s": round(late, 3),
            "tune_passes": tunes, "steps": max(result.step_ends) if result.step_ends else 0}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pelorin", action="append", required=True,
                        help="PATH or LABEL=PATH; given several times, the programs run in turn for every"
                        " set and thread count, so that they meet the same load")
    parser.add_argument("--label", default="pelorin")
    parser.add_argument("--sets", default="build/bench-sets")
    parser.add_argument("--names", default="200x1500,1000x1500,8x30000,ins5x500")
    parser.add_argument("--threads", default="1,2,4,8,15")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--mafft", default="", help="sets (comma-separated) on which mafft --retree 2"
                        " --maxiterate 1000 runs beside each Pelorin run")
    parser.add_argument("--kalign", default="", help="sets (comma-separated) on which kalign (from scratch)"
                        " runs beside each Pelorin run")
    parser.add_argument("--polish", action="store_true", help="Pelorin runs with --polish")
    parser.add_argument("--passes", action="store_true", help="verbose runs, timing each pass")
    parser.add_argument("--mode", choices=["explicit", "default"], default="explicit",
                        help="default: the estimation mode, -a other than -o")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for Pelorin's environment")
    parser.add_argument("--json", help="append one JSON line per run to this file")
    args = parser.parse_args()
    env_extra = dict(item.split("=", 1) for item in args.env)
    work = tempfile.mkdtemp(prefix="pelorine-whole-")
    header = "%-10s %-10s %3s %4s %8s %8s %8s %6s" % ("set", "program", "thr", "rep", "wall s", "cpu s",
                                                     "peak MB", "load")
    if args.passes:
        header += " %8s %8s %8s %5s" % ("align s", "tune s", "tune3+ s", "steps")
    print(header, flush=True)
    for name in args.names.split(","):
        for rep in range(args.repeat):
            for threads in [int(t) for t in args.threads.split(",")]:
                runs = [tuple(p.split("=", 1)) if "=" in p else (args.label, p) for p in args.pelorin]
                if name in args.mafft.split(","):
                    runs.append(("mafft-i", None))
                if name in args.kalign.split(","):
                    runs.append(("kalign", None))
                for label, program in runs:
                    out = os.path.join(work, "%s-%s-%d.fa" % (name, label, threads))
                    if label == "mafft-i":
                        result = mafft_run(args.sets, name, threads, out)
                    elif label == "kalign":
                        result = kalign_run(args.sets, name, threads, out)
                    else:
                        command = runlib.pelorin_command(program, args.sets, name, out,
                                                         verbose=args.passes, mode=args.mode)
                        if args.polish:
                            command.append("--polish")
                        result = runlib.run(command, threads=threads, env_extra=env_extra)
                    if result.status != 0:
                        sys.exit("%s failed on %s (%d): %s" % (label, name, result.status,
                                                               result.stderr.decode()[-400:]))
                    with open(out, "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()[:16]
                    row = {"set": name, "program": label, "threads": threads, "rep": rep, "output": digest,
                           "wall_s": round(result.wall, 3), "cpu_s": round(result.cpu, 3),
                           "peak_mb": round(result.peak_mb, 1), "load1": round(result.load_before, 2),
                           "env": env_extra, "mode": args.mode, "polish": args.polish}
                    line = "%-10s %-10s %3d %4d %8.2f %8.2f %8.1f %6.2f" % (
                        name, label, threads, rep, result.wall, result.cpu, result.peak_mb, result.load_before)
                    if args.passes and label not in ("mafft-i", "kalign"):
                        row.update(summarise_passes(result))
                        line += " %8.2f %8.2f %8.2f %5d" % (row["align_s"], row["tune_s"], row["tune_from_third_s"],
                                                            row["steps"])
                    print(line, flush=True)
                    if args.json:
                        with open(args.json, "a") as f:
                            f.write(json.dumps(row) + "\n")


if __name__ == "__main__":
    main()
