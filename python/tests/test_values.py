"""Values given to run: keyword names and the text handed to the command."""

import numpy as np
import pytest

from tarvo.run import entry_name, named_values, value_text


@pytest.mark.parametrize("keyword, name", [
    ("time_step", "time_step"),
    ("dbh_max__2", "dbh_max[2]"),
    ("rate__1_2", "rate[1,2]"),
    ("rate__1__2", "rate[1,2]"),
    ("initial_amount__12", "initial_amount[12]"),
    # Two underscores without indices after them are part of the name.
    ("odd__name", "odd__name"),
    ("trailing__", "trailing__"),
])
def test_keywords_name_registry_entries(keyword, name):
    assert entry_name(keyword) == name


@pytest.mark.parametrize("value, text", [
    (40, "40"),
    (-3, "-3"),
    (0.05, "0.05"),
    (1e-7, "1e-07"),
    (np.float64(0.1), "0.1"),
    # A single-precision number is written as short as it reads back.
    (np.float32(0.05), "0.05"),
    (np.int32(7), "7"),
    ("Egg_mort", "Egg_mort"),
])
def test_values_are_written_so_that_they_read_back(value, text):
    assert value_text(value) == text


@pytest.mark.parametrize("value, error", [(True, TypeError), (float("nan"), ValueError),
                                          (float("inf"), ValueError)])
def test_values_no_model_takes_are_refused(value, error):
    with pytest.raises(error):
        value_text(value)


def test_a_dict_and_keywords_combine_and_keywords_win():
    chosen = named_values({"dbh_max[2]": 40, "time_step": 1}, {"time_step": 2, "rate__1_2": 0.5})
    assert chosen == {"dbh_max[2]": "40", "time_step": "2", "rate[1,2]": "0.5"}
