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
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, List, Optional, Sequence, Tuple

from .errors import InputError, OutputError, TarvoError, UsageError

# Exit statuses of the command: a refused input, a result file that could not
# be written, and a command line it cannot follow.
INPUT_ERROR_STATUS = 2
OUTPUT_ERROR_STATUS = 3
USAGE_ERROR_STATUS = 64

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


def _named_command(chosen: str) -> Path:
    """The program TARVO_COMMAND names: a path (relative ones from the
    current directory, made absolute so that a run in another folder still
    finds it) or a bare name looked up on the PATH."""
    if os.sep not in chosen:
        found = shutil.which(chosen)
        if found:
            return Path(found).resolve()
    path = Path(chosen).expanduser()
    if not _executable(path):
        raise TarvoError(f"TARVO_COMMAND names {chosen}, which is not an executable program")
    return path.resolve()


def command_path() -> Path:
    """The tarvo command this package calls.

    In this order: the program named by ``TARVO_COMMAND`` (a path, relative
    to the current directory or absolute, or a name on the ``PATH``); the
    command beside the library named by ``TARVO_LIBRARY``
    (``<prefix>/bin/tarvo`` for ``<prefix>/lib/libtarvo.so``, ``app/tarvo``
    in a build tree); the command installed with this package
    (``<prefix>/bin/tarvo``); in a source checkout, its ``build/app/tarvo``
    or the ``tarvo`` script that builds it; ``tarvo`` on the ``PATH``.
    """
    chosen = os.environ.get("TARVO_COMMAND")
    if chosen:
        return _named_command(chosen)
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
    raise TarvoError("the tarvo command was not found: set TARVO_COMMAND to it, or TARVO_LIBRARY to the "
                     "libtarvo.so it was installed with; install tarvo (cmake --install) so that it is on the "
                     "PATH; or use the package from a source checkout, whose build/app/tarvo or ./tarvo it finds")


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


def _read_lines(process: subprocess.Popen, on_line: Callable[[str], None]) -> Tuple[str, str]:
    """Everything the command writes, handing each line of its standard
    output to on_line as it comes; standard error is collected beside it, so
    that neither pipe fills and stalls the command."""
    errors: List[str] = []
    collector = threading.Thread(target=lambda: errors.append(process.stderr.read()), daemon=True)
    collector.start()
    lines: List[str] = []
    for line in process.stdout:
        lines.append(line)
        on_line(line.rstrip("\n"))
    process.wait()
    collector.join()
    return "".join(lines), "".join(errors)


def call(arguments: Sequence[str], cwd: Optional[os.PathLike] = None,
         on_line: Optional[Callable[[str], None]] = None) -> Completed:
    """Runs the tarvo command with these arguments (a list, never a shell
    line) and returns what it did; on_line, when given, receives each line of
    its standard output while it runs. The command runs in a process group of
    its own, ended with everything it started when the caller is
    interrupted."""
    program = command_path()
    listed = [str(argument) for argument in arguments]
    process = subprocess.Popen([str(program), *listed], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=cwd, start_new_session=True, text=True,
                               encoding="utf-8", errors="replace")
    try:
        out, err = process.communicate() if on_line is None else _read_lines(process, on_line)
    except BaseException:
        _stop(process)
        raise
    return Completed(listed, process.returncode, out, err)


def raise_for_status(done: Completed) -> Completed:
    """done itself when the command succeeded; otherwise raises InputError
    for a refused input, OutputError for a result file that could not be
    written, UsageError for a command line it could not follow and
    TarvoError for anything else."""
    if done.status == 0:
        return done
    message = done.err.strip() or done.out.strip() or f"tarvo {' '.join(done.arguments)} failed"
    kinds = {INPUT_ERROR_STATUS: InputError, OUTPUT_ERROR_STATUS: OutputError, USAGE_ERROR_STATUS: UsageError}
    raise kinds.get(done.status, TarvoError)(message, done.status, done.arguments)


def checked(arguments: Sequence[str], cwd: Optional[os.PathLike] = None) -> Completed:
    """Like call, but a failure raises (see raise_for_status)."""
    return raise_for_status(call(arguments, cwd))
