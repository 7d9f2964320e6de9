"""Runs: results, refused inputs that leave the interpreter going, results
that cannot be written, runs side by side, and an interrupted run."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pytest

import tarvo
from tarvo import command

from conftest import CHECKOUT
from test_models import MODELS

EXPORT_COLUMNS = ["model", "file", "set_run", "row", "time", "variable", "value", "unit"]


def model_row(model):
    return tarvo.models().set_index("name").loc[model]


@pytest.mark.parametrize("model", list(MODELS))
def test_a_run_in_a_new_folder_returns_every_result_file_as_a_table(needs, model):
    needs("export")
    result = tarvo.run(model, keep=True)
    assert result.dir.is_dir()
    assert result.dir != Path.cwd()
    expected_files = [result.dir / name for name in model_row(model)["results"]]
    assert result.files == expected_files
    table = result.results
    assert list(table.columns) == EXPORT_COLUMNS
    assert len(table) > 0
    assert set(table["file"]) == {path.name for path in expected_files}
    assert table["value"].dtype.kind == "f"
    # Header numbers stand in set_run 0 or row 0.
    assert (table["set_run"] >= 0).all() and (table["row"] >= 0).all()
    assert (table["row"] >= 1).any()
    assert isinstance(result.seconds, float)
    # The table is the command's export of the run folder, read as it is.
    assert tarvo.read(result.dir).equals(table)


@pytest.mark.parametrize("model", list(MODELS))
def test_a_single_result_file_reads_as_its_part_of_the_folder(needs, model):
    needs("export")
    result = tarvo.run(model, keep=True)
    first = result.files[0]
    alone = tarvo.read(first)
    part = result.results[result.results["file"] == first.name].reset_index(drop=True)
    assert alone.equals(part)


def test_a_folder_shared_with_another_model_gives_only_the_runs_own_results(tmp_path, needs):
    needs("export")
    tarvo.run("cerio", tmp_path)
    river = tarvo.run("river", tmp_path)
    assert set(river.results["model"]) == {"river"}
    assert set(tarvo.read(tmp_path)["model"]) == {"cerio", "river"}


# Inputs the models refuse, written over the example: the file and the text
# the report must hold.
BROKEN = [
    ("semi", "semi_inp.txt", "      5\n   x.10     10  30.00\n", "semi_inp.txt:2"),
    ("forsucc", "forsucc_inp.txt", "Sensitivity dbh_max\nEnd 40\n", "forsucc_inp.txt"),
    ("river", "river_inp.txt", "Sensitivity p_load\nEnd 30000\n", "river_inp.txt"),
    ("cerio", "cerio_inp.txt", "", "cerio_inp.txt:1: End of file"),
    ("morva", "m_species_inp.txt", None, "File 'm_species_inp.txt' does not exist"),
]


def broken_folder(folder, model, name, text):
    tarvo.example(model, folder)
    if text is None:
        (folder / name).unlink()
    else:
        (folder / name).write_text(text)
    return folder


@pytest.mark.parametrize("model, name, text, reported", BROKEN, ids=[case[0] for case in BROKEN])
def test_a_refused_input_raises_and_the_interpreter_goes_on(tmp_path, model, name, text, reported):
    folder = broken_folder(tmp_path / "broken", model, name, text)
    for _ in range(2):
        with pytest.raises(tarvo.InputError) as raised:
            tarvo.run(model, folder)
        assert reported in raised.value.message
        assert raised.value.message.startswith("tarvo: ")
        assert str(raised.value) == raised.value.message
    # No result file was completed, and the working directory is untouched.
    assert Path.cwd() != folder


@pytest.mark.parametrize("model", list(MODELS))
def test_a_result_file_that_cannot_be_written_raises_output_error(tmp_path, model):
    blocked = model_row(model)["results"][0]
    tarvo.example(model, tmp_path)
    (tmp_path / blocked).mkdir()
    with pytest.raises(tarvo.OutputError) as raised:
        tarvo.run(model, tmp_path)
    assert blocked in raised.value.message


def test_runs_side_by_side_never_share_a_folder(needs):
    needs("export")
    before = os.getcwd()
    results = {}

    def one(key):
        results[key] = tarvo.run("cerio", keep=True)

    threads = [threading.Thread(target=one, args=(key,)) for key in range(3)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    folders = {result.dir for result in results.values()}
    assert len(folders) == 3
    tables = [result.results for result in results.values()]
    assert all(table.equals(tables[0]) for table in tables)
    assert os.getcwd() == before


def processes_working_in(folder):
    """Processes whose working directory is folder."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if Path(os.readlink(entry / "cwd")) == folder:
                found.append(int(entry.name))
        except OSError:
            continue
    return found


def test_an_interrupt_ends_the_run_and_every_process_of_it(tmp_path):
    # A gap model run of very many years, started from a child interpreter
    # as a notebook would run it; the interrupt goes to the interpreter only.
    tarvo.example("morva", tmp_path)
    command.checked(["set", str(tmp_path), "years=90000"])
    environment = dict(os.environ, PYTHONPATH=str(CHECKOUT / "python"))
    script = "import sys, tarvo\ntarvo.run('morva', sys.argv[1])\n"
    child = subprocess.Popen([sys.executable, "-c", script, str(tmp_path)], env=environment,
                             stderr=subprocess.PIPE, text=True)
    try:
        for _ in range(600):
            if (tmp_path / "m_tracer_out.txt").exists() or child.poll() is not None:
                break
            time.sleep(0.1)
        assert child.poll() is None, child.stderr.read()
        assert processes_working_in(tmp_path.resolve())
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
    assert child.returncode != 0
    assert "KeyboardInterrupt" in err
    assert processes_working_in(tmp_path.resolve()) == []
    assert not (tmp_path / "m_print_out.txt").exists() or \
        (tmp_path / "m_print_out.txt").stat().st_size < 10_000_000


def test_a_run_without_a_folder_leaves_none_behind(tmp_path, monkeypatch, needs):
    needs("export")
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    tempfile.tempdir = None
    try:
        result = tarvo.run("cerio")
        assert result.dir is None
        assert [path.name for path in result.files] == ["cerio_out.txt", "cerio_dex.txt"]
        assert len(result.results) > 0
        assert list(tmp_path.iterdir()) == []
        # A refused run leaves none behind either.
        with pytest.raises(tarvo.InputError):
            tarvo.run("cerio", time_step=-1)
        assert list(tmp_path.iterdir()) == []
        kept = tarvo.run("cerio", keep=True)
        assert kept.dir.parent == tmp_path and (kept.dir / "cerio_out.txt").is_file()
    finally:
        tempfile.tempdir = None


def test_a_run_in_the_same_folder_twice_gives_the_same_results(tmp_path, needs):
    needs("export", "set")
    first = tarvo.run("cerio", tmp_path, time_step=0.125)
    second = tarvo.run("cerio", tmp_path, time_step=0.125)
    assert second.results.equals(first.results)


def test_values_reach_the_input_files_and_the_results(tmp_path, needs):
    needs("export", "set", "inputs")
    listed = tarvo.inputs("cerio").set_index("name")
    assert "time_step" in listed.index
    plain = tarvo.run("cerio")
    changed = tarvo.run("cerio", tmp_path, time_step=0.125)
    assert float(tarvo.inputs("cerio", tmp_path).set_index("name").loc["time_step", "value"]) == 0.125
    assert not changed.results["value"].equals(plain.results["value"])
    # The same value given as a dict gives the same run.
    again = tarvo.run("cerio", values={"time_step": 0.125})
    assert again.results.equals(changed.results)


def test_a_refused_value_changes_no_file(tmp_path, needs):
    needs("set")
    tarvo.example("cerio", tmp_path)
    before = (tmp_path / "cerio_inp.txt").read_text()
    with pytest.raises(tarvo.InputError) as raised:
        tarvo.run("cerio", tmp_path, values={"time_stpe": 0.1})
    assert "time_stpe" in raised.value.message
    with pytest.raises(tarvo.InputError):
        tarvo.run("cerio", tmp_path, time_step=-1)
    assert (tmp_path / "cerio_inp.txt").read_text() == before
    assert not (tmp_path / "cerio_out.txt").exists()
