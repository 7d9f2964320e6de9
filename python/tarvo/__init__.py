"""tarvo: the five ecological models of the tarvo library from Python.

Every function calls the ``tarvo`` command in a child process: a refused
input raises InputError and the interpreter goes on, every run has a folder
of its own, and an interrupt ends a run. Results come back as pandas
DataFrames in the tidy layout of ``tarvo export``.

    import tarvo
    result = tarvo.run("river", values={"time_step": 0.05})
    result.results.head()
"""

from .errors import InputError, OutputError, TarvoError, UsageError
from .models import example, inputs, models
from .read import read
from .report import report
from .run import Result, run
from .sensitivity import read_sensitivity, sensitivity
from .sweep import sweep

__all__ = ["InputError", "OutputError", "Result", "TarvoError", "UsageError", "example", "inputs", "models", "read",
           "read_sensitivity", "report", "run", "sensitivity", "sweep"]
__version__ = "1.0.0"
