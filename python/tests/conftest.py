"""Fixtures of the package tests: the package from this checkout, the
command from TARVO_COMMAND or TARVO_LIBRARY (set by the build's test run), and
a skip for a command that lacks a subcommand a test needs."""

import subprocess
import sys
from pathlib import Path

import pytest

CHECKOUT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(CHECKOUT / "python"))

from tarvo.command import command_path  # noqa: E402


def has_subcommand(name: str) -> bool:
    done = subprocess.run([str(command_path()), name, "--help"], capture_output=True, text=True)
    return done.returncode == 0


@pytest.fixture
def needs():
    """needs("export", ...) skips the test when the command lacks one."""
    def check(*names: str) -> None:
        for name in names:
            if not has_subcommand(name):
                pytest.skip(f"this tarvo command has no `{name}`")
    return check


@pytest.fixture
def checkout() -> Path:
    return CHECKOUT


def example_text(model_folder: str, name: str) -> str:
    return (CHECKOUT / "examples" / model_folder / name).read_text()
