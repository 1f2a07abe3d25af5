#!/usr/bin/env python3
"""Protein alignment quality and time on BAliBASE 3.0 (../shared/bench-data/balibase3
beside the repository, or --data): every method on every case, scored with SP and TC
over all reference columns (see sp-score.py), means per reference set (RV11, RV12,
RV20) and over all cases.

Methods (--methods, comma-separated; "starts", "peers", "pelorin" and
"pelorin-polish" stand for their groups; default: starts and peers, and both Pelorin
groups when --pelorin is given):
  starts          kalign, fftns1 (MAFFT FFT-NS-1), clustalo, super5 (MUSCLE Super5)
  peers           linsi (MAFFT L-INS-i), muscle (MUSCLE -align), probcons
  pelorin/S       Pelorin --protein -i IN -a S -o OUT --threads 1, from start S
  pelorin-polish/S  the same with --polish
"pelorin" and "pelorin-polish" expand to one method per start of --starts (default:
every start). Every child runs on one thread.

Each output is checked before it is kept: the same record names as the input, each
once, and each row without gaps (upper-cased) the input's sequence; a result that
lost or changed letters is refused and counted as failed. Kept outputs are written
in the input's record order, so a Pelorin run from them pairs records by position.

Time: a method's processor time is the sum over cases of the user + system time of
its child and the child's own children (os.wait4), so cases may run side by side
(--jobs, at most 6 by default) while the figure stays that of one thread per case;
the wall time of each case is recorded too and summed likewise.

Everything is cached under --work (default /tmp/bb-work): WORK/METHOD/CASE.fa the
alignment, WORK/METHOD/CASE.json the case's result. A rerun skips what is done (a
Pelorin result also needs the same binary, by its digest); --redo reruns the named
methods, --retry-failed reruns the cases that failed. Pelorin methods reuse the
cached starts and make the missing ones first.

Writes a markdown table (standard output, and --table FILE) and one JSON line per
case and method (--json FILE, default WORK/results.jsonl).

  bench/balibase.py [--data DIR] [--work DIR] [--jobs 6] [--methods starts,peers]
  bench/balibase.py --pelorin build/release/src/Pelorin --methods pelorin,pelorin-polish
"""
import argparse
import concurrent.futures
import hashlib
import importlib.util
import json
import math
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_scorer = importlib.util.spec_from_file_location("sp_score", os.path.join(HERE, "sp-score.py"))
sp_score = importlib.util.module_from_spec(_scorer)
_scorer.loader.exec_module(sp_score)

SETS = ["RV11", "RV12", "RV20"]

# IN and OUT stand for the input and output paths; a command without OUT writes the
# alignment on standard output.
PEER_COMMANDS = {
    "kalign": ["kalign", "-n", "1", "-i", "IN", "-o", "OUT"],
    "fftns1": ["mafft", "--quiet", "--thread", "1", "--retree", "1", "--maxiterate", "0", "IN"],
    "clustalo": ["clustalo", "--threads", "1", "-i", "IN"],
    "super5": ["muscle", "-super5", "IN", "-output", "OUT", "-threads", "1"],
    "linsi": ["mafft", "--quiet", "--thread", "1", "--localpair", "--maxiterate", "1000", "IN"],
    "muscle": ["muscle", "-align", "IN", "-output", "OUT", "-threads", "1"],
    "probcons": ["probcons", "IN"],
}
STARTS = ["kalign", "fftns1", "clustalo", "super5"]
PEERS = ["linsi", "muscle", "probcons"]
LABELS = {
    "kalign": "Kalign",
    "fftns1": "MAFFT FFT-NS-1",
    "clustalo": "Clustal Omega",
    "super5": "MUSCLE Super5",
    "linsi": "MAFFT L-INS-i",
    "muscle": "MUSCLE -align",
    "probcons": "ProbCons",
}
PELORIN_KINDS = ["pelorin", "pelorin-polish"]


def label(method):
    kind, _, start = method.partition("/")
    if start:
        return "Pelorin%s from %s" % (" --polish" if kind == "pelorin-polish" else "", LABELS[start])
    return LABELS[method]


def expand_methods(text, starts, have_pelorin):
    if text is None:
        text = "starts,peers" + (",pelorin,pelorin-polish" if have_pelorin else "")
    methods = []
    for word in text.split(","):
        word = word.strip()
        if word == "starts":
            chosen = STARTS
        elif word == "peers":
            chosen = PEERS
        elif word in PELORIN_KINDS:
            chosen = ["%s/%s" % (word, start) for start in starts]
        elif word in PEER_COMMANDS or (word.partition("/")[0] in PELORIN_KINDS and word.partition("/")[2] in STARTS):
            chosen = [word]
        else:
            raise ValueError("unknown method %r" % word)
        methods += [m for m in chosen if m not in methods]
    return methods


def read_cases(data):
    cases = []
    with open(os.path.join(data, "cases.tsv")) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            if line.strip():
                row = dict(zip(header, line.rstrip("\n").split("\t")))
                cases.append(row)
    return cases


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()[:16]


def checked_in_input_order(given, made, what):
    """made's records in given's order; ValueError if a record is missing, repeated,
    unknown or has other letters, or the rows differ in length."""
    by_name = {}
    for name, row in made:
        if name in by_name:
            raise ValueError("%s holds record %s twice" % (what, name))
        by_name[name] = row
    ordered = []
    for name, sequence in given:
        row = by_name.pop(name, None)
        if row is None:
            raise ValueError("%s lacks record %s" % (what, name))
        if row.replace("-", "").upper() != sequence.replace("-", "").upper():
            raise ValueError("%s record %s has other letters than the input" % (what, name))
        ordered.append((name, row))
    if by_name:
        raise ValueError("%s holds records not in the input: %s" % (what, " ".join(sorted(by_name))))
    if len({len(row) for _, row in ordered}) > 1:
        raise ValueError("%s has rows of different lengths" % what)
    return ordered


def run_child(command, stdout_path):
    """Runs command on one thread; returns (status, cpu s, wall s, stderr tail)."""
    env = dict(os.environ, OMP_NUM_THREADS="1")
    with open(stdout_path, "wb") as out, tempfile.TemporaryFile() as err:
        began = time.perf_counter()
        proc = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - began
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        errors = err.read().decode(errors="replace").strip()
    return proc.returncode, usage.ru_utime + usage.ru_stime, wall, errors[-400:]


class Runner:
    def __init__(self, args, cases):
        self.data = args.data
        self.work = args.work
        self.pelorin = args.pelorin
        self.pelorin_digest = file_digest(args.pelorin) if args.pelorin else None
        self.redo = set(args.redo)
        self.retry_failed = args.retry_failed
        self.rv = {case["id"]: case["rv"] for case in cases}

    def paths(self, method, case):
        folder = os.path.join(self.work, method.replace("/", "-from-"))
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, case + ".fa"), os.path.join(folder, case + ".json")

    def command(self, method, case, output):
        sequences = os.path.join(self.data, "in", case + ".fa")
        kind, _, start = method.partition("/")
        if start:
            start_path, _ = self.paths(start, case)
            command = [self.pelorin, "--protein", "-i", sequences, "-a", start_path, "-o", output, "--threads", "1"]
            return command + (["--polish"] if kind == "pelorin-polish" else [])
        return [sequences if word == "IN" else output if word == "OUT" else word for word in PEER_COMMANDS[method]]

    def cached(self, method, case):
        alignment, record_path = self.paths(method, case)
        if method in self.redo or method.partition("/")[0] in self.redo or not os.path.exists(record_path):
            return None
        with open(record_path) as f:
            record = json.load(f)
        if self.retry_failed and record["status"] != "ok":
            return None
        if "/" in method:
            # A Pelorin result stands for one binary and one start.
            start_path, _ = self.paths(method.partition("/")[2], case)
            if record.get("pelorin") != self.pelorin_digest or not os.path.exists(start_path) or \
                    record.get("start") != file_digest(start_path):
                return None
        if record["status"] == "ok" and not os.path.exists(alignment):
            return None
        return record

    def run(self, method, case):
        """The case's record, from the cache or from a new run."""
        record = self.cached(method, case)
        if record is not None:
            return record
        alignment, record_path = self.paths(method, case)
        part = alignment + ".part"
        command = self.command(method, case, part)
        writes_file = part in command
        capture = alignment + ".stdout" if writes_file else part
        # A run stopped before left its part behind; a program that writes nothing must not pass with it.
        if os.path.exists(part):
            os.remove(part)
        load = os.getloadavg()[0]
        status, cpu, wall, errors = run_child(command, capture)
        record = {"case": case, "set": self.rv[case], "method": method, "status": "ok", "exit": status,
                  "cpu": round(cpu, 3), "wall": round(wall, 3), "load": round(load, 1)}
        if "/" in method:
            record["pelorin"] = self.pelorin_digest
            record["start"] = file_digest(self.paths(method.partition("/")[2], case)[0])
        given = sp_score.read_fasta(os.path.join(self.data, "in", case + ".fa"))
        try:
            if status != 0:
                raise ValueError("exit status %d: %s" % (status, errors.splitlines()[-1] if errors else ""))
            made = sp_score.read_fasta(part) if os.path.exists(part) else []
            ordered = checked_in_input_order(given, made, "%s's output" % method)
            with open(part, "w") as f:
                f.write("".join(">%s\n%s\n" % r for r in ordered))
            os.replace(part, alignment)
            reference = sp_score.read_fasta(os.path.join(self.data, "ref", case + ".fa"))
            sp, tc = sp_score.scores(reference, checked_in_input_order(reference, ordered, method))
            record["sp"], record["tc"] = round(sp, 6), round(tc, 6)
        except ValueError as error:
            record["status"] = "failed"
            record["error"] = str(error)
            for path in (part, alignment):
                if os.path.exists(path):
                    os.remove(path)
        for path in (capture, alignment + ".stdout"):
            if path != part and os.path.exists(path):
                os.remove(path)
        with open(record_path + ".part", "w") as f:
            json.dump(record, f)
        os.replace(record_path + ".part", record_path)
        return record


def run_all(runner, tasks, jobs, progress):
    records = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(runner.run, method, case): (method, case) for method, case in tasks}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            method, case = futures[future]
            record = future.result()
            records[(method, case)] = record
            if progress:
                print("[%d/%d] %s %s %s%s" % (done, len(futures), method, case, record["status"],
                                             "" if record["status"] == "ok" else ": " + record["error"]),
                      file=sys.stderr, flush=True)
    return records


def mean(values):
    return sum(values) / len(values) if values else math.nan


def table(methods, cases, records):
    lines = ["| method | cases | SP RV11 | SP RV12 | SP RV20 | SP all | TC RV11 | TC RV12 | TC RV20 | TC all "
             "| cpu s | wall s |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for method in methods:
        rows = [records[(method, case["id"])] for case in cases]
        good = [r for r in rows if r["status"] == "ok"]
        cells = [label(method), "%d" % len(good) + ("" if len(good) == len(rows) else " of %d" % len(rows))]
        for score in ("sp", "tc"):
            for rv in SETS + [None]:
                values = [r[score] for r in good if rv is None or r["set"] == rv]
                cells.append("%.4f" % mean(values) if values else "")
        cells.append("%.1f" % sum(r["cpu"] for r in rows))
        cells.append("%.1f" % sum(r["wall"] for r in rows))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=os.path.join(HERE, "..", "..", "shared", "bench-data", "balibase3"),
                        help="a folder with in/, ref/ and cases.tsv (default: ../shared/bench-data/balibase3 "
                             "beside the repository)")
    parser.add_argument("--work", default="/tmp/bb-work", help="outputs and per-case results are cached here")
    parser.add_argument("--pelorin", help="the Pelorin binary, for the pelorin methods")
    parser.add_argument("--methods", help="comma-separated methods or groups (see above)")
    parser.add_argument("--starts", default=",".join(STARTS), help="the starts the Pelorin groups expand to")
    parser.add_argument("--cases", help="comma-separated case ids; default: every case of cases.tsv")
    parser.add_argument("--jobs", type=int, default=6, help="cases run side by side (default 6)")
    parser.add_argument("--redo", default="", help="comma-separated methods (or kinds) to run again")
    parser.add_argument("--retry-failed", action="store_true", help="run again the cases that failed")
    parser.add_argument("--table", help="also write the markdown table here")
    parser.add_argument("--json", help="per-case results, one JSON line each (default WORK/results.jsonl)")
    parser.add_argument("--quiet", action="store_true", help="no progress lines on standard error")
    args = parser.parse_args()
    args.data = os.path.normpath(args.data)
    args.redo = [word for word in args.redo.split(",") if word]
    if not os.path.exists(os.path.join(args.data, "cases.tsv")):
        sys.exit("balibase: %s has no cases.tsv (point --data at the balibase3 folder)" % args.data)
    starts = [s for s in args.starts.split(",") if s]
    if any(s not in STARTS for s in starts):
        sys.exit("balibase: --starts takes %s" % ",".join(STARTS))
    try:
        methods = expand_methods(args.methods, starts, bool(args.pelorin))
    except ValueError as error:
        sys.exit("balibase: %s" % error)
    if any("/" in m for m in methods) and not (args.pelorin and os.access(args.pelorin, os.X_OK)):
        sys.exit("balibase: the pelorin methods need --pelorin, an executable Pelorin")
    if args.jobs < 1:
        sys.exit("balibase: --jobs must be at least 1")
    cases = read_cases(args.data)
    if args.cases:
        wanted = args.cases.split(",")
        unknown = set(wanted) - {c["id"] for c in cases}
        if unknown:
            sys.exit("balibase: unknown cases %s" % " ".join(sorted(unknown)))
        cases = [c for c in cases if c["id"] in wanted]
    runner = Runner(args, cases)
    # The largest cases first, so that the last jobs to finish are short ones.
    by_size = sorted(cases, key=lambda c: -int(c["nseq"]) ** 2 * float(c["len_avg"]) ** 2)
    began = time.perf_counter()
    load_before = os.getloadavg()[0]
    pelorin_methods = [m for m in methods if "/" in m]
    needed_starts = [s for s in starts if any(m.endswith("/" + s) for m in pelorin_methods)]
    first = [m for m in methods if "/" not in m] + [s for s in needed_starts if s not in methods]
    records = run_all(runner, [(m, c["id"]) for c in by_size for m in first], args.jobs, not args.quiet)
    # A Pelorin run needs its start; one whose start failed fails with it.
    tasks = []
    for method in pelorin_methods:
        start = method.partition("/")[2]
        for case in by_size:
            if records[(start, case["id"])]["status"] == "ok":
                tasks.append((method, case["id"]))
            else:
                records[(method, case["id"])] = {"case": case["id"], "set": case["rv"], "method": method,
                                                 "status": "failed", "error": "no start", "cpu": 0.0, "wall": 0.0}
    records.update(run_all(runner, tasks, args.jobs, not args.quiet))
    elapsed = time.perf_counter() - began
    text = table(methods, cases, records)
    print(text)
    print()
    print("%d cases, %d methods; %.0f s elapsed at --jobs %d, load %.1f at the start and %.1f at the end"
          % (len(cases), len(methods), elapsed, args.jobs, load_before, os.getloadavg()[0]))
    if args.table:
        with open(args.table, "w") as f:
            f.write(text + "\n")
    json_path = args.json or os.path.join(args.work, "results.jsonl")
    with open(json_path, "w") as f:
        for method in methods:
            for case in cases:
                # The start's digest and the exit status stay in the cache; the error says why a run failed.
                record = {k: v for k, v in records[(method, case["id"])].items() if k not in ("start", "exit")}
                f.write(json.dumps(record, sort_keys=True, separators=(",", ":")) + "\n")
    failed = sum(records[(m, c["id"])]["status"] != "ok" for m in methods for c in cases)
    if failed:
        print("%d runs failed; see %s" % (failed, json_path), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
