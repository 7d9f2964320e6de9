"""The walkthrough runs from a checkout and writes its figures."""

import os
import subprocess
import sys

from conftest import CHECKOUT


def test_the_walkthrough_writes_both_figures(tmp_path, needs):
    needs("inputs", "set", "export", "sweep")
    environment = dict(os.environ, PYTHONPATH=str(CHECKOUT / "python"), MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, str(CHECKOUT / "examples" / "python" / "walkthrough.py"), str(tmp_path)],
                          cwd=tmp_path, env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "refused: tarvo: dpeth" in done.stdout
    for name in ("river.png", "cerio_sweep.png"):
        assert (tmp_path / name).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", name
