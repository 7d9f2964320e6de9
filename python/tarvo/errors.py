"""The errors a call of the tarvo package raises."""

from __future__ import annotations

from typing import Optional, Sequence


class TarvoError(Exception):
    """A failure of the tarvo command or of a model run.

    ``message`` holds the report as the command or the model wrote it,
    ``status`` the exit status of the command (None when it did not start),
    ``command`` the arguments it was given.
    """

    def __init__(self, message: str, status: Optional[int] = None,
                 command: Optional[Sequence[str]] = None) -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.command = list(command) if command is not None else None


class UsageError(TarvoError):
    """The command was called in a way it cannot follow: an unknown model,
    option or subcommand, a missing argument. Nothing was read or run."""


class InputError(TarvoError):
    """The model, or the command on its behalf, refused an input.

    ``message`` is the report as the model writes it: the file, record,
    column, the offending field and what is wrong.
    """


class OutputError(TarvoError):
    """A result file could not be written; ``message`` names it."""
