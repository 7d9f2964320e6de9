"""Showing the progress a long command reports, where the work is watched.

The command prints a line such as ``tarvo sweep: 30/100 runs stored, 0
failed, 4.1 runs/s, 17 s left`` at every tenth of its runs when its output
is no terminal. ``follow`` hands those lines to a reporter while the command
runs: in a notebook a bar redrawn in place, in a console or a log one line
each on standard error. Every long call of the package (a sweep, and the
analyses built on the engine's runs) goes through it.
"""

from __future__ import annotations

import re
import sys
from typing import Callable, Optional, Sequence, TextIO, Union

from .command import Completed, call, raise_for_status

# "tarvo sweep: 30/100 runs stored, ..." (any subcommand's name after tarvo).
_PROGRESS_LINE = re.compile(r"tarvo [\w-]+: (?P<done>\d+)/(?P<total>\d+) runs\b")

# What the caller may give as progress: True (shown where the session is),
# False or None (silent), or a function receiving (done, total, line).
ProgressChoice = Union[bool, None, Callable[[int, int, str], None]]


class LineReporter:
    """One line per progress report, on a stream (standard error: a console,
    or the log of a batch job)."""

    def __init__(self, stream: Optional[TextIO] = None) -> None:
        self.stream = stream

    def __call__(self, done: int, total: int, line: str) -> None:
        stream = self.stream if self.stream is not None else sys.stderr
        print(line, file=stream, flush=True)


class NotebookReporter:
    """A bar in a Jupyter notebook, redrawn in place under the cell."""

    def __init__(self) -> None:
        from IPython.display import HTML, display  # only in a notebook

        self._html = HTML
        self._handle = display(HTML(""), display_id=True)

    def __call__(self, done: int, total: int, line: str) -> None:
        text = line.split(": ", 1)[-1]
        self._handle.update(self._html(f'<progress value="{done}" max="{max(total, 1)}" style="width: 40ex">'
                                       f'</progress> {text}'))


def in_notebook() -> bool:
    """Whether this interpreter is a notebook's kernel (IPython's ZMQ shell)."""
    shell = sys.modules.get("IPython")
    if shell is None:
        return False
    try:
        return type(shell.get_ipython()).__name__ == "ZMQInteractiveShell"
    except Exception:  # an IPython without a running shell
        return False


def reporter(progress: ProgressChoice) -> Optional[Callable[[int, int, str], None]]:
    """The reporter progress asks for: None when silent."""
    if progress is None or progress is False:
        return None
    if progress is True:
        return NotebookReporter() if in_notebook() else LineReporter()
    return progress


def follow(arguments: Sequence[str], progress: ProgressChoice = True) -> Completed:
    """Runs the command, showing its progress lines as progress asks, and
    raises as ``checked`` does when it fails. Its other output (the summary)
    comes back in the result, as from ``checked``."""
    report = reporter(progress)

    def on_line(line: str) -> None:
        match = _PROGRESS_LINE.match(line)
        if match is not None and report is not None:
            report(int(match.group("done")), int(match.group("total")), line)

    return raise_for_status(call(arguments, on_line=on_line))
