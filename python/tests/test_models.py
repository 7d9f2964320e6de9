"""The models, their examples and their named inputs."""

import pytest

import tarvo

from conftest import example_text

MODELS = {"semi": "semi", "forsucc": "forest_succession", "river": "river", "cerio": "cerio", "morva": "morva"}


def test_every_model_is_listed_with_its_files():
    table = tarvo.models()
    assert list(table["name"]) == list(MODELS)
    assert list(table["folder"]) == list(MODELS.values())
    morva = table.set_index("name").loc["morva"]
    assert morva["inputs"] == ["m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"]
    assert morva["results"] == ["m_print_out.txt", "m_tracer_out.txt"]
    assert table["built"].dtype == bool


@pytest.mark.parametrize("model", list(MODELS))
def test_the_example_is_written_and_kept(tmp_path, model):
    folder = tmp_path / "new" / "folder"
    assert tarvo.example(model, folder) == folder
    inputs = tarvo.models().set_index("name").loc[model, "inputs"]
    for name in inputs:
        assert (folder / name).read_text() == example_text(MODELS[model], name)
    # A second copy would replace the inputs: refused unless forced.
    (folder / inputs[0]).write_text("edited\n")
    with pytest.raises(tarvo.TarvoError):
        tarvo.example(model, folder)
    assert (folder / inputs[0]).read_text() == "edited\n"
    tarvo.example(model, folder, force=True)
    assert (folder / inputs[0]).read_text() == example_text(MODELS[model], inputs[0])


def test_an_unknown_model_is_a_usage_error(tmp_path):
    with pytest.raises(tarvo.UsageError, match='unknown model "rivr" \\(did you mean river\\?\\)'):
        tarvo.example("rivr", tmp_path)
    with pytest.raises(tarvo.UsageError, match='unknown model "lake"'):
        tarvo.run("lake")


def test_an_example_written_twice_is_no_error_and_an_edited_one_is_kept(tmp_path):
    assert tarvo.example("cerio", tmp_path) == tmp_path
    assert tarvo.example("cerio", tmp_path) == tmp_path
    (tmp_path / "cerio_inp.txt").write_text("edited\n")
    with pytest.raises(tarvo.TarvoError, match="differs from the bundled example"):
        tarvo.example("cerio", tmp_path)
    assert (tmp_path / "cerio_inp.txt").read_text() == "edited\n"
    tarvo.example("cerio", tmp_path, force=True)
    assert (tmp_path / "cerio_inp.txt").read_text() == example_text("cerio", "cerio_inp.txt")


@pytest.mark.parametrize("model", list(MODELS))
def test_inputs_list_the_named_entries_with_their_values(tmp_path, needs, model):
    needs("inputs")
    table = tarvo.inputs(model)
    assert list(table.columns[:5]) == ["name", "file", "value", "unit", "description"]
    assert len(table) > 0
    assert table["name"].is_unique
    inputs = tarvo.models().set_index("name").loc[model, "inputs"]
    assert set(table["file"]) <= set(inputs)
    # A folder holding the example lists the same values.
    tarvo.example(model, tmp_path)
    assert tarvo.inputs(model, tmp_path).equals(table)
