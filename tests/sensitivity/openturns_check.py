#!/usr/bin/env python3
"""The first-order and total indices of tarvo's estimators against those of
OpenTURNS (Debian's python3-openturns) on the same design and outputs, to
1e-9: the first-order indices against its Mauntz-Kucherenko estimator (the
form Saltelli 2010 recommends, which OpenTURNS names after Sobol 2007; its
class named Saltelli is the older 2002 estimator), the total indices against
its Jansen estimator.

    openturns_check.py DESIGN_OUTPUTS WORK

Exits with 77 (skipped) when openturns cannot be imported."""

import csv
import os
import subprocess
import sys

SKIPPED = 77
TOLERANCE = 1e-9


def rows(path):
    with open(path, newline="") as handle:
        return [[float(cell) for cell in row] for row in csv.reader(handle)]


def compare(program, work, function, size, seed, ot):
    folder = os.path.join(work, f"{function}-{size}-{seed}")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([program, function, str(size), str(seed), folder], check=True)
    design = ot.Sample(rows(os.path.join(folder, "design.csv")))
    outputs = ot.Sample(rows(os.path.join(folder, "outputs.csv")))
    ours = rows(os.path.join(folder, "indices.csv"))
    first = ot.MauntzKucherenkoSensitivityAlgorithm(design, outputs, size).getFirstOrderIndices()
    total = ot.JansenSensitivityAlgorithm(design, outputs, size).getTotalOrderIndices()
    faults = []
    for (parameter, s1, st), theirs_s1, theirs_st in zip(ours, first, total):
        for name, mine, theirs in (("S1", s1, theirs_s1), ("ST", st, theirs_st)):
            if not abs(mine - theirs) <= TOLERANCE:
                faults.append(f"{function}, N {size}, seed {seed}: {name} of parameter {int(parameter)}: "
                              f"tarvo {mine!r}, openturns {theirs!r}")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import openturns as ot
    except ImportError:
        print("openturns is not installed (Debian: python3-openturns); skipped")
        return SKIPPED
    program, work = sys.argv[1], sys.argv[2]
    faults = []
    for function, size, seed in (("ishigami", 256, 1), ("ishigami", 1024, 7), ("g", 512, 3)):
        faults += compare(program, work, function, size, seed, ot)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("tarvo's indices are those of openturns to 1e-9")
    return 0


if __name__ == "__main__":
    sys.exit(main())
