"""Which inputs matter: Sobol indices or Morris screening through the
command's ``tarvo sensitivity``."""

from __future__ import annotations

import os
import sqlite3
import tempfile
from pathlib import Path
from typing import Iterable, List, Mapping, Optional, Sequence, Tuple, Union

import pandas as pd

from ._progress import ProgressChoice, follow
from .run import range_arguments, value_text

PathLike = Union[str, "os.PathLike[str]"]


def _option_arguments(**options: Optional[object]) -> List[str]:
    """--option VALUE for each given option (underscores as dashes)."""
    arguments: List[str] = []
    for name, value in options.items():
        if value is None:
            continue
        option = "-j" if name == "jobs" else "--" + name.replace("_", "-")
        arguments += [option, value_text(value) if isinstance(value, float) else str(value)]
    return arguments


def sensitivity(model: str, ranges: Mapping[str, Tuple[float, float]], outputs: Union[str, Sequence[str]],
                method: str = "sobol", base: Optional[PathLike] = None, log: Iterable[str] = (),
                statistic: Optional[str] = None, at: Optional[float] = None, n: Optional[int] = None,
                trajectories: Optional[int] = None, levels: Optional[int] = None, seed: Optional[int] = None,
                bootstrap: Optional[int] = None, until_width: Optional[float] = None,
                max_runs: Optional[int] = None, jobs: Optional[int] = None, out: Optional[PathLike] = None,
                force: bool = False, progress: ProgressChoice = True) -> pd.DataFrame:
    """Runs a sensitivity study of a model and returns its indices: one row
    per round, output, parameter and index, with the columns round, runs,
    output, statistic, parameter, index_name (S1 and ST for Sobol; mu,
    mu_star and sigma for Morris), value, low and high (its 95 % bootstrap
    interval) and flag ("negative S1", "S1 above ST" or empty).

    ranges: {name: (low, high)}, the inputs varied (names of
      ``tarvo.inputs``); log: the names sampled on a logarithmic scale.
    outputs: result columns ("nitrogen", "basal_area[*]"), a list or one
      comma-separated text.
    method: "sobol" (n groups, a power of two) or "morris" (trajectories
      over levels).
    statistic: "mean" (default), "last", "max" or "min" of a run's printed
      rows; at: the value at a printed time instead.
    until_width: double the design until every interval is narrower, within
      max_runs runs.
    out: the study's folder (default: a new temporary one); calling again
      with the same folder resumes it. ``attrs["out"]`` names it.
    progress: True shows the runs' progress while the study works (a bar in
      a notebook, lines on standard error elsewhere); False is silent; a
      function receives (done, total, line).

    A refused range, output or setting raises InputError before anything
    runs.
    """
    folder = Path(out) if out is not None else Path(tempfile.mkdtemp(prefix=f"tarvo-sensitivity-{model}-"))
    listed = outputs if isinstance(outputs, str) else ",".join(outputs)
    arguments = ["sensitivity", model]
    if base is not None:
        arguments.append(os.fspath(base))
    arguments += ["-o", str(folder), "--method", method, "--outputs", listed]
    arguments += range_arguments(ranges, log)
    arguments += _option_arguments(statistic=statistic, at=at, n=n, trajectories=trajectories, levels=levels,
                                   seed=seed, bootstrap=bootstrap, until_width=until_width, max_runs=max_runs,
                                   jobs=jobs)
    if force:
        arguments.append("--force")
    follow(arguments, progress)
    table = read_sensitivity(folder / "results.sqlite")
    table.attrs["out"] = str(folder)
    return table


def read_sensitivity(database: PathLike) -> pd.DataFrame:
    """The table of indices of a study's database, in the order written."""
    connection = sqlite3.connect(f"{Path(database).resolve().as_uri()}?mode=ro", uri=True)
    try:
        return pd.read_sql_query("SELECT * FROM sensitivity ORDER BY rowid", connection)
    finally:
        connection.close()
