"""The report of a sweep: the page written where asked, and an error for a
folder that holds no experiment."""

import pytest

import tarvo


@pytest.fixture
def reports(needs):
    needs("sweep", "report")


def test_the_report_of_a_sweep_is_one_page_beside_it_or_where_asked(tmp_path, reports):
    out = tmp_path / "out"
    tarvo.sweep("river", grid={"depth": [1, 2]}, jobs=2, out=out)
    page = tarvo.report(out)
    assert page == out / "report.html"
    text = page.read_text()
    assert text.startswith("<!DOCTYPE html>")
    assert '"title":"dissolved nitrogen (mg/l)"' in text
    chosen = tarvo.report(out, file=tmp_path / "nitrogen.html", outputs=["nitrogen"])
    assert chosen == tmp_path / "nitrogen.html"
    assert '"name":"phosphorus"' not in chosen.read_text()


def test_a_folder_without_an_experiment_is_an_error(tmp_path, reports):
    with pytest.raises(tarvo.TarvoError, match="holds no results.sqlite"):
        tarvo.report(tmp_path)
