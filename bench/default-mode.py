#!/usr/bin/env python3
"""The estimation (default) mode beside the explicit mode on the same files.

For every set and program, in turn so that the programs meet the same load:
  default -t 1 -v      when its first step line came (the starting alignment
                       measured, the sequences read, the initial profile built)
                       and its wall time;
  explicit -v          the same for the explicit mode, with the very parameters
                       the estimation gives (estimated-options), so that both
                       runs align alike and write the same file;
  default              wall time of the whole default run (up to five runs, the
                       second skipped when it would repeat the first);
  default -v           the same with -v (-a other than -o).
The measure's time is the first step's arrival in the default run less that in
the explicit one; its share is taken of the default run's wall time. The ratios
are of wall time, and in brackets of processor time (user + system), which a busy
machine disturbs less. Medians over the repeats; every row also goes, with --json,
as one JSON line to a file.

  cmake --preset bench && cmake --build --preset bench
  bench/default-mode.py --pelorin build/bench/src/Pelorin \\
      --estimated-options build/bench/bench/estimated-options --sets /tmp/sets --names 3000x73,1000x1000
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runlib  # noqa: E402


def first_step(result):
    return result.step_ends[1][1] if 1 in result.step_ends else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pelorin", action="append", required=True, help="PATH or LABEL=PATH, several allowed")
    parser.add_argument("--estimated-options", required=True, help="the bench build's estimated-options")
    parser.add_argument("--sets", required=True, help="folder of NAME.fa and NAME.start.fa")
    parser.add_argument("--names", required=True, help="comma-separated set names")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", type=int, default=None, help="OMP_NUM_THREADS (default: the runtime's)")
    parser.add_argument("--json", help="append one JSON line per run to this file")
    args = parser.parse_args()
    programs = [p.split("=", 1) if "=" in p else [p, p] for p in args.pelorin]

    print("| set | program | measure s | share of default | default -t 1 / explicit | -v / without | default s"
          " | load |")
    print("|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name in args.names.split(","):
            sequences = os.path.join(args.sets, name + ".fa")
            start = os.path.join(args.sets, name + ".start.fa")
            explicit = subprocess.run([args.estimated_options, start], check=True, capture_output=True,
                                      text=True).stdout.split()
            rows = {label: [] for label, _ in programs}
            for _ in range(args.repeat):
                for label, program in programs:
                    out = {kind: os.path.join(work, kind + ".fa") for kind in ("d1", "e", "d", "dv")}
                    base = [program, "-i", sequences, "-a", start, "-o"]
                    d1 = runlib.run(base + [out["d1"], "-t", "1", "-v"], threads=args.threads)
                    e = runlib.run(base + [out["e"], "-v"] + explicit, threads=args.threads)
                    d = runlib.run(base + [out["d"]], threads=args.threads)
                    dv = runlib.run(base + [out["dv"], "-v"], threads=args.threads)
                    texts = {kind: open(path, "rb").read() for kind, path in out.items()}
                    if len(set(texts.values())) != 1 or any(r.status != 0 for r in (d1, e, d, dv)):
                        sys.exit("%s on %s: the four runs did not end alike with the same file" % (label, name))
                    row = {"set": name, "program": label, "default_t1_first_step_s": first_step(d1),
                           "explicit_first_step_s": first_step(e), "default_t1_wall_s": d1.wall,
                           "explicit_wall_s": e.wall, "default_wall_s": d.wall, "default_v_wall_s": dv.wall,
                           "default_t1_cpu_s": d1.cpu, "explicit_cpu_s": e.cpu, "default_cpu_s": d.cpu,
                           "default_v_cpu_s": dv.cpu, "load": d1.load_before}
                    rows[label].append(row)
                    if args.json:
                        with open(args.json, "a") as f:
                            f.write(json.dumps(row) + "\n")
            for label, _ in programs:
                med = {key: statistics.median(r[key] for r in rows[label]) for key in rows[label][0]
                       if key not in ("set", "program")}
                measure = med["default_t1_first_step_s"] - med["explicit_first_step_s"]
                # Wall-time ratios, and in brackets those of processor time, which
                # a busy machine disturbs less.
                print("| %s | %s | %.3f | %.1f %% | %.2f (%.2f) | %.2f (%.2f) | %.2f | %.0f |" % (
                    name, label, measure, 100 * measure / med["default_wall_s"],
                    med["default_t1_wall_s"] / med["explicit_wall_s"], med["default_t1_cpu_s"] / med["explicit_cpu_s"],
                    med["default_v_wall_s"] / med["default_wall_s"], med["default_v_cpu_s"] / med["default_cpu_s"],
                    med["default_wall_s"], med["load"]))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
