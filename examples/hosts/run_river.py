#!/usr/bin/env python3
"""A host of the tarvo library in Python, with ctypes.

Runs the river model in a directory that holds its input file
(`tarvo example river DIR` writes one) and shows what the call left behind:
the status it returned, the shared parameter table `param` and the last
run's end values in river_dex.txt.

    python3 run_river.py DIR [LIBRARY]

LIBRARY defaults to $TARVO_LIBRARY, else the installed libtarvo.so.1. The
library reports a bad input file on standard error; a fixed-column model
(semi_, cerio_, morva_) then ends the whole process with status 2, so an
interactive program makes such calls in a child process (multiprocessing).
"""
import ctypes
import ctypes.util
import os
import sys


def load_library(path=None):
    path = path or os.environ.get("TARVO_LIBRARY") or ctypes.util.find_library("tarvo") or "libtarvo.so.1"
    library = ctypes.CDLL(path)
    # int32_t river(void): the status of closing its last result file, 0 when done.
    library.river.restype = ctypes.c_int32
    library.river.argtypes = []
    # int32_t in_as_round(float end, float start, float step): the count rule.
    library.in_as_round.restype = ctypes.c_int32
    library.in_as_round.argtypes = [ctypes.c_float, ctypes.c_float, ctypes.c_float]
    return library


def last_end_line(path):
    """The " end" statistics line of the last run: one value per column."""
    end = None
    with open(path) as dex:
        for line in dex:
            if line.startswith(" end"):
                end = line.split()[1:]
    return end


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    directory = sys.argv[1]
    library = load_library(sys.argv[2] if len(sys.argv) == 3 else None)

    # The models read and write their files in the working directory.
    os.chdir(directory)
    status = library.river()
    print("river returned", status)
    if status != 0:
        sys.exit(1)

    # The parameter table shared by the river and forest succession models:
    # 80 floats, slot 0 the mean water temperature of the river model.
    param = (ctypes.c_float * 80).in_dll(library, "param")
    print("param[0] (mean water temperature):", param[0])
    print("param[20] (phosphorus load, the example's sensitivity slot):", param[20])

    # The example varies the load from 10000 to 30000 in steps of 10000.
    print("runs of the example's run set:", library.in_as_round(30000.0, 10000.0, 10000.0))
    print("end values of the last run:", " ".join(last_end_line("river_dex.txt")))


if __name__ == "__main__":
    main()
