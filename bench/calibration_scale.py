#!/usr/bin/env python3
"""Scale of `tarvo calibrate`: how busy the processors are while a
calibration runs, with runs of the bundled river example's length (a year in
quarter-day steps, a run set of three).

The observations are chlorophyll, zooplankton and fish every 5 days of a run
of the example; the calibration searches three parameters within ±50 % of
their values with -j = the processors. It prints:
- the wall-clock time, the runs and runs per second;
- the processor time the calibration and all its runs used (user and
  system, from the rusage of the command and its waited-for children) as a
  share of wall time × jobs, and the same share from /proc/stat for the
  whole machine over the calibration;
- the share of wall time × jobs the model itself ran (the runs table's
  `seconds`);
and compares the busy share with 85 %. The same settings also check the
recovery at the full budget (each value within 2 % of its range), which the
test suite checks at CI's size.

Only the standard library: the results are read with the sqlite3 module.

    bench/calibration_scale.py [--tarvo build/app/tarvo] [--budget 3000] [--jobs N] [--population N] [--islands N]
"""

import argparse
import csv
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

TRUTH = {"growth_max": 0.1, "graze_max": 1.0, "pred_max": 0.5}
OBSERVED = ("chlorophyll", "zooplankton", "fish")


def machine_busy():
    """(busy, total) jiffies of all processors so far, from /proc/stat."""
    with open("/proc/stat") as stat:
        fields = [int(x) for x in stat.readline().split()[1:]]
    idle = fields[3] + (fields[4] if len(fields) > 4 else 0)
    return sum(fields) - idle, sum(fields)


def tarvo(command, *arguments, cwd):
    done = subprocess.run([command, *arguments], cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"tarvo {' '.join(arguments)} failed:\n{done.stderr}")
    return done.stdout


def observations(command, work):
    tarvo(command, "example", "river", "truth", cwd=work)
    tarvo(command, "set", "truth", *[f"{name}={value}" for name, value in TRUTH.items()], cwd=work)
    tarvo(command, "run", "river", "truth", cwd=work)
    tarvo(command, "export", "truth", "-o", "truth.csv", cwd=work)
    with open(os.path.join(work, "truth.csv")) as table, open(os.path.join(work, "obs.csv"), "w") as out:
        out.write("variable,time,value\n")
        for row in csv.DictReader(table):
            if (row["file"] == "river_out.txt" and row["set_run"] == "1" and row["variable"] in OBSERVED
                    and row["time"] and float(row["time"]) % 5 == 0):
                out.write(f"{row['variable']},{row['time']},{row['value']}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvo", default=os.path.join(SOURCE, "build", "app", "tarvo"))
    parser.add_argument("--budget", type=int, default=3000)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--population", type=int, default=0, help="runs per generation (0: the command's default)")
    parser.add_argument("--islands", type=int, default=0, help="islands of the search (0: the command's default)")
    options = parser.parse_args()
    command = os.path.abspath(options.tarvo)
    work = tempfile.mkdtemp(prefix="tarvo-calibration-bench-")
    try:
        observations(command, work)
        tarvo(command, "example", "river", "base", cwd=work)
        arguments = [command, "calibrate", "river", "base", "-o", "fit", "--observations", "obs.csv",
                     "--budget", str(options.budget), "--seed", "3", "-j", str(options.jobs)]
        if options.population > 0:
            arguments += ["--population", str(options.population)]
        if options.islands > 0:
            arguments += ["--islands", str(options.islands)]
        for name, value in TRUTH.items():
            arguments += ["--range", f"{name}={value / 2}:{value * 1.5}"]
        busy_before, total_before = machine_busy()
        start = time.monotonic()
        process = subprocess.Popen(arguments, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        busy_after, total_after = machine_busy()
        if status != 0:
            sys.exit(f"the calibration failed:\n{process.stderr.read().decode()}")
        store = sqlite3.connect(os.path.join(work, "fit", "results.sqlite"))
        runs, model_seconds = store.execute("SELECT count(*), sum(seconds) FROM runs").fetchone()
        best = store.execute("SELECT value FROM meta WHERE key = 'calibration_best_run'").fetchone()[0]
        found = {name: store.execute(f'SELECT "{name}" FROM calibration WHERE run = ?', (int(best),)).fetchone()[0]
                 for name in TRUTH}
        store.close()
        used = usage.ru_utime + usage.ru_stime
        busy = used / (wall * options.jobs)
        machine = (busy_after - busy_before) / max(total_after - total_before, 1)
        print(f"{runs} runs in {wall:.2f} s ({runs / wall:.0f} runs/s) with -j {options.jobs}")
        print(f"processor time of the calibration and its runs: {used:.2f} s, "
              f"{100 * busy:.0f} % of wall time x jobs")
        print(f"the whole machine over the calibration: {100 * machine:.0f} % busy")
        print(f"the model itself: {model_seconds:.2f} s, {100 * model_seconds / (wall * options.jobs):.0f} %")
        for name, value in TRUTH.items():
            share = abs(found[name] - value) / value
            print(f"{name}: {found[name]:.6g} (known {value}; {100 * share:.2f} % of the range)")
        verdict = "meets" if busy >= 0.85 else "falls short of"
        print(f"busy share {100 * busy:.0f} % {verdict} 85 %")
        return 0 if busy >= 0.85 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
