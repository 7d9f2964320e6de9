"""Sensitivity studies: Morris screening of the river model returns its
table of indices; a refused range raises before anything runs."""

import pytest

import tarvo

COLUMNS = ["round", "runs", "output", "statistic", "parameter", "index_name", "value", "low", "high", "flag"]


@pytest.fixture
def studies(needs):
    needs("sensitivity")


def test_a_morris_study_returns_its_indices_and_an_unused_input_gets_none(tmp_path, studies):
    # The bundled river example uses Smith's light model, so the optimal
    # light of Steele's model is read and never used.
    out = tmp_path / "study"
    seen = []
    table = tarvo.sensitivity("river", {"growth_max": (0.05, 0.2), "steele_opt": (100, 300)}, "chlorophyll",
                              method="morris", trajectories=8, bootstrap=100, jobs=2, out=out,
                              progress=lambda done, total, line: seen.append((done, total, line)))
    # The runs' progress reaches the caller, up to the last of the 24, in
    # lines that name the study.
    assert seen and seen[-1][:2] == (24, 24)
    assert seen[-1][2].startswith("tarvo sensitivity: 24/24 runs stored")
    assert list(table.columns) == COLUMNS
    assert table.attrs["out"] == str(out)
    assert set(table["index_name"]) == {"mu", "mu_star", "sigma"}
    assert set(table["parameter"]) == {"growth_max", "steele_opt"}
    mu_star = table[table["index_name"] == "mu_star"].set_index("parameter")["value"]
    assert mu_star["steele_opt"] == 0
    assert mu_star["growth_max"] > 0
    assert (table["runs"] == 24).all()
    assert tarvo.read_sensitivity(out / "results.sqlite").equals(table)


def test_a_range_the_entry_cannot_take_is_refused_before_anything_runs(tmp_path, studies):
    with pytest.raises(tarvo.InputError) as raised:
        tarvo.sensitivity("river", {"c_per_chl": (0, 40)}, ["chlorophyll"], n=16, out=tmp_path / "out")
    assert "c_per_chl" in raised.value.message
    assert not (tmp_path / "out" / "results.sqlite").exists()
    with pytest.raises(tarvo.UsageError, match="power of two"):
        tarvo.sensitivity("river", {"depth": (1, 4)}, ["chlorophyll"], n=100, out=tmp_path / "out")
