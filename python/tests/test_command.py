"""Finding the command, and what its failures become."""

import stat
from pathlib import Path

import pytest

import tarvo
from tarvo import command


def fake_command(folder: Path, script: str) -> Path:
    path = folder / "tarvo"
    path.write_text("#!/bin/sh\n" + script)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


@pytest.mark.parametrize("status, error", [(2, tarvo.InputError), (3, tarvo.OutputError), (64, tarvo.UsageError),
                                           (1, tarvo.TarvoError), (139, tarvo.TarvoError)])
def test_exit_statuses_become_error_classes(tmp_path, monkeypatch, status, error):
    fake = fake_command(tmp_path, f'echo "tarvo: cerio_inp.txt:2:18: bad" >&2\nexit {status}\n')
    monkeypatch.setenv("TARVO_COMMAND", str(fake))
    with pytest.raises(error) as raised:
        command.checked(["run", "cerio", "x y; rm -rf /"])
    assert type(raised.value) is error
    assert raised.value.message == "tarvo: cerio_inp.txt:2:18: bad"
    assert raised.value.status == status
    # Arguments reach the command as they are, one each, never through a shell.
    assert raised.value.command == ["run", "cerio", "x y; rm -rf /"]


def test_arguments_are_passed_one_by_one(tmp_path, monkeypatch):
    fake = fake_command(tmp_path, 'for a in "$@"; do printf "[%s]" "$a"; done\n')
    monkeypatch.setenv("TARVO_COMMAND", str(fake))
    done = command.checked(["set", "a b", "$(id)", "x=1;y"])
    assert done.out == "[set][a b][$(id)][x=1;y]"


@pytest.mark.parametrize("library_dir", ["lib", "lib/x86_64-linux-gnu", "build"])
def test_the_command_beside_the_library_is_found(tmp_path, monkeypatch, library_dir):
    # An installation's <prefix>/bin beside <prefix>/lib (with or without a
    # multiarch folder), or a build folder's app/.
    program_dir = tmp_path / ("build/app" if library_dir == "build" else "bin")
    program_dir.mkdir(parents=True)
    (tmp_path / library_dir).mkdir(parents=True, exist_ok=True)
    fake = fake_command(program_dir, "exit 0\n")
    (tmp_path / library_dir / "libtarvo.so").write_text("")
    monkeypatch.delenv("TARVO_COMMAND", raising=False)
    monkeypatch.setenv("TARVO_LIBRARY", str(tmp_path / library_dir / "libtarvo.so"))
    assert command.command_path() == fake.resolve()


def test_a_relative_command_is_found_from_where_it_was_named(tmp_path, monkeypatch):
    # Named from tmp_path, called in a run folder elsewhere.
    (tmp_path / "tools").mkdir()
    fake = fake_command(tmp_path / "tools", 'printf "%s" "$PWD"\n')
    run_folder = tmp_path / "runs" / "a"
    run_folder.mkdir(parents=True)
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TARVO_COMMAND", "tools/tarvo")
    assert command.command_path() == fake.resolve()
    assert command.checked(["models"], cwd=run_folder).out == str(run_folder)


def test_a_command_named_without_a_folder_is_looked_up_on_the_path(tmp_path, monkeypatch):
    fake = fake_command(tmp_path, "exit 0\n")
    monkeypatch.setenv("PATH", f"{tmp_path}:/usr/bin:/bin")
    monkeypatch.setenv("TARVO_COMMAND", "tarvo")
    assert command.command_path() == fake.resolve()


def test_a_command_named_that_is_not_there_is_reported(monkeypatch):
    monkeypatch.setenv("TARVO_COMMAND", "/nonexistent/tarvo")
    with pytest.raises(tarvo.TarvoError, match="TARVO_COMMAND"):
        tarvo.models()
