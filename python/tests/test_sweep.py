"""Sweeps: a grid, a Latin hypercube, a plan table, a resumed sweep and a
refused plan."""

import pandas as pd
import pytest

import tarvo

from test_run import EXPORT_COLUMNS


@pytest.fixture
def sweeps(needs):
    needs("sweep", "export", "set")


def run_values(table, name):
    return sorted(table.groupby("run")[name].first())


def test_a_grid_gives_every_value_and_the_results_of_each_run(tmp_path, sweeps):
    out = tmp_path / "out"
    table = tarvo.sweep("cerio", grid={"time_step": [0.125, 0.25]}, jobs=2, out=out)
    assert (out / "results.sqlite").is_file()
    assert table.attrs["out"] == str(out)
    assert set(EXPORT_COLUMNS) <= set(table.columns)
    assert {"run", "time_step", "status"} <= set(table.columns)
    assert run_values(table, "time_step") == [0.125, 0.25]
    # A run of the sweep has the results of a separate run with its value.
    alone = tarvo.run("cerio", time_step=0.25).results
    part = table[table["time_step"] == 0.25][EXPORT_COLUMNS].reset_index(drop=True)
    pd.testing.assert_frame_equal(part, alone, check_dtype=False)
    # Reading the database gives the same table; sweeping again stores
    # nothing twice.
    assert tarvo.read(out / "results.sqlite").equals(table)
    again = tarvo.sweep("cerio", grid={"time_step": [0.125, 0.25]}, jobs=2, out=out)
    assert len(again) == len(table)


def test_a_latin_hypercube_is_the_same_for_the_same_seed(tmp_path, sweeps):
    lhs = {"runs": 3, "ranges": {"time_step": (0.1, 0.3)}, "seed": 7}
    first = tarvo.sweep("cerio", lhs=lhs, out=tmp_path / "a")
    second = tarvo.sweep("cerio", lhs=lhs, out=tmp_path / "b")
    assert len(run_values(first, "time_step")) == 3
    assert run_values(first, "time_step") == run_values(second, "time_step")
    assert all(0.1 <= value <= 0.3 for value in run_values(first, "time_step"))


def test_a_plan_table_gives_one_run_per_row(tmp_path, sweeps):
    plan = pd.DataFrame({"time_step": [0.2, 0.1]})
    table = tarvo.sweep("cerio", plan=plan, out=tmp_path / "out")
    assert run_values(table, "time_step") == [0.1, 0.2]


def test_the_progress_of_a_sweep_reaches_the_caller(tmp_path, sweeps, capsys):
    seen = []
    tarvo.sweep("cerio", grid={"time_step": [0.1, 0.125, 0.2, 0.25]}, jobs=2, out=tmp_path / "out",
                progress=lambda done, total, line: seen.append((done, total, line)))
    # A line at every tenth of the runs: each of the four.
    assert [(done, total) for done, total, _ in seen] == [(1, 4), (2, 4), (3, 4), (4, 4)]
    assert seen[-1][2].startswith("tarvo sweep: 4/4 runs stored, 0 failed")
    # Shown on standard error by default, and not at all when asked.
    tarvo.sweep("cerio", grid={"time_step": [0.1, 0.2]}, out=tmp_path / "shown")
    assert "tarvo sweep: 2/2 runs stored" in capsys.readouterr().err
    tarvo.sweep("cerio", grid={"time_step": [0.1, 0.2]}, out=tmp_path / "quiet", progress=False)
    assert capsys.readouterr().err == ""


def test_a_plan_with_an_unknown_name_is_refused_whole(tmp_path, sweeps):
    with pytest.raises(tarvo.InputError) as raised:
        tarvo.sweep("cerio", grid={"time_stpe": [0.1, 0.2]}, out=tmp_path / "out")
    assert "time_stpe" in raised.value.message
    assert not (tmp_path / "out" / "results.sqlite").exists()
