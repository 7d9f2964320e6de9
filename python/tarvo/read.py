"""Result files, run folders and sweep databases as one tidy table."""

from __future__ import annotations

import os
import tempfile
from pathlib import Path
from typing import Sequence, Union

import pandas as pd

from .command import checked

PathLike = Union[str, "os.PathLike[str]"]

# Columns of the command's export that hold text; every other column holds
# numbers (or is empty).
_TEXT_COLUMNS = ("model", "file", "variable", "unit", "status", "message", "host")


def read_export(csv_path: PathLike) -> pd.DataFrame:
    """Reads a CSV file written by ``tarvo export``: text columns as text
    (empty where empty), numbers as numbers, with NaN and infinities."""
    present = pd.read_csv(csv_path, nrows=0).columns
    text = {column: str for column in _TEXT_COLUMNS if column in present}
    table = pd.read_csv(csv_path, dtype=text, keep_default_na=False, na_values=["", "NaN"])
    for column in text:
        table[column] = table[column].fillna("")
    return table


def export(paths: Sequence[PathLike]) -> pd.DataFrame:
    """The command's export of these result files, folders or databases."""
    with tempfile.TemporaryDirectory(prefix="tarvo-export-") as scratch:
        table_path = Path(scratch) / "results.csv"
        checked(["export", *[os.fspath(path) for path in paths], "-o", str(table_path)])
        return read_export(table_path)


def read(path: PathLike) -> pd.DataFrame:
    """The results at path as one tidy table, with the columns of ``tarvo
    export``: ``model``, ``file``, ``set_run``, ``row``, ``time``,
    ``variable``, ``value``, ``unit``. path is a result file, a run folder
    (every result file in it), or the ``results.sqlite`` of a sweep (then the
    columns of its run table are joined in)."""
    return export([path])
