"""Finding the tarvo command and calling it in a child process.

Every model run happens in a child process, in a directory of its own, so a
refused input never ends the interpreter, two runs never share a working
directory, and an interrupt (Ctrl-C, a notebook's stop button) ends the run.
"""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
from dataclasses import dataclass
from pathlib import Path
from typing import List, Optional, Sequence

from .errors import InputError, OutputError, TarvoError

# Exit statuses of the command: a refused input (or a usage error), and a
# result file that could not be written.
INPUT_ERROR_STATUS = 2
OUTPUT_ERROR_STATUS = 3

# How long an interrupted command may take to stop in order before it is
# killed.
_STOP_GRACE_SECONDS = 5.0


@dataclass
class Completed:
    """What one call of the command did."""

    arguments: List[str]
    status: int
    out: str
    err: str


def _executable(path: Path) -> bool:
    return path.is_file() and os.access(path, os.X_OK)


def command_path() -> Path:
    """The tarvo command this package calls.

    In this order: the program named by ``TARVO_COMMAND``; the command beside
    the library named by ``TARVO_LIBRARY`` (``<prefix>/bin/tarvo`` for
    ``<prefix>/lib/libtarvo.so``, ``app/tarvo`` in a build tree); the command
    installed with this package (``<prefix>/bin/tarvo``); in a source
    checkout, its ``build/app/tarvo`` or the ``tarvo`` script that builds it;
    ``tarvo`` on the ``PATH``.
    """
    chosen = os.environ.get("TARVO_COMMAND")
    if chosen:
        path = Path(chosen)
        if not _executable(path):
            raise TarvoError(f"TARVO_COMMAND names {chosen}, which is not an executable program")
        return path
    candidates: List[Path] = []
    library = os.environ.get("TARVO_LIBRARY")
    if library:
        folder = Path(library).resolve().parent
        # <prefix>/lib or <prefix>/lib/<multiarch> of an installation, or a
        # build folder.
        candidates += [folder.parent / "bin" / "tarvo", folder.parent.parent / "bin" / "tarvo",
                       folder / "app" / "tarvo", folder / "tarvo"]
    here = Path(__file__).resolve().parent
    candidates += [parent / "bin" / "tarvo" for parent in list(here.parents)[:5]]
    checkout = here.parent.parent
    if (checkout / "CMakeLists.txt").is_file():
        candidates += [checkout / "build" / "app" / "tarvo", checkout / "tarvo"]
    for candidate in candidates:
        if _executable(candidate):
            return candidate
    found = shutil.which("tarvo")
    if found:
        return Path(found)
    raise TarvoError("the tarvo command was not found; install tarvo (cmake --install), or set "
                     "TARVO_COMMAND to the command or TARVO_LIBRARY to the installed libtarvo.so")


def _stop(process: subprocess.Popen) -> None:
    """Ends the command and every process it started: an interrupt first, so
    that it can leave its files in order, then a kill."""
    for stop_signal in (signal.SIGINT, signal.SIGKILL):
        try:
            os.killpg(process.pid, stop_signal)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(timeout=_STOP_GRACE_SECONDS)
            return
        except subprocess.TimeoutExpired:
            continue
    process.wait()


def call(arguments: Sequence[str], cwd: Optional[os.PathLike] = None) -> Completed:
    """Runs the tarvo command with these arguments (a list, never a shell
    line) and returns what it did. The command runs in a process group of its
    own, ended with everything it started when the caller is interrupted."""
    program = command_path()
    listed = [str(argument) for argument in arguments]
    process = subprocess.Popen([str(program), *listed], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=cwd, start_new_session=True, text=True,
                               encoding="utf-8", errors="replace")
    try:
        out, err = process.communicate()
    except BaseException:
        _stop(process)
        raise
    return Completed(listed, process.returncode, out, err)


def checked(arguments: Sequence[str], cwd: Optional[os.PathLike] = None) -> Completed:
    """Like call, but a failure raises: InputError for a refused input,
    OutputError for a result file that could not be written, TarvoError for
    anything else."""
    done = call(arguments, cwd)
    if done.status == 0:
        return done
    message = done.err.strip() or done.out.strip() or f"tarvo {' '.join(done.arguments)} failed"
    if done.status == INPUT_ERROR_STATUS:
        raise InputError(message, done.status, done.arguments)
    if done.status == OUTPUT_ERROR_STATUS:
        raise OutputError(message, done.status, done.arguments)
    raise TarvoError(message, done.status, done.arguments)
