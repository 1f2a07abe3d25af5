"""Running a program once and measuring it: wall time, processor time (user +
system of the process and everything it waited for), peak resident memory, the
machine's load average around the run, and, for a verbose Pelorin, when each
progress step ended."""
import os
import re
import subprocess
import time

EXPLICIT = ["-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"]
STEP = re.compile(rb"\s*(\d+)\. -> ([A-Za-z. ()-]+?)\s+- Completed: (\d+)% ?")


class Result:
    def __init__(self):
        self.wall = self.cpu = self.peak_mb = 0.0
        self.load_before = self.load_after = 0.0
        self.status = 0
        self.stdout = b""
        self.stderr = b""
        self.step_ends = {}  # step number -> (caption, seconds from the start when its last line came)


def load():
    return os.getloadavg()[0]


def run(command, threads=None, env_extra=None, stdout_path=None):
    """Runs command, reading its standard output as it comes so that progress
    lines can be timed. Returns a Result."""
    env = dict(os.environ)
    if threads is not None:
        env["OMP_NUM_THREADS"] = str(threads)
    env.update(env_extra or {})
    result = Result()
    result.load_before = load()
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    chunks = []
    pending = b""
    while True:
        data = os.read(proc.stdout.fileno(), 65536)
        if not data:
            break
        now = time.perf_counter() - start
        chunks.append(data)
        pending += data
        pieces = re.split(rb"[\r\n]", pending)
        pending = pieces.pop()
        for piece in pieces:
            found = STEP.fullmatch(piece) or STEP.match(piece)
            if found:
                result.step_ends[int(found.group(1))] = (found.group(2).decode().strip(), now)
    # A progress line ends without a line feed; the last one is still pending.
    found = STEP.match(pending)
    if found:
        result.step_ends[int(found.group(1))] = (found.group(2).decode().strip(), time.perf_counter() - start)
    result.stderr = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    result.wall = time.perf_counter() - start
    result.cpu = usage.ru_utime + usage.ru_stime
    result.peak_mb = usage.ru_maxrss / 1024.0
    result.status = proc.returncode
    result.stdout = b"".join(chunks)
    result.load_after = load()
    if stdout_path:
        with open(stdout_path, "wb") as f:
            f.write(result.stdout)
    return result


def pass_times(result):
    """Wall seconds of each step after the first: from the last line of the
    step before to the last line of this one (a pass prints after each sequence,
    and an alignment pass that stops early ends soon after its last line)."""
    steps = sorted(result.step_ends)
    times = []
    for before, step in zip(steps, steps[1:]):
        caption, end = result.step_ends[step]
        times.append((step, caption, end - result.step_ends[before][1]))
    return times


def pelorin_command(program, data_dir, name, out, verbose=False, mode="explicit"):
    command = [program, "-i", os.path.join(data_dir, name + ".fa"),
               "-a", os.path.join(data_dir, name + ".start.fa"), "-o", out]
    if verbose:
        command.append("-v")
    if mode == "explicit":
        command += EXPLICIT
    return command
