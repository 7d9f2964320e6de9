"""After `cmake --install`, the package imports from the prefix's
site-packages and finds the installed command and library by itself; after
`pip install` (plain or editable) it imports from where pip put it."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import has_subcommand
from tarvo.command import command_path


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


def _packaging_tools_or_skip():
    script = ("import importlib.util, sys\n"
              "sys.exit(any(importlib.util.find_spec(name) is None for name in ('pip', 'setuptools', 'wheel', 'venv')))")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True)
    if done.returncode != 0:
        pytest.skip("this interpreter lacks pip, setuptools, wheel or venv (Debian: python3-pip "
                    "python3-setuptools python3-wheel python3-venv)")


def _package_copy(checkout, tmp_path):
    """The package's folder without its tests, as a user's pip sees it (a
    copy, so that the build leaves nothing in the checkout)."""
    source = tmp_path / "src"
    shutil.copytree(checkout / "python", source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info",
                                                                               "__pycache__"))
    return source


# What the installed package is asked: where it was imported from, and a run
# through a TARVO_COMMAND relative to the caller's folder.
_INSTALLED_SCRIPT = ("import tarvo\n"
                     "print(tarvo.__file__)\n"
                     "result = tarvo.run('cerio')\n"
                     "print(len(result.results) > 0, result.dir)\n")


def _without_tarvo_settings(command_relative):
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith("TARVO_") and name != "PYTHONPATH"}
    environment["TARVO_COMMAND"] = command_relative
    environment["TARVO_LIBRARY"] = os.environ.get("TARVO_LIBRARY", "")
    return environment


@pytest.mark.parametrize("editable", [False, True], ids=["pip install", "pip install -e"])
def test_pip_installs_the_package_and_it_finds_a_relative_command(tmp_path, checkout, editable):
    _packaging_tools_or_skip()
    source = _package_copy(checkout, tmp_path)
    if editable:
        venv = tmp_path / "venv"
        made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                              capture_output=True, text=True)
        assert made.returncode == 0, made.stderr
        python = str(venv / "bin" / "python")
        install = [python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "-e", str(source)]
        expected = source / "tarvo" / "__init__.py"
        path_setting = {}
    else:
        python = sys.executable
        site = tmp_path / "site"
        install = [python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--target", str(site),
                   str(source)]
        expected = site / "tarvo" / "__init__.py"
        path_setting = {"PYTHONPATH": str(site)}
    installed = subprocess.run(install, capture_output=True, text=True, cwd=tmp_path)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    relative = os.path.relpath(command_path(), tmp_path)
    environment = {**_without_tarvo_settings(relative), **path_setting}
    done = subprocess.run([python, "-c", _INSTALLED_SCRIPT], cwd=tmp_path, env=environment, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert Path(lines[0]) == expected
    assert lines[1] == "True None"
