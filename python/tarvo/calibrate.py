"""Calibration against observations through the command's calibrate."""

from __future__ import annotations

import os
import sqlite3
import tempfile
from dataclasses import dataclass
from pathlib import Path
from typing import Iterable, List, Mapping, Optional, Tuple, Union

import pandas as pd

from ._progress import ProgressChoice, follow
from .run import range_arguments, value_text

PathLike = Union[str, "os.PathLike[str]"]


@dataclass
class Calibration:
    """What a calibration found.

    best: one row, the best run: ``run``, ``generation``, one column per
      calibrated input, its metric column(s) and ``objective``.
    history: the table ``calibration`` of the store, one row per run, in the
      order of generations.
    observations: the observations as the calibration stored them.
    out: the calibration folder; ``out/best`` holds the inputs with the best
      values set and their results.
    """

    best: pd.DataFrame
    history: pd.DataFrame
    observations: pd.DataFrame
    out: str


def _search_arguments(algorithm: Optional[str], budget: Optional[int], seed: Optional[int],
                      population: Optional[int], islands: Optional[int], polish: bool,
                      jobs: Optional[int]) -> List[str]:
    arguments: List[str] = []
    if algorithm is not None:
        arguments += ["--algorithm", algorithm]
    for option, number in (("--budget", budget), ("--seed", seed), ("--population", population),
                           ("--islands", islands), ("-j", jobs)):
        if number is not None:
            arguments += [option, str(int(number))]
    if polish:
        arguments.append("--polish")
    return arguments


def calibrate(model: str, observations: Union[pd.DataFrame, PathLike], ranges: Mapping[str, Tuple[float, float]],
              base: Optional[PathLike] = None, metric: str = "kge", log: Iterable[str] = (),
              weights: Optional[Mapping[str, float]] = None, algorithm: Optional[str] = None,
              budget: Optional[int] = None, seed: Optional[int] = None, population: Optional[int] = None,
              islands: Optional[int] = None, polish: bool = False, jobs: Optional[int] = None,
              out: Optional[PathLike] = None,
              progress: ProgressChoice = True) -> Calibration:
    """Searches the values of a model's named inputs within ranges that make
    its results reproduce observations; every evaluation is a stored run.

    observations: a DataFrame (or CSV file) with the columns variable, time,
      value and optionally weight or sd, file, set_run.
    ranges: {name: (low, high)} of the inputs to calibrate; log names those
      searched on a log scale.
    metric: "kge", "kge2012", "nse", "rmse", "pbias" or "loglik"; weights:
      {variable: weight} of the variables in the sum of their metrics.
    algorithm: "pso_gen" (default), "gaco", or "nsga2" (each variable an
      objective of its own); budget: the most runs; seed: the same seed
      gives the same calibration; population: runs per generation of an
      island; islands: populations searched apart at once (default one per
      500 runs of the budget, at most 6); polish: a local search from the
      best point.
    out: the calibration folder (default: a new temporary one); calling
      again with the same arguments after an interruption carries on.
    progress: True shows the runs done of the budget while the search works
      (a bar in a notebook, lines on standard error elsewhere); False is
      silent; a function receives (done, total, line).
    """
    folder = Path(out) if out is not None else Path(tempfile.mkdtemp(prefix=f"tarvo-calibrate-{model}-"))
    arguments = ["calibrate", model]
    if base is not None:
        arguments.append(os.fspath(base))
    arguments += ["-o", str(folder), "--metric", metric]
    arguments += range_arguments(ranges, log)
    if weights:
        arguments += ["--weights", ",".join(f"{name}={value_text(w)}" for name, w in weights.items())]
    arguments += _search_arguments(algorithm, budget, seed, population, islands, polish, jobs)
    # The observations go to the command as a file that stays with the
    # calibration, so that calling again finds the same observations.
    if isinstance(observations, pd.DataFrame):
        folder.mkdir(parents=True, exist_ok=True)
        observations_path = folder / "observations.csv"
        observations.to_csv(observations_path, index=False)
    else:
        observations_path = Path(observations)
    arguments += ["--observations", str(observations_path)]
    follow(arguments, progress)
    return read_calibration(folder)


def read_calibration(out: PathLike) -> Calibration:
    """The best run, the history and the observations of the calibration in
    the folder out."""
    database = Path(out) / "results.sqlite"
    connection = sqlite3.connect(f"{database.resolve().as_uri()}?mode=ro", uri=True)
    try:
        history = pd.read_sql_query("SELECT * FROM calibration ORDER BY generation, run", connection)
        observations = pd.read_sql_query("SELECT * FROM calibration_observations", connection)
        meta = dict(connection.execute("SELECT key, value FROM meta").fetchall())
    finally:
        connection.close()
    best_run = int(meta.get("calibration_best_run", "0"))
    best = history[history["run"] == best_run].reset_index(drop=True)
    return Calibration(best=best, history=history, observations=observations, out=str(out))
