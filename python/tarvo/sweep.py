"""Experiments of many runs through the command's sweep."""

from __future__ import annotations

import os
import sqlite3
import tempfile
from pathlib import Path
from typing import Any, List, Mapping, Optional, Sequence, Tuple, Union

import pandas as pd

from ._progress import ProgressChoice, follow
from .read import read
from .run import value_text

PathLike = Union[str, "os.PathLike[str]"]


def _grid_arguments(grid: Mapping[str, Any]) -> List[str]:
    """--set NAME=V1,V2,... per entry; a text "FROM:TO:N" passes as it is."""
    arguments: List[str] = []
    for name, values in grid.items():
        if isinstance(values, str):
            listed = values
        elif isinstance(values, (int, float)):
            listed = value_text(values)
        else:
            listed = ",".join(value_text(value) for value in values)
        arguments += ["--set", f"{name}={listed}"]
    return arguments


def _lhs_arguments(lhs: Union[Mapping[str, Any], Sequence[Any]]) -> List[str]:
    """--lhs N --range NAME=LO:HI ... [--seed S] from {"runs": N, "ranges":
    {name: (low, high)}, "seed": S} or (N, ranges[, seed])."""
    if isinstance(lhs, Mapping):
        runs, ranges, seed = lhs["runs"], lhs["ranges"], lhs.get("seed")
    else:
        runs, ranges, seed = (list(lhs) + [None])[:3]
    arguments = ["--lhs", str(int(runs))]
    for name, (low, high) in ranges.items():
        arguments += ["--range", f"{name}={value_text(low)}:{value_text(high)}"]
    if seed is not None:
        arguments += ["--seed", str(int(seed))]
    return arguments


def sweep(model: str, base: Optional[PathLike] = None, grid: Optional[Mapping[str, Any]] = None,
          lhs: Optional[Union[Mapping[str, Any], Tuple[Any, ...]]] = None,
          plan: Optional[Union[PathLike, pd.DataFrame]] = None, jobs: Optional[int] = None,
          out: Optional[PathLike] = None, replicates: Optional[int] = None,
          progress: ProgressChoice = True) -> pd.DataFrame:
    """Runs a plan of many runs of a model, each in a folder of its own, on
    several cores, and returns the results of every run joined with the run
    table (the planned values, status, message, seconds, host).

    base: a folder with the base inputs (default: the bundled example).
    grid: {name: values}, every combination of the values (a text
      "FROM:TO:N" gives N evenly spaced values).
    lhs: a Latin hypercube, {"runs": N, "ranges": {name: (low, high)},
      "seed": S}.
    plan: a table of runs, a CSV file or a DataFrame with registry names as
      columns.
    jobs: runs at once (default: every core). replicates: copies of every
    plan point with seeds 1..K (the gap model).
    out: the sweep folder (default: a new temporary one); running the same
      sweep into it again resumes it.
    progress: True shows the sweep's progress while it runs (a bar in a
      notebook, a line at every tenth of the runs on standard error
      elsewhere); False hides it; a function f(done, total, line) receives
      it instead. The DataFrame's ``attrs["out"]`` names
      it, and ``attrs["runs"]`` holds the run table itself, failed runs
      included.
    """
    folder = Path(out) if out is not None else Path(tempfile.mkdtemp(prefix=f"tarvo-sweep-{model}-"))
    arguments = ["sweep", model]
    if base is not None:
        arguments.append(os.fspath(base))
    arguments += ["-o", str(folder)]
    if grid:
        arguments += _grid_arguments(grid)
    if lhs is not None:
        arguments += _lhs_arguments(lhs)
    if jobs is not None:
        arguments += ["-j", str(int(jobs))]
    if replicates is not None:
        arguments += ["--replicates", str(int(replicates))]
    with tempfile.TemporaryDirectory(prefix="tarvo-plan-") as scratch:
        if isinstance(plan, pd.DataFrame):
            plan_path = Path(scratch) / "plan.csv"
            plan.to_csv(plan_path, index=False)
            arguments += ["--plan", str(plan_path)]
        elif plan is not None:
            arguments += ["--plan", os.fspath(plan)]
        follow(arguments, progress)
    database = folder / "results.sqlite"
    table = read(database)
    table.attrs["out"] = str(folder)
    table.attrs["runs"] = read_runs(database)
    return table


def read_runs(database: PathLike) -> pd.DataFrame:
    """The run table of a sweep's database: one row per run, failed runs
    included."""
    connection = sqlite3.connect(f"{Path(database).resolve().as_uri()}?mode=ro", uri=True)
    try:
        return pd.read_sql_query("SELECT * FROM runs ORDER BY run", connection)
    finally:
        connection.close()
