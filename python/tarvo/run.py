"""One run of a model with named values changed."""

from __future__ import annotations

import math
import numbers
import os
import re
import shutil
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Dict, Iterable, List, Mapping, Optional, Tuple, Union

import pandas as pd

from .command import checked
from .models import example, model_files
from .read import export

PathLike = Union[str, "os.PathLike[str]"]

# A keyword argument for an indexed entry: the name, two underscores, then
# the indices separated by underscores (dbh_max__2 for dbh_max[2], rate__1_2
# or rate__1__2 for rate[1,2]).
_INDEXED_KEYWORD = re.compile(r"(?P<name>.+?)__(?P<indices>\d+(?:_{1,2}\d+)*)")


@dataclass
class Result:
    """What a run left: ``results`` (the tidy table of every result file),
    ``dir`` (the run folder, holding its input and result files; None when
    the run's temporary folder was removed), ``files`` (the result files
    written, by name alone when their folder was removed) and ``seconds``
    (the time the run took)."""

    results: pd.DataFrame
    dir: Optional[Path]
    files: List[Path] = field(default_factory=list)
    seconds: float = 0.0

    def __repr__(self) -> str:
        names = ", ".join(path.name for path in self.files)
        folder = str(self.dir) if self.dir is not None else None
        return (f"Result(dir={folder!r}, files=[{names}], {len(self.results)} values, "
                f"seconds={self.seconds:.3f})")


def entry_name(keyword: str) -> str:
    """The registry name meant by a keyword argument: dbh_max__2 is
    dbh_max[2]; a name without two underscores and digits stands as it is."""
    match = _INDEXED_KEYWORD.fullmatch(keyword)
    if match is None:
        return keyword
    indices = re.split(r"_{1,2}", match.group("indices"))
    return f"{match.group('name')}[{','.join(indices)}]"


def value_text(value: Any) -> str:
    """A value as the command's ``set`` takes it: numbers written so that
    they read back exactly, text as it is."""
    if isinstance(value, bool):
        raise TypeError("a model input takes a number or a text, not True or False")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        number = float(value)
        if not math.isfinite(number):
            raise ValueError(f"a model input takes a finite number, not {number}")
        # A NumPy number prints as short as reads back at its own precision
        # (0.05 for a single-precision 0.05); any other as a double.
        if hasattr(value, "dtype") and not isinstance(value, float):
            return str(value)
        return repr(number)
    return str(value)

def range_arguments(ranges: Mapping[str, Tuple[float, float]], log: Iterable[str]) -> List[str]:
    """--range NAME=LO:HI per entry, --log NAME per logarithmic one (the
    sensitivity study's and the calibration's ranges)."""
    arguments: List[str] = []
    for name, (low, high) in ranges.items():
        arguments += ["--range", f"{name}={value_text(low)}:{value_text(high)}"]
    for name in log:
        arguments += ["--log", name]
    return arguments


def named_values(values: Optional[Mapping[str, Any]], keywords: Mapping[str, Any]) -> Dict[str, str]:
    """Both ways of giving values, as registry names and the text to set."""
    chosen: Dict[str, str] = {}
    for name, value in (values or {}).items():
        chosen[name] = value_text(value)
    for keyword, value in keywords.items():
        chosen[entry_name(keyword)] = value_text(value)
    return chosen


def set_values(dir: PathLike, values: Mapping[str, str]) -> None:
    """Changes the named values in dir's input files; nothing changes when
    one of them is refused (InputError)."""
    if values:
        checked(["set", os.fspath(dir), *[f"{name}={text}" for name, text in values.items()]])


def run(model: str, dir: Optional[PathLike] = None, values: Optional[Mapping[str, Any]] = None,
        keep: bool = False, **named: Any) -> Result:
    """Runs a model and returns its results.

    dir is the run folder: None makes a new temporary folder holding the
    bundled example, removed once its results are read unless keep is True;
    a folder without the model's input files gets the bundled example first,
    and one that holds them is run as it is, so the same call may run twice.
    The named values (registry names, as ``values={"dbh_max[2]": 40}`` or as
    keywords, ``dbh_max__2=40``) are set in its input files before the run.
    A refused input raises InputError, a result file that cannot be written
    OutputError; the interpreter goes on either way. The run happens in a
    child process, which an interrupt ends.
    """
    chosen = named_values(values, named)
    inputs = model_files(model, "inputs")
    temporary = dir is None
    if temporary:
        folder = Path(tempfile.mkdtemp(prefix=f"tarvo-{model}-"))
    else:
        folder = Path(dir)
        folder.mkdir(parents=True, exist_ok=True)
    try:
        return _run_in(model, folder, inputs, chosen, remove=temporary and not keep)
    finally:
        if temporary and not keep:
            shutil.rmtree(folder, ignore_errors=True)


def _run_in(model: str, folder: Path, inputs: List[str], chosen: Mapping[str, str], remove: bool) -> Result:
    """The run of run() in its folder, its results read before the folder
    goes (when remove is set)."""
    if not any((folder / name).exists() for name in inputs):
        example(model, folder)
    set_values(folder, chosen)
    started = time.perf_counter()
    # The model reads its input itself, so that a refusal is reported as the
    # model reports it (the command's own check would report first).
    checked(["run", model, str(folder), "--no-check"])
    seconds = time.perf_counter() - started
    # Only this model's result files: the folder may hold others'.
    files = [folder / name for name in model_files(model, "results") if (folder / name).is_file()]
    table = export(files)
    if remove:
        return Result(table, None, [Path(path.name) for path in files], seconds)
    return Result(table, folder, files, seconds)
