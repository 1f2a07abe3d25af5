"""The same input through the three entrances: the program Pelorin, the C++
library (tests/library/RefineEntrance.cpp) and the Python module. Each refusal
comes with one message, the same at every entrance; each warning reaches every
caller with the same text, and the alignment is the same bytes."""

import math
import os
import subprocess
import warnings

import pytest

import pelorine

PELORIN = os.environ["PELORIN"]
REFINE_ENTRANCE = os.environ["REFINE_ENTRANCE"]

SEQUENCES = [("s1", "AATCTCATATT"), ("s2", "AGATTTTCATTT"), ("s3", "AGATTTCATAA"), ("s4", "AGATTTTCTATT")]
START = [("s1", "AATCTCA-TATT--"), ("s2", "-AGATTTTCATTT-"), ("s3", "AGATTTCA---TAA"), ("s4", "A--GATTTTCTATT")]
PENALTIES = (-200.0, -20.0, -150.0, -10.0, 375.0, 0.05)
PARAMETERS = ("HGapOpeningPenalty=-200 HGapExtensionPenalty=-20 VGapOpeningPenalty=-150 VGapExtensionPenalty=-10 "
              "TerminalGapOpeningPenalty=-5 TerminalGapExtensionPenalty=-1\n")
MATRIX = "".join("\t".join("10" if row == column else "0" for column in range(5)) + "\n" for row in range(5))
RANGE = "; scoring needs finite numbers from -1e100 to 1e100, beyond which its sums overflow.\n"
THREADS = "Error: --threads needs a whole number of threads from 1 to 4096; "
ALL = ("program", "library", "python")


def penalties_with(index, value):
    values = list(PENALTIES)
    values[index] = value
    return tuple(values)


def case(options=None, sequences=SEQUENCES, start=START, files=None, expected=None, entrances=ALL):
    """options: penalties, threads, parameters and matrices (file names among files)."""
    return dict(options=options or {}, sequences=sequences, start=start, files=files or {}, expected=expected,
                entrances=entrances)


def parameters_mode(matrix):
    return case({"parameters": "params.txt", "matrices": "scores.mat"},
                files={"params.txt": PARAMETERS, "scores.mat": matrix})


# What each entrance refuses: the message every entrance gives (None: whatever the
# program says, as long as the others say the same).
REFUSALS = {
    "HGOP-NaN": case({"penalties": penalties_with(0, math.nan)},
                     expected='Error: option -q: "nan" is not a number' + RANGE),
    "HGOP-infinite": case({"penalties": penalties_with(0, math.inf)},
                          expected='Error: option -q: "inf" is out of range' + RANGE),
    "VGEP-minus-infinite": case({"penalties": penalties_with(3, -math.inf)},
                                expected='Error: option -r: "-inf" is out of range' + RANGE),
    "bonus-factor-beyond-1e100": case({"penalties": penalties_with(4, -1e200)},
                                      expected='Error: option -f: "-1e+200" is out of range' + RANGE),
    "coefficient-just-beyond": case({"penalties": penalties_with(5, 1.0000000000000002e100)},
                                    expected='Error: option -c: "1.0000000000000002e+100" is out of range' + RANGE),
    # Refused although the parameters-file mode would not use them, as on the command line.
    "NaN-beside-the-parameters-file": dict(parameters_mode(MATRIX), options={
        "parameters": "params.txt", "matrices": "scores.mat", "penalties": penalties_with(1, math.nan)}),
    # In C++ 0 stands for the OpenMP default.
    "no-threads": case({"threads": 0}, expected=THREADS + '"0" is not one.\n', entrances=("program", "python")),
    "negative-threads": case({"threads": -2}, expected=THREADS + '"-2" is not one.\n'),
    "a-million-threads": case({"threads": 10**6}, expected=THREADS + '"1000000" is not one.\n'),
    # A C++ int cannot hold it.
    "threads-beyond-int": case({"threads": 2**31}, expected=THREADS + '"2147483648" is not one.\n',
                               entrances=("program", "python")),
    "residue-outside-the-alphabet": case(sequences=[("s1", "AATCTC#TATT")] + SEQUENCES[1:]),
    "no-starting-records": case(start=[]),
    "matrix-entry-infinite": parameters_mode(MATRIX.replace("10", "inf", 1)),
    "matrix-file-missing": case({"parameters": "params.txt", "matrices": "missing.mat"},
                                files={"params.txt": PARAMETERS}),
    "protein-without-the-option": case(sequences=[("p1", "MKVLAT")] + SEQUENCES[1:]),
    "digit-in-a-protein": case({"protein": True}, sequences=[("p1", "MKV1LAT")] + SEQUENCES[1:]),
    "protein-matrix-row-too-long": dict(parameters_mode("\t".join(["1"] * 25) + "\n"),
                                        options={"parameters": "params.txt", "matrices": "scores.mat",
                                                 "protein": True}),
}

RENAMED = [(name + "x", text) for name, text in START]
OTHER_SEQUENCES = [(name, text.replace("T", "C")) for name, text in START]

# What each entrance warns about and still runs: the warning lines, the same at
# every entrance, and the same alignment.
WARNINGS = {
    "start-of-other-sequences": (
        case(start=OTHER_SEQUENCES),
        ["Warning: the starting alignment <start> does not match the sequences file <sequences>: record 1 (s1) has "
         "'C' as residue 3, the sequences file's record 1 has 'T'."]),
    "three-of-four-rows": (
        case(start=START[:3]),
        ["Warning: the starting alignment <start> does not match the sequences file <sequences>: it holds 3 "
         "records, the sequences file 4 records."]),
    "renamed-rows": (
        case(start=RENAMED),
        ["Warning: the starting alignment <start> does not match the sequences file <sequences>: record 1 is named "
         "s1x, the sequences file's record 1 is s1."]),
    "matrix-with-blanks": (
        parameters_mode(MATRIX.replace("\t", " ")),
        ["Warning: substitution matrix file {scores.mat}, line 1: numbers separated by blanks are read as one "
         "field, of which only the first number counts; the format separates them by tabs."]),
    "matrix-is-a-FASTA-file": (
        parameters_mode("".join(f">{name}\n{text}\n" for name, text in SEQUENCES)),
        ["Warning: substitution matrix file {scores.mat} holds no number in lines 1 to 5; every entry of its "
         "matrix is 0."]),
    "matrix-of-words": (
        parameters_mode("match mismatch\n"),
        ["Warning: substitution matrix file {scores.mat} holds no number in line 1; every entry of its matrix is 0."]),
    "matrix-empty": (
        parameters_mode(""),
        ["Warning: substitution matrix file {scores.mat} is empty; every entry of its matrix is 0."]),
    "protein-start-of-other-sequences": (
        case({"protein": True}, sequences=[("s1", "MATCTCATATT")] + SEQUENCES[1:]),
        ["Warning: the starting alignment <start> does not match the sequences file <sequences>: record 1 (s1) has "
         "'A' as residue 1, the sequences file's record 1 has 'M'."]),
}


def fasta(records):
    return "".join(f">{name}\n{text}\n" for name, text in records)


def entrance_arguments(options, directory):
    """The options as Pelorin's command line and as the library entrance's words."""
    program, library = [], []
    if "penalties" in options:
        texts = [repr(value) for value in options["penalties"]]
        for option, text in zip(("-q", "-w", "-e", "-r", "-f", "-c"), texts):
            program += [option, text]
        library.append("penalties=" + ",".join(texts))
    if "threads" in options:
        program.append(f"--threads={options['threads']}")
        library.append(f"threads={options['threads']}")
    if "parameters" in options:
        parameters, matrix = str(directory / options["parameters"]), str(directory / options["matrices"])
        program += ["-p", parameters, "-m", matrix]
        library += [f"parameters={parameters}", f"matrices={matrix}"]
    if options.get("protein"):
        program.append("--protein")
        library.append("protein")
    return program, library


def python_keywords(options, directory):
    keywords = {key: value for key, value in options.items() if key in ("penalties", "threads")}
    if options.get("protein"):
        keywords["alphabet"] = "protein"
    if "parameters" in options:
        keywords["parameters"] = directory / options["parameters"]
        keywords["matrices"] = directory / options["matrices"]
    return keywords


def run_everywhere(tmp_path, given):
    """{entrance: (refused, message or warnings, alignment)} for the entrances of the case."""
    for name, content in given["files"].items():
        (tmp_path / name).write_text(content)
    (tmp_path / "<sequences>").write_text(fasta(given["sequences"]))
    (tmp_path / "<start>").write_text(fasta(given["start"]))
    program, library = entrance_arguments(given["options"], tmp_path)
    results = {}
    if "program" in given["entrances"]:
        ran = subprocess.run([PELORIN, "-i", "<sequences>", "-a", "<start>", "-o", "out.fa", *program], cwd=tmp_path,
                             capture_output=True, text=True)
        output = tmp_path / "out.fa"
        results["program"] = (ran.returncode == 1, ran.stderr, output.read_text() if output.exists() else None)
        assert ran.returncode in (0, 1) and ran.stdout == ""
    if "library" in given["entrances"]:
        ran = subprocess.run([REFINE_ENTRANCE, "<sequences>", "<start>", *library], cwd=tmp_path,
                             capture_output=True, text=True)
        assert ran.returncode in (0, 1)
        results["library"] = (ran.returncode == 1, ran.stderr, ran.stdout if ran.returncode == 0 else None)
    if "python" in given["entrances"]:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                refined = pelorine.refine(given["sequences"], given["start"],
                                          **python_keywords(given["options"], tmp_path))
                results["python"] = (False, "".join(f"{w.message}\n" for w in caught), fasta(refined))
            except (ValueError, OSError) as error:
                results["python"] = (True, str(error), None)
    return results


def split_warnings(text):
    lines = text.splitlines(keepends=True)
    warned = [line for line in lines if line.startswith("Warning: ")]
    return warned, "".join(line for line in lines if not line.startswith("Warning: "))


@pytest.mark.parametrize("refusal", REFUSALS)
def test_each_refusal_has_one_message_at_every_entrance(tmp_path, refusal):
    given = REFUSALS[refusal]
    results = run_everywhere(tmp_path, given)
    messages = {entrance: split_warnings(text)[1] for entrance, (refused, text, _) in results.items()}
    assert all(refused for refused, _, _ in results.values()), results
    assert len(set(messages.values())) == 1, messages
    message = next(iter(messages.values()))
    assert message.startswith("Error: ") and message.count("\n") == 1, message
    if given["expected"] is not None:
        assert message == given["expected"]


@pytest.mark.parametrize("warned", WARNINGS)
def test_each_warning_reaches_every_caller(tmp_path, warned):
    given, expected = WARNINGS[warned]
    expected = [line.replace("{scores.mat}", str(tmp_path / "scores.mat")) + "\n" for line in expected]
    results = run_everywhere(tmp_path, given)
    for entrance, (refused, text, alignment) in results.items():
        assert not refused, (entrance, text)
        assert split_warnings(text) == (expected, ""), entrance
    assert len({alignment for _, _, alignment in results.values()}) == 1
