#!/usr/bin/env python3
"""Sum-of-pairs (SP) and total-column (TC) scores of a test alignment against a
reference alignment of the same sequences.

SP: of the residue pairs the reference aligns (two residues in one column), the
share the test alignment aligns too. TC: of the reference columns with at least
two residues, the share the test alignment has exactly (the same residues, and no
other, in one column). Records are paired by position and must carry the same
names and, without gaps and upper-cased, the same residues; anything else is
refused, so a score is never taken of an alignment that lost or changed letters.

  bench/sp-score.py REFERENCE.fa TEST.fa [TEST.fa ...]   prints "SP TC file" per test
"""
import sys
from collections import Counter


def read_fasta(path):
    records = []
    name = None
    parts = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith(">"):
                if name is not None:
                    records.append((name, "".join(parts)))
                name, parts = line[1:], []
            elif line:
                parts.append(line)
    if name is not None:
        records.append((name, "".join(parts)))
    return records


def residue_columns(row):
    """The column of each residue of a row, in order."""
    return [c for c, letter in enumerate(row) if letter != "-"]


def check_same_sequences(reference, test, test_path):
    if len(reference) != len(test):
        raise ValueError("%s holds %d records, the reference %d" % (test_path, len(test), len(reference)))
    for k, ((ref_name, ref_row), (test_name, test_row)) in enumerate(zip(reference, test)):
        if ref_name != test_name:
            raise ValueError("%s record %d is named %s, the reference's %s" % (test_path, k + 1, test_name, ref_name))
        if ref_row.replace("-", "").upper() != test_row.replace("-", "").upper():
            raise ValueError("%s record %d (%s) has other residues than the reference" % (test_path, k + 1, test_name))
    lengths = {len(row) for _, row in test}
    if len(lengths) > 1:
        raise ValueError("%s has rows of different lengths" % test_path)


def scores(reference, test):
    """(SP, TC) of test against reference, both lists of (name, row)."""
    # Where the test alignment puts each residue: test_column[k][r] for residue r of record k.
    test_column = [residue_columns(row) for _, row in test]
    ref_width = len(reference[0][1]) if reference else 0
    # The residues of each reference column, as (record, residue number).
    members = [[] for _ in range(ref_width)]
    for k, (_, row) in enumerate(reference):
        for r, c in enumerate(residue_columns(row)):
            members[c].append((k, r))
    # Residues per test column, to tell whether a reproduced column holds extra ones.
    test_width = len(test[0][1]) if test else 0
    test_count = [0] * test_width
    for columns in test_column:
        for c in columns:
            test_count[c] += 1

    ref_pairs = 0
    shared_pairs = 0
    ref_columns = 0
    shared_columns = 0
    for column in members:
        n = len(column)
        if n < 2:
            continue
        ref_pairs += n * (n - 1) // 2
        landing = Counter(test_column[k][r] for k, r in column)
        shared_pairs += sum(m * (m - 1) // 2 for m in landing.values())
        ref_columns += 1
        if len(landing) == 1 and test_count[next(iter(landing))] == n:
            shared_columns += 1
    sp = shared_pairs / ref_pairs if ref_pairs else 1.0
    tc = shared_columns / ref_columns if ref_columns else 1.0
    return sp, tc


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__.strip())
    reference = read_fasta(argv[1])
    for path in argv[2:]:
        test = read_fasta(path)
        try:
            check_same_sequences(reference, test, path)
        except ValueError as error:
            sys.exit("sp-score: %s" % error)
        sp, tc = scores(reference, test)
        print("%.4f %.4f %s" % (sp, tc, path))


if __name__ == "__main__":
    main(sys.argv)
