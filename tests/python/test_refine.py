"""The Python module against the program: the same records and options give the
same alignment bytes and the same message texts, in every mode, from lists of
pairs and from Biopython objects, on one thread or on two at once."""

import hashlib
import os
import pathlib
import shutil
import signal
import subprocess
import threading
import time

import pytest

import pelorine

PELORIN = os.environ["PELORIN"]
SOURCE_DIR = pathlib.Path(os.environ["PELORINE_SOURCE_DIR"])
GOLDEN = SOURCE_DIR / "tests" / "golden"
SHARED_PARAMETERS = GOLDEN / "parameters-file-one-matrix" / "input"

DEFAULT_PENALTIES = {"HGOP": -200, "HGEP": -20, "VGOP": -150, "VGEP": -10, "bonusFactor": 375, "coefficient": 0.05}
PENALTY_OPTIONS = ["-q", "-200", "-w", "-20", "-e", "-150", "-r", "-10", "-f", "375", "-c", "0.05"]


def read_fasta(path):
    """(name, text) pairs as the program's reader takes them from a plain FASTA file."""
    records = []
    for line in pathlib.Path(path).read_bytes().decode("utf-8", "surrogateescape").split("\n"):
        line = line.replace("\r", "")
        if line in ("", " "):
            continue
        if line[0] in ">;":
            records.append([line[1:], ""])
        else:
            records[-1][1] += line
    return [tuple(record) for record in records]


def fasta_bytes(records):
    return "".join(f">{name}\n{text}\n" for name, text in records).encode("utf-8", "surrogateescape")


def input_cases():
    """The example and every distinct pair of golden inputs, each once."""
    cases = {"example": (SOURCE_DIR / "examples" / "sequences.fa", SOURCE_DIR / "examples" / "rough-alignment.fa")}
    seen = set()
    for folder in sorted(GOLDEN.iterdir()):
        sequences, start = folder / "input" / "seqs.fa", folder / "input" / "aln.fa"
        if not (sequences.is_file() and start.is_file()):
            continue
        digest = hashlib.sha256(sequences.read_bytes() + b"\0" + start.read_bytes()).hexdigest()
        if digest not in seen:
            seen.add(digest)
            cases[folder.name] = (sequences, start)
    return cases


INPUTS = input_cases()

# Each mode as the program's options and as the module's keywords.
MODES = {
    "estimation": ([], {}),
    "estimation-one-run": (["-t", "1"], {"iterations": 1}),
    "explicit": (PENALTY_OPTIONS, {"penalties": DEFAULT_PENALTIES}),
    "explicit-tuple": (PENALTY_OPTIONS, {"penalties": tuple(DEFAULT_PENALTIES.values())}),
    "parameters-file": (
        ["-p", str(SHARED_PARAMETERS / "params.txt"), "-m", str(SHARED_PARAMETERS / "scores.mat")],
        {"parameters": SHARED_PARAMETERS / "params.txt", "matrices": SHARED_PARAMETERS / "scores.mat"},
    ),
    "estimation-polish": (["--polish"], {"polish": True}),
    # Every nucleotide input is a protein input too: A, C, G and T are amino acids.
    "protein-estimation": (["--protein"], {"alphabet": "protein"}),
    "protein-explicit": (["--protein", *PENALTY_OPTIONS], {"penalties": DEFAULT_PENALTIES, "alphabet": "protein"}),
    "protein-polish": (["--protein", "--polish"], {"alphabet": "protein", "polish": True}),
    "explicit-polish": (["--polish", *PENALTY_OPTIONS], {"penalties": DEFAULT_PENALTIES, "polish": True}),
    "parameters-file-two-matrices": (
        ["-p", str(SHARED_PARAMETERS / "params.txt"), "-m", str(SHARED_PARAMETERS / "scores.mat"),
         "-l", str(GOLDEN / "parameters-file-motif-matrix-only" / "input" / "weak.mat")],
        {"parameters": str(SHARED_PARAMETERS / "params.txt"),
         "matrices": (str(SHARED_PARAMETERS / "scores.mat"),
                      str(GOLDEN / "parameters-file-motif-matrix-only" / "input" / "weak.mat"))},
    ),
}


def own_parameter_cases():
    """The golden cases that bring a parameters file of their own, with their inputs."""
    cases = {}
    for folder in sorted(GOLDEN.iterdir()):
        inputs = folder / "input"
        matrices = sorted(path for path in inputs.glob("*.mat"))
        if (inputs / "params.txt").is_file() and matrices and (inputs / "seqs.fa").is_file():
            cases[folder.name] = (inputs / "seqs.fa", inputs / "aln.fa",
                                  ["-p", str(inputs / "params.txt"), "-m", str(matrices[0])],
                                  {"parameters": inputs / "params.txt", "matrices": matrices[0]})
    return cases


def run_program(directory, options, sequences="<sequences>", start="<start>"):
    result = subprocess.run([PELORIN, "-i", sequences, "-a", start, "-o", "out.fa", *options], cwd=directory,
                            capture_output=True)
    output = directory / "out.fa"
    return result.returncode, result.stderr.decode("utf-8", "surrogateescape"), \
        output.read_bytes() if output.exists() else None


def error_part(stderr):
    """The program's standard error without the warnings a run prints before failing."""
    lines = stderr.splitlines(keepends=True)
    while lines and lines[0].startswith("Warning: "):
        lines.pop(0)
    return "".join(lines)


def check_identity(tmp_path, sequences_file, start_file, options, keywords):
    sequences, start = read_fasta(sequences_file), read_fasta(start_file)
    # The program on the very bytes the module hands its readers, under the names
    # the module gives them in messages.
    rendered = tmp_path / "rendered"
    rendered.mkdir()
    (rendered / "<sequences>").write_bytes(fasta_bytes(sequences))
    (rendered / "<start>").write_bytes(fasta_bytes(start))
    status, stderr, output = run_program(rendered, options)
    # And on the original files, which must come to the same.
    original = tmp_path / "original"
    original.mkdir()
    shutil.copy(sequences_file, original / "seqs.fa")
    shutil.copy(start_file, original / "aln.fa")
    original_status, _, original_output = run_program(original, options, "seqs.fa", "aln.fa")
    assert (original_status, original_output) == (status, output)

    if status == 0:
        refined = pelorine.refine(sequences, start, **keywords)
        assert fasta_bytes(refined) == output
        assert [name for name, _ in refined] == [name for name, _ in sequences]
    else:
        with pytest.raises((ValueError, OSError)) as failure:
            pelorine.refine(sequences, start, **keywords)
        assert str(failure.value) == error_part(stderr)


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("case", INPUTS)
def test_same_result_as_the_program(tmp_path, case, mode):
    options, keywords = MODES[mode]
    check_identity(tmp_path, *INPUTS[case], options, keywords)


@pytest.mark.parametrize("case", own_parameter_cases())
def test_same_result_as_the_program_with_the_case_parameters(tmp_path, case):
    check_identity(tmp_path, *own_parameter_cases()[case])


def example():
    sequences_file, start_file = INPUTS["example"]
    return read_fasta(sequences_file), read_fasta(start_file)


def test_biopython_records_in_and_alignment_out():
    from Bio.Align import MultipleSeqAlignment
    from Bio.Seq import Seq
    from Bio.SeqRecord import SeqRecord

    sequences, start = example()
    expected = pelorine.refine(sequences, start)
    records = [SeqRecord(Seq(text), id=name, description="ignored") for name, text in sequences]
    alignment = MultipleSeqAlignment([SeqRecord(Seq(text), id=name) for name, text in start])
    assert pelorine.refine(records, alignment) == expected
    refined = pelorine.refine_alignment(records, alignment)
    assert isinstance(refined, MultipleSeqAlignment)
    assert [(record.id, str(record.seq)) for record in refined] == expected


def test_biopython_alignment_class_in():
    """Bio.Align.Alignment, the newer class: its rows with their records' names."""
    import numpy
    from Bio.Align import Alignment
    from Bio.Seq import Seq
    from Bio.SeqRecord import SeqRecord

    sequences, start = example()
    expected = pelorine.refine(sequences, start)
    records = [SeqRecord(Seq(text), id=name) for name, text in sequences]
    # The coordinates of each row: where its residues stand, column by column.
    coordinates = numpy.array([numpy.concatenate(([0], numpy.cumsum([c != "-" for c in text]))) for _, text in start])
    alignment = Alignment(records, coordinates)
    assert [str(row) for row in alignment] == [text for _, text in start]
    assert pelorine.refine(records, alignment) == expected
    assert [(r.id, str(r.seq)) for r in pelorine.refine_alignment(sequences, alignment)] == expected
    with pytest.raises(TypeError, match=r"start\[0\] has no name"):
        pelorine.refine(sequences, Alignment([Seq(text) for _, text in sequences], coordinates))


BAD_FILE = "/nonexistent/pelorine/params.txt"

# Calls that the module refuses: what is given, the exception, and the message (None:
# the program's own message for the same input, found by running it).
REFUSALS = {
    "residue-outside-the-alphabet": ([("s1", "ACGTAC"), ("s2", "AC#TAC")], None, {}, ValueError, None),
    "no-sequences": ([], None, {}, ValueError, None),
    "no-starting-records": (None, [], {}, ValueError, None),
    "does-not-converge": ("parameters-no-convergence", None, {"parameters": GOLDEN / "parameters-no-convergence" /
                          "input" / "params.txt", "matrices": GOLDEN / "parameters-no-convergence" / "input" /
                          "motif.mat"}, ValueError, None),
    "parameters-file-missing": (None, None, {"parameters": BAD_FILE, "matrices": SHARED_PARAMETERS / "scores.mat"},
                                OSError, None),
    "matrix-file-missing": (None, None, {"parameters": SHARED_PARAMETERS / "params.txt", "matrices": BAD_FILE},
                            OSError, None),
    "matrix-file-is-a-directory": (None, None, {"parameters": SHARED_PARAMETERS / "params.txt",
                                                "matrices": SHARED_PARAMETERS}, OSError, None),
    "line-end-in-a-name": ([("s1\n>s3", "ACGT")], None, {}, ValueError,
                           "Error: sequences, record 1: its name holds a line end, which no FASTA record can hold.\n"),
    "five-penalties": (None, None, {"penalties": (-200, -20, -150, -10, 375)}, ValueError,
                       "penalties needs six values (HGOP, HGEP, VGOP, VGEP, bonusFactor, coefficient), not 5"),
    "unknown-penalty": (None, None, {"penalties": dict(DEFAULT_PENALTIES, TGOP=0)}, ValueError,
                        "penalties needs exactly the keys HGOP, HGEP, VGOP, VGEP, bonusFactor, coefficient; "
                        "unknown: TGOP"),
    "parameters-without-matrices": (None, None, {"parameters": SHARED_PARAMETERS / "params.txt"}, ValueError,
                                    "parameters and matrices go together: the parameters-file mode needs both"),
    "no-threads": (None, None, {"threads": 0}, ValueError,
                   "Error: --threads needs a whole number of threads from 1 to 4096; \"0\" is not one.\n"),
    "no-iterations": (None, None, {"iterations": 0}, ValueError,
                      "Error: iterations needs a whole number of runs from 1 to 2147483647; 0 is not one.\n"),
    "iterations-beyond-int": (None, None, {"iterations": 2**40}, ValueError,
                              "Error: iterations needs a whole number of runs from 1 to 2147483647; 1099511627776 is "
                              "not one.\n"),
    # Arguments of the wrong kind, whatever their value would be.
    "threads-as-text": (None, None, {"threads": "4"}, TypeError, "threads is a whole number, not '4'"),
    "threads-as-float": (None, None, {"threads": 4.0}, TypeError, "threads is a whole number, not 4.0"),
    "threads-as-bool": (None, None, {"threads": True}, TypeError, "threads is a whole number, not True"),
    "iterations-as-float": (None, None, {"iterations": 1.0}, TypeError, "iterations is a whole number, not 1.0"),
    "penalty-as-text": (None, None, {"penalties": ("a",) * 6}, TypeError, "penalties[0] (HGOP) is a number, not 'a'"),
    "penalty-as-text-by-name": (None, None, {"penalties": dict(DEFAULT_PENALTIES, VGEP="-10")}, TypeError,
                                "penalties['VGEP'] is a number, not '-10'"),
    "penalties-as-text": (None, None, {"penalties": "-200 -20"}, TypeError,
                          "penalties is six numbers or a mapping of them, not '-200 -20'"),
    "polish-as-text": (None, None, {"polish": "no"}, TypeError, "polish is True or False, not 'no'"),
    "verbose-as-text": (None, None, {"verbose": "yes"}, TypeError, "verbose is True or False, not 'yes'"),
    "alphabet-unknown": (None, None, {"alphabet": "dna"}, ValueError,
                         "alphabet is \"nucleotide\" or \"protein\", not 'dna'"),
    "alphabet-as-bool": (None, None, {"alphabet": True}, TypeError,
                         "alphabet is \"nucleotide\" or \"protein\", not True"),
    "record-not-a-pair": (["ACGT"], None, {}, TypeError, None),
    "string-for-a-list": ("ACGT", None, {}, TypeError, "sequences is a list of records, not a string"),
}


@pytest.mark.parametrize("refusal", REFUSALS)
def test_refusals(tmp_path, refusal):
    sequences, start, keywords, error_type, message = REFUSALS[refusal]
    example_sequences, example_start = example()
    if isinstance(sequences, str) and sequences in INPUTS:
        sequences, start = read_fasta(INPUTS[sequences][0]), read_fasta(INPUTS[sequences][1])
    sequences = example_sequences if sequences is None else sequences
    start = example_start if start is None else start
    with pytest.raises(error_type) as failure:
        pelorine.refine(sequences, start, **keywords)
    if message is None and error_type in (ValueError, OSError):
        # The program on the same records and options, under the same names.
        (tmp_path / "<sequences>").write_bytes(fasta_bytes(sequences))
        (tmp_path / "<start>").write_bytes(fasta_bytes(start))
        options = []
        if "parameters" in keywords:
            options = ["-p", str(keywords["parameters"]), "-m", str(keywords["matrices"])]
        status, stderr, _ = run_program(tmp_path, options)
        assert status == 1
        message = error_part(stderr)
    if message is not None:
        assert str(failure.value) == message


def test_silent_unless_verbose_and_warnings_through_the_warnings_module(capfd):
    sequences, start = example()
    # A starting alignment that does not hold the sequences: the program warns.
    for verbose in (False, True):
        with pytest.warns(pelorine.PelorineWarning) as caught:
            pelorine.refine(sequences, start[1:], verbose=verbose)
        assert [str(warning.message) for warning in caught] == [
            "Warning: the starting alignment <start> does not match the sequences file <sequences>: record 1 is "
            "named ex02 clade_00, the sequences file's record 1 is ex01 clade_00."]
        assert caught[0].filename == __file__
        printed = capfd.readouterr()
        assert ("Pelorine Started." in printed.out) == verbose
        assert printed.err == ""


def test_threads_at_once_give_the_sequential_results():
    """Three refinements on three Python threads at once, each with its own records,
    thread count or mode, give what they give one after the other; and they do
    overlap, since the interpreter lock is released while the engine runs."""
    sequences, start = example()
    # Other records or another mode on each thread, so that a run reading another's
    # inputs or measures would show.
    calls = [
        ((sequences, start), {"threads": 2}),
        ((sequences[::-1], start[::-1]), {"threads": 3, "penalties": DEFAULT_PENALTIES}),
        ((sequences[::-1], start[::-1]), {"polish": True}),
    ]
    sequential = [pelorine.refine(*records, **keywords) for records, keywords in calls]
    assert sequential[0] != sequential[1] != sequential[2]
    for _ in range(3):
        results = [None] * len(calls)
        spans = [None] * len(calls)
        barrier = threading.Barrier(len(calls))

        def work(k):
            barrier.wait()
            began = time.perf_counter()
            records, keywords = calls[k]
            results[k] = pelorine.refine(*records, **keywords)
            spans[k] = (began, time.perf_counter())

        # Daemon threads, so that two runs stuck on each other fail the test instead
        # of holding the interpreter.
        workers = [threading.Thread(target=work, args=(k,), daemon=True) for k in range(len(calls))]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join(timeout=120)
        assert not any(worker.is_alive() for worker in workers)
        assert results == sequential
        assert max(span[0] for span in spans) < min(span[1] for span in spans)


def test_threads_are_for_the_call_only():
    """The OpenMP setting of the calling thread is as it was after a call that set
    its own thread count."""
    import ctypes

    openmp = ctypes.CDLL("libgomp.so.1")
    openmp.omp_set_num_threads(5)
    sequences, start = example()
    pelorine.refine(sequences, start, threads=2, iterations=1)
    assert openmp.omp_get_max_threads() == 5


def test_version_is_the_program_version():
    printed = subprocess.run([PELORIN, "--version"], capture_output=True, text=True, check=True).stdout
    assert printed == f"Pelorin {pelorine.__version__}\n"


def generated_set(count, length, seed):
    """A set that needs insertion passes (tests/determinism/make-set.py)."""
    import importlib.util

    spec = importlib.util.spec_from_file_location("make_set", SOURCE_DIR / "tests" / "determinism" / "make-set.py")
    make_set = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(make_set)
    sequences, rows = make_set.generate(count, length, seed)
    return ([(f"seq{k + 1}", text) for k, text in enumerate(sequences)],
            [(f"seq{k + 1}", row) for k, row in enumerate(rows)])


def test_ctrl_c_ends_the_call_and_the_next_call_is_whole(capfd):
    """SIGINT during a long call raises KeyboardInterrupt before the call is done
    (the run never prints its last line), and the process refines as before."""
    sequences, start = generated_set(200, 1500, 7)
    small, small_start = example()
    expected = pelorine.refine(small, small_start, iterations=1)
    done = threading.Event()

    def interrupt():
        # Again and again, in case the first comes before the call has started.
        while not done.wait(0.3):
            os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=interrupt, daemon=True)
    capfd.readouterr()
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            pelorine.refine(sequences, start, penalties=DEFAULT_PENALTIES, verbose=True)
    finally:
        done.set()
        sender.join()
    printed = capfd.readouterr().out
    assert "Pelorine Started." in printed
    assert "Sequences were aligned successfully" not in printed
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert pelorine.refine(small, small_start, iterations=1) == expected
