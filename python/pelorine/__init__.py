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

import os
from collections.abc import Mapping

from ._pelorine import __version__
from ._pelorine import refine as _refine

__all__ = ["refine", "refine_alignment", "PENALTY_NAMES", "__version__"]

#: The six values of the explicit mode, in the order of Pelorin's options
#: -q -w -e -r -f -c.
PENALTY_NAMES = ("HGOP", "HGEP", "VGOP", "VGEP", "bonusFactor", "coefficient")


def _record(item, what, index):
    if hasattr(item, "id") and hasattr(item, "seq"):
        return str(item.id), str(item.seq)
    if isinstance(item, (tuple, list)) and len(item) == 2 and all(isinstance(x, str) for x in item):
        return item[0], item[1]
    raise TypeError(
        f"{what}[{index}] is neither a (name, text) pair of strings nor a record with .id and .seq: {item!r}"
    )


def _records(items, what):
    if isinstance(items, (str, bytes)):
        raise TypeError(f"{what} is a list of records, not a string")
    return [_record(item, what, index) for index, item in enumerate(items)]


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
        values = [penalties[name] for name in PENALTY_NAMES]
    else:
        values = list(penalties)
        if len(values) != 6:
            raise ValueError(f"penalties needs six values ({', '.join(PENALTY_NAMES)}), not {len(values)}")
    return tuple(float(value) for value in values)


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
           threads=None, polish=False, verbose=False):
    """Refine the starting alignment of the sequences; return [(name, aligned text), ...].

    sequences: the sequences, and start: the starting alignment (rows with '-' for
        gaps), each a list of (name, text) pairs or of records with .id and .seq
        (Biopython's SeqRecord; a MultipleSeqAlignment is such a list).
    penalties: the six values of Pelorin's explicit mode, as a mapping with the keys
        of PENALTY_NAMES or a sequence in that order (-q -w -e -r -f -c).
    parameters, matrices: a parameters file, and a substitution-matrix file for both
        matrices or a pair (motif matrix, aligning matrix), as Pelorin's -p, -m, -l.
    iterations: the most runs of the estimation mode (Pelorin's -t). The start is
        not rewritten between runs (as with a Pelorin output file other than the
        starting alignment), so a second run would repeat the first: one run
        gives the result.
    threads: the engine's threads for this call (None: OMP_NUM_THREADS or the
        processor count); the result is the same for any number.
    polish: the polishing stage on the refined alignment (Pelorin's --polish).
    verbose: print Pelorin's progress lines (standard output) and warnings
        (standard error); otherwise nothing is printed.

    The mode follows Pelorin's rule: parameters with matrices give the
    parameters-file mode; else penalties give the explicit mode; else the
    parameters are estimated from the starting alignment, with at most
    `iterations` runs. The result holds one record per input sequence, in input
    order, exactly as Pelorin writes them for the same records and options.

    Raises ValueError for input or options Pelorin refuses and OSError for a file
    that cannot be opened or read, with Pelorin's message text (its line end
    included); in it the two lists are named "<sequences>" and "<start>";
    TypeError for arguments of the wrong kind. The interpreter lock is released
    while the engine runs, so calls on several threads run at once.
    """
    parameters_file = _path(parameters, "parameters")
    motif, aligning = _matrices(matrices)
    if (parameters_file is None) != (motif is None and aligning is None):
        raise ValueError("parameters and matrices go together: the parameters-file mode needs both")
    if threads is None:
        threads = 0
    elif isinstance(threads, bool) or not isinstance(threads, int) or threads < 1:
        raise ValueError(f"threads needs a whole number of threads, at least 1; {threads!r} is not one")
    if isinstance(iterations, bool) or not isinstance(iterations, int) or iterations < 1:
        raise ValueError(f"iterations needs a whole number of runs, at least 1; {iterations!r} is not one")
    return _refine(_records(sequences, "sequences"), _records(start, "start"), _penalties(penalties),
                   parameters_file, motif, aligning, iterations, threads, bool(polish), bool(verbose))


def refine_alignment(sequences, start, **options):
    """As refine, but return the refined alignment as a Biopython MultipleSeqAlignment.

    Takes the arguments of refine. Each SeqRecord has the record's name as its id
    and no description. Raises ImportError when Biopython cannot be imported.
    """
    from Bio.Align import MultipleSeqAlignment
    from Bio.Seq import Seq
    from Bio.SeqRecord import SeqRecord

    refined = refine(sequences, start, **options)
    return MultipleSeqAlignment([SeqRecord(Seq(text), id=name, description="") for name, text in refined])
