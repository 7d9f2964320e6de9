"""After `cmake --install`, the package imports from the prefix's
site-packages and finds the installed command and library by itself."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import has_subcommand


def test_the_installed_package_finds_the_installed_command(tmp_path):
    build = os.environ.get("TARVO_BUILD_DIR")
    site = os.environ.get("TARVO_PYTHON_INSTALL_DIR")
    if not build or not site:
        pytest.skip("the build's test run names the build folder and the package's install folder")
    installed = subprocess.run(["cmake", "--install", build, "--prefix", str(tmp_path)], capture_output=True,
                               text=True)
    assert installed.returncode == 0, installed.stderr
    environment = {name: value for name, value in os.environ.items() if not name.startswith("TARVO_")}
    environment["PYTHONPATH"] = str(tmp_path / site)
    script = ("import sys, tarvo\n"
              "from tarvo.command import command_path\n"
              "print(tarvo.__file__)\n"
              "print(command_path())\n"
              "print(tarvo.models()['built'].all())\n"
              "if sys.argv[1] == 'run':\n"
              "    print(len(tarvo.run('cerio').results) > 0)\n")
    with_run = "run" if has_subcommand("export") else "no"
    done = subprocess.run([sys.executable, "-c", script, with_run], cwd="/", env=environment, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert Path(lines[0]) == tmp_path / site / "tarvo" / "__init__.py"
    assert Path(lines[1]) == tmp_path / "bin" / "tarvo"
    assert lines[2] == "True"
    if with_run == "run":
        assert lines[3] == "True"
