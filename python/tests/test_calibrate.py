"""Calibration from Python: observations as a DataFrame, the best values and
the history back as DataFrames, refused observations as InputError."""

import shutil

import pandas as pd
import pytest

import tarvo


@pytest.fixture
def calibrations(needs):
    needs("calibrate", "set", "run")


def river_base(tmp_path):
    """The river example with one run instead of a run set."""
    base = tmp_path / "base"
    tarvo.example("river", base)
    tarvo.run("river", base, values={"increment": 0})
    return base


def observed_chlorophyll(tmp_path, base, growth_max):
    """Chlorophyll every 10 days of a run with a known growth_max."""
    truth = tmp_path / "truth"
    shutil.copytree(base, truth)
    rows = tarvo.run("river", truth, values={"growth_max": growth_max}).results
    rows = rows[(rows.file == "river_out.txt") & (rows.variable == "chlorophyll") & (rows.set_run == 1)]
    rows = rows[rows.time.astype(float) % 10 == 0]
    return pd.DataFrame({"variable": rows.variable, "time": rows.time.astype(float),
                         "value": rows.value.astype(float)})


def test_a_calibration_finds_the_known_value_and_returns_its_history(tmp_path, calibrations):
    base = river_base(tmp_path)
    observations = observed_chlorophyll(tmp_path, base, 0.12)
    seen = []
    fit = tarvo.calibrate("river", observations, {"growth_max": (0.05, 0.15)}, base=base, metric="nse",
                          budget=200, seed=2, islands=2, out=tmp_path / "fit",
                          progress=lambda done, total, line: seen.append((done, total)))
    # A report per generation, the runs done of the budget.
    assert seen and seen[-1] == (200, 200)
    assert [done for done, _ in seen] == sorted(done for done, _ in seen)
    assert len(fit.best) == 1
    assert fit.best.loc[0, "growth_max"] == pytest.approx(0.12, abs=0.002)
    assert fit.best.loc[0, "nse"] == pytest.approx(1, abs=1e-3)
    assert len(fit.history) == 200
    assert {"generation", "island", "run", "growth_max", "nse", "objective"} <= set(fit.history.columns)
    assert set(fit.history["island"]) == {0, 1}
    assert fit.best.loc[0, "objective"] == fit.history["objective"].min()
    assert len(fit.observations) == len(observations)
    assert (tmp_path / "fit" / "best" / "river_out.txt").is_file()
    # Calling again with the same arguments finds everything stored.
    again = tarvo.calibrate("river", observations, {"growth_max": (0.05, 0.15)}, base=base, metric="nse",
                            budget=200, seed=2, islands=2, out=tmp_path / "fit")
    pd.testing.assert_frame_equal(again.history, fit.history)


def test_observations_of_an_unknown_variable_are_refused(tmp_path, calibrations):
    base = river_base(tmp_path)
    observations = pd.DataFrame({"variable": ["chlorophyl"], "time": [10.0], "value": [3.0]})
    with pytest.raises(tarvo.InputError) as raised:
        tarvo.calibrate("river", observations, {"growth_max": (0.05, 0.15)}, base=base, out=tmp_path / "fit")
    assert "chlorophyl" in raised.value.message
    assert "line 2" in raised.value.message or ":2:" in raised.value.message
    assert not (tmp_path / "fit" / "results.sqlite").exists()
