"""One HTML page about an experiment, through the command's report."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Optional, Sequence, Union

from .command import checked

PathLike = Union[str, "os.PathLike[str]"]


def report(out: PathLike, file: Optional[PathLike] = None, outputs: Optional[Sequence[str]] = None) -> Path:
    """Writes the report of the experiment in the folder ``out`` (a sweep, a
    sensitivity analysis or a calibration) and returns the page's path.

    The page opens from disk with no network: provenance, the runs and their
    failures, every output's median and 25-75 %, 5-95 % bands over time, its
    mean over each run against every varied input, and the method's own
    charts (indices and their convergence; the search, the best run against
    the observations, the Pareto front).

    file: the page (default: ``out/report.html``).
    outputs: only these result columns (registry names; "name[*]" for every
      index).
    """
    arguments = ["report", os.fspath(out)]
    if file is not None:
        arguments += ["-o", os.fspath(file)]
    if outputs:
        arguments += ["--outputs", ",".join(outputs)]
    done = checked(arguments)
    return Path(done.out.strip())
