"""A first session with the tarvo package: a run of the river model with one
value changed, a typo caught, a plot of one variable over time, a small sweep
of the cladoceran model and a plot of one statistic against the varied
parameter.

    PYTHONPATH=python /usr/bin/python3 examples/python/walkthrough.py [OUT_DIR]

From a source checkout the package finds build/app/tarvo (or builds it with
./tarvo); after `cmake --install` it finds the installed command. The
figures go to OUT_DIR (default: walkthrough-figures).
"""

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # files only, no window
import matplotlib.pyplot as plt  # noqa: E402

import tarvo  # noqa: E402

out = Path(sys.argv[1] if len(sys.argv) > 1 else "walkthrough-figures")
out.mkdir(parents=True, exist_ok=True)

# The river model's named inputs, with the values of its bundled example.
inputs = tarvo.inputs("river")
print(inputs[["name", "value", "unit"]].head(12).to_string(index=False))

# One run with a deeper reach. The example is a run set of three runs over
# the phosphorus load; each is one set_run in the table.
river = tarvo.run("river", depth=4.5)
print(river)

# A typo in a name is refused before anything runs; the session goes on.
try:
    tarvo.run("river", values={"dpeth": 4.5})
except tarvo.InputError as error:
    print("refused:", error.message.splitlines()[0])

# Phytoplankton carbon over the year, one line per run of the set.
table = river.results
phyto = table[(table["file"] == "river_out.txt") & (table["variable"] == "phyto_carbon") & (table["row"] >= 1)]
figure, axes = plt.subplots(figsize=(7, 4))
for set_run, part in phyto.groupby("set_run"):
    axes.plot(part["time"], part["value"], label=f"run {set_run}")
axes.set_xlabel("time (d)")
axes.set_ylabel(f"phytoplankton carbon ({phyto['unit'].iloc[0]})")
axes.set_title("River reach, depth 4.5 m")
axes.legend()
figure.savefig(out / "river.png", dpi=100)
plt.close(figure)

# A small sweep of the cladoceran model: five values of the adults'
# background mortality, with the example's own run set cut to one run
# (an increment of 0), two runs at a time.
mortality = [0.04, 0.06, 0.08, 0.10, 0.12]
sweep = tarvo.sweep("cerio", grid={"mort_base[3]": mortality, "increment": [0]}, jobs=2)
print(f"{sweep['run'].nunique()} runs in {sweep.attrs['out']}")

# The mean total population of each run (a statistic of cerio_dex.txt)
# against the mortality it ran with.
mean_total = sweep[(sweep["file"] == "cerio_dex.txt") & (sweep["variable"] == "total_avg")]
mean_total = mean_total.sort_values("mort_base[3]")
figure, axes = plt.subplots(figsize=(6, 4))
axes.plot(mean_total["mort_base[3]"], mean_total["value"], marker="o")
axes.set_xlabel("adult background mortality (1/d)")
axes.set_ylabel(f"mean total population ({mean_total['unit'].iloc[0]})")
axes.set_title("Cladoceran population, two years")
figure.savefig(out / "cerio_sweep.png", dpi=100)
plt.close(figure)
print("figures in", out)
