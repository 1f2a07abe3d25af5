"""Refine a multiple alignment of nucleotide sequences, as the program Pelorin does.

    import pelorine
    sequences = [("s1", "ACGTAC"), ("s2", "ACTAC")]
    start = [("s1", "ACGTAC"), ("s2", "AC-TAC")]
    for name, row in pelorine.refine(sequences, start):
        print(name, row)

The records go in and come back in memory: nothing is read or written besides
the parameters and matrix files named, and nothing is printed unless
verbose=True. The result is the alignment Pelorin writes for the same records
and options, byte for byte.
"""

import numbers
import operator
import os
import signal
import threading
import warnings
from collections.abc import Mapping

from ._pelorine import THREAD_LIMIT, __version__
from ._pelorine import refine as _refine

__all__ = ["refine", "refine_alignment", "PelorineWarning", "PENALTY_NAMES", "THREAD_LIMIT", "__version__"]

#: The six values of the explicit mode, in the order of Pelorin's options
#: -q -w -e -r -f -c.
PENALTY_NAMES = ("HGOP", "HGEP", "VGOP", "VGEP", "bonusFactor", "coefficient")


class PelorineWarning(UserWarning):
    """A warning Pelorin prints on standard error for the same input, with its text."""


def _is_new_alignment(items):
    # Biopython's Bio.Align.Alignment: its rows are the aligned texts, its
    # .sequences the records they come from.
    return hasattr(items, "sequences") and hasattr(items, "coordinates")


def _alignment_records(alignment, what):
    records = []
    for index, sequence in enumerate(alignment.sequences):
        if not hasattr(sequence, "id"):
            raise TypeError(f"{what}[{index}] has no name: the Alignment's sequences need .id (SeqRecords), "
                            f"not {type(sequence).__name__}")
        records.append((str(sequence.id), str(alignment[index])))
    return records


def _record(item, what, index):
    if hasattr(item, "id") and hasattr(item, "seq"):
        return str(item.id), str(item.seq)
    if isinstance(item, (tuple, list)) and len(item) == 2 and all(isinstance(x, str) for x in item):
        return item[0], item[1]
    shown = repr(item)
    if len(shown) > 60:
        shown = shown[:57] + "..."
    raise TypeError(
        f"{what}[{index}] is neither a (name, text) pair of strings nor a record with .id and .seq: {shown}"
    )


def _records(items, what):
    if isinstance(items, (str, bytes)):
        raise TypeError(f"{what} is a list of records, not a string")
    if _is_new_alignment(items):
        return _alignment_records(items, what)
    return [_record(item, what, index) for index, item in enumerate(items)]


def _number(value, what):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} is a number, not {value!r}")
    return float(value)


def _penalties(penalties):
    if penalties is None:
        return None
    if isinstance(penalties, Mapping):
        names = set(penalties)
        if names != set(PENALTY_NAMES):
            missing = [name for name in PENALTY_NAMES if name not in names]
            unknown = sorted(str(name) for name in names - set(PENALTY_NAMES))
            raise ValueError(
                "penalties needs exactly the keys " + ", ".join(PENALTY_NAMES)
                + (f"; missing: {', '.join(missing)}" if missing else "")
                + (f"; unknown: {', '.join(unknown)}" if unknown else "")
            )
        return tuple(_number(penalties[name], f"penalties[{name!r}]") for name in PENALTY_NAMES)
    if isinstance(penalties, (str, bytes)):
        raise TypeError(f"penalties is six numbers or a mapping of them, not {penalties!r}")
    try:
        values = list(penalties)
    except TypeError:
        raise TypeError(f"penalties is six numbers or a mapping of them, not {penalties!r}") from None
    if len(values) != 6:
        raise ValueError(f"penalties needs six values ({', '.join(PENALTY_NAMES)}), not {len(values)}")
    return tuple(_number(value, f"penalties[{index}] ({name})")
                 for index, (name, value) in enumerate(zip(PENALTY_NAMES, values)))


def _count(value, what):
    # Any integer, of any size, goes to the engine's check as decimal text; floats
    # and strings are of the wrong kind even when they look whole.
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} is a whole number, not {value!r}")
    return str(operator.index(value))


def _flag(value, what):
    # 0 and 1 pass as the flags they have always stood for; any other value, a
    # string above all ("no" is true), is of the wrong kind.
    if isinstance(value, bool):
        return value
    if isinstance(value, numbers.Integral) and value in (0, 1):
        return bool(value)
    raise TypeError(f"{what} is True or False, not {value!r}")


def _path(value, what):
    if value is None:
        return None
    try:
        return os.fsdecode(os.fspath(value))
    except TypeError:
        raise TypeError(f"{what} is a file name, not {value!r}") from None


def _matrices(matrices):
    if matrices is None:
        return None, None
    if isinstance(matrices, (tuple, list)):
        if len(matrices) != 2:
            raise ValueError("matrices is one file name, or a pair (motif matrix, aligning matrix)")
        return _path(matrices[0], "matrices[0]"), _path(matrices[1], "matrices[1]")
    return _path(matrices, "matrices"), None


def refine(sequences, start, *, penalties=None, parameters=None, matrices=None, iterations=5,
           threads=None, polish=False, alphabet="nucleotide", verbose=False):
    """Refine the starting alignment of the sequences; return [(name, aligned text), ...].

    sequences: the sequences, and start: the starting alignment (rows with '-' for
        gaps), each a list of (name, text) pairs or of records with .id and .seq
        (Biopython's SeqRecord; a MultipleSeqAlignment is such a list), or a
        Biopython Bio.Align.Alignment of SeqRecords.
    penalties: the six values of Pelorin's explicit mode, as a mapping with the keys
        of PENALTY_NAMES or a sequence in that order (-q -w -e -r -f -c). Scores
        are maximised and penalties added, so gap penalties are negative numbers:
          HGOP, HGEP  opening and extending a horizontal gap, residues of a
                      sequence against no column of the profile (-q -200, -w -20);
          VGOP, VGEP  opening and extending a vertical gap, a profile column
                      against a gap in the sequence (-e -150, -r -10);
          bonusFactor added to every nucleotide score of the built-in matrix
                      (-f 375);
          coefficient scales the built-in matrix by (1 + coefficient) (-c 0.05).
        The values in brackets are Pelorin's suggested ones, which pelorine's
        mapping {"HGOP": -200, "HGEP": -20, "VGOP": -150, "VGEP": -10,
        "bonusFactor": 375, "coefficient": 0.05} gives; the gap penalties are
        divided by each sequence's length relative to the longest. Every value
        must be finite and within 1e100 in size. Without penalties (and without
        parameters) they are estimated from the starting alignment.
    parameters, matrices: a parameters file, and a substitution-matrix file for both
        matrices or a pair (motif matrix, aligning matrix), as Pelorin's -p, -m, -l.
    iterations: the most runs of the estimation mode (Pelorin's -t), a whole number
        from 1 up. The start is not rewritten between runs (as with a Pelorin
        output file other than the starting alignment), so a second run would
        repeat the first: one run gives the result.
    threads: the engine's threads for this call, a whole number from 1 to
        THREAD_LIMIT (4096), as Pelorin's --threads (None: OMP_NUM_THREADS or the
        processor count); the result is the same for any number.
    polish: True runs the polishing stage on the refined alignment (Pelorin's
        --polish).
    alphabet: "nucleotide" (DNA or RNA, as the first record shows) or "protein"
        (Pelorin's --protein: BLOSUM62 and 24-row matrix files; the suggested
        penalties are those above with bonusFactor 150). Never guessed: without
        "protein" a protein letter is refused.
    verbose: True prints Pelorin's progress lines (standard output); otherwise
        nothing is printed.

    Every warning Pelorin prints for the same input (a starting alignment whose
    records differ from the sequences, a matrix file it reads as almost all zeros)
    is issued through the warnings module as a PelorineWarning, with Pelorin's text,
    whether verbose or not; warnings.simplefilter("error", pelorine.PelorineWarning)
    turns them into errors, warnings.catch_warnings(record=True) collects them.

    The mode follows Pelorin's rule: parameters with matrices give the
    parameters-file mode; else penalties give the explicit mode; else the
    parameters are estimated from the starting alignment, with at most
    `iterations` runs. The result holds one record per input sequence, in input
    order, exactly as Pelorin writes them for the same records and options.

    Raises TypeError for an argument of the wrong kind (a string or float where a
    whole number goes, anything but True or False for polish and verbose, a
    non-number among the penalties); ValueError for values Pelorin refuses, and
    OSError for a file that cannot be opened or read, with Pelorin's message text
    (its line end included): in it the two lists are named "<sequences>" and
    "<start>", the penalties and counts by Pelorin's options (-q ... -c,
    --threads). Ctrl-C (KeyboardInterrupt) ends a call within a moment; the
    interpreter lock is released while the engine runs, so calls on several
    threads run at once.
    """
    refined, messages = _refined(sequences, start, penalties, parameters, matrices, iterations, threads, polish,
                                 alphabet, verbose)
    _issue(messages)
    return refined


def _alphabet(value):
    if not isinstance(value, str):
        raise TypeError(f"alphabet is \"nucleotide\" or \"protein\", not {value!r}")
    if value not in ("nucleotide", "protein"):
        raise ValueError(f"alphabet is \"nucleotide\" or \"protein\", not {value!r}")
    return value == "protein"


def _refined(sequences, start, penalties, parameters, matrices, iterations, threads, polish, alphabet, verbose):
    parameters_file = _path(parameters, "parameters")
    motif, aligning = _matrices(matrices)
    if (parameters_file is None) != (motif is None and aligning is None):
        raise ValueError("parameters and matrices go together: the parameters-file mode needs both")
    threads_text = None if threads is None else _count(threads, "threads")
    iterations_text = _count(iterations, "iterations")
    polish = _flag(polish, "polish")
    protein = _alphabet(alphabet)
    verbose = _flag(verbose, "verbose")
    # Ctrl-C ends the call as it ends Python code: on the main thread, where Python
    # raises KeyboardInterrupt, and unless the program handles SIGINT its own way.
    interruptible = (threading.current_thread() is threading.main_thread()
                     and signal.getsignal(signal.SIGINT) is signal.default_int_handler)
    return _refine(_records(sequences, "sequences"), _records(start, "start"), _penalties(penalties),
                   parameters_file, motif, aligning, iterations_text, threads_text, polish, protein, verbose,
                   interruptible)


def _issue(messages):
    # As coming from the line that called refine or refine_alignment.
    for message in messages:
        warnings.warn(message.rstrip("\n"), PelorineWarning, stacklevel=3)


def refine_alignment(sequences, start, *, penalties=None, parameters=None, matrices=None, iterations=5,
                     threads=None, polish=False, alphabet="nucleotide", verbose=False):
    """As refine, but return the refined alignment as a Biopython MultipleSeqAlignment.

    Takes the arguments of refine and issues its warnings. Each SeqRecord has the record's name as its id
    and no description. Raises ImportError when Biopython cannot be imported.
    """
    from Bio.Align import MultipleSeqAlignment
    from Bio.Seq import Seq
    from Bio.SeqRecord import SeqRecord

    refined, messages = _refined(sequences, start, penalties, parameters, matrices, iterations, threads, polish,
                                 alphabet, verbose)
    _issue(messages)
    return MultipleSeqAlignment([SeqRecord(Seq(text), id=name, description="") for name, text in refined])
