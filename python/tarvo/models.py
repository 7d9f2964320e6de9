"""The models, their bundled examples and their named inputs."""

from __future__ import annotations

import csv
import io
import os
from pathlib import Path
from typing import List, Optional, Union

import pandas as pd

from .command import checked
from .errors import UsageError

PathLike = Union[str, "os.PathLike[str]"]


def read_table(text: str) -> pd.DataFrame:
    """A tab-separated table that the command printed, every cell as text."""
    return pd.read_csv(io.StringIO(text), sep="\t", dtype=str, keep_default_na=False,
                       quoting=csv.QUOTE_NONE)


def models() -> pd.DataFrame:
    """The models of the library, one row each: ``name`` (what the other
    functions take), ``folder``, ``title``, ``entry`` (the entry point),
    ``built`` (whether the library holds it), ``inputs`` and ``results``
    (lists of the file names it reads and writes)."""
    table = read_table(checked(["models", "--tsv"]).out)
    table["built"] = table["built"] == "yes"
    for column in ("inputs", "results"):
        table[column] = table[column].str.split(" ")
    return table


def model_files(model: str, kind: str) -> List[str]:
    """The input (kind "inputs") or result ("results") file names of a model
    given by name or folder name."""
    table = models()
    chosen = table[(table["name"] == model) | (table["folder"] == model)]
    if chosen.empty:
        names = ", ".join(table["name"])
        raise UsageError(f'tarvo: unknown model "{model}"; the models are {names}')
    return list(chosen.iloc[0][kind])


def example(model: str, dir: PathLike, force: bool = False) -> Path:
    """Writes the bundled example input of a model into dir (created when
    missing) and returns dir. Input files already there that are the
    example's own stay as they are, so a script may write it twice; one that
    differs is kept, and the call fails (TarvoError), unless force is set."""
    arguments = ["example", model, os.fspath(dir)]
    if force:
        arguments.append("--force")
    checked(arguments)
    return Path(dir)


def inputs(model: str, dir: Optional[PathLike] = None) -> pd.DataFrame:
    """Every named input of a model with its value in dir's input files (the
    bundled example when dir is None or holds none), as the command's
    ``inputs --tsv`` lists them: ``name``, ``file``, ``value``, ``unit``,
    ``description`` and the columns that follow. Values are text, as they
    stand in the file."""
    arguments = ["inputs", model]
    if dir is not None:
        arguments.append(os.fspath(dir))
    arguments.append("--tsv")
    return read_table(checked(arguments).out)
