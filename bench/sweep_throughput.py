#!/usr/bin/env python3
"""Throughput of `tarvo sweep`: a sweep of short gap-model runs (about 50 ms
each: the bundled example forest over fewer years), with -j 1, 2, 4 and every
processor.

For each number of jobs it prints the runs per second, the model's own time
per run (the runs table's `seconds`), and the sweep's overhead per run: the
wall-clock time each run took of one job slot beyond the model's time
(starting the run's process, copying the base inputs, setting the values,
reading the result files and storing them). It then compares the overhead
with 10 % of a run and each rate with 0.8 x jobs x the one-job rate.

Only the standard library: the results are read with the sqlite3 module.

    bench/sweep_throughput.py [--tarvo build/app/tarvo] [--runs 200] [--years 65]
                              [--jobs 1,2,4,15]
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def short_forest(tarvo, base, years):
    """The bundled gap-model example, `years` long, written into base by the
    command itself, so that the entry is found by its registry name."""
    subprocess.run([tarvo, "example", "morva", base], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tarvo, "set", base, "years=%d" % years], check=True, stdout=subprocess.DEVNULL)


def sweep(tarvo, base, out, runs, jobs):
    """Runs one sweep; returns its wall-clock seconds and the mean model time."""
    command = [tarvo, "sweep", "morva", base, "-o", out, "--replicates", str(runs), "-j", str(jobs), "--no-keep"]
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    with sqlite3.connect(os.path.join(out, "results.sqlite")) as db:
        stored, failed, model = db.execute(
            "SELECT count(*), sum(status != 'ok'), avg(seconds) FROM runs").fetchone()
    if stored != runs or failed:
        sys.exit("the sweep stored %d runs, %d failed" % (stored, failed or 0))
    return wall, model


def main():
    processors = len(os.sched_getaffinity(0))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tarvo", default=os.path.join(SOURCE, "build", "app", "tarvo"))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--years", type=int, default=65, help="length of each run (65 years: about 50 ms)")
    parser.add_argument("--jobs", default=",".join(str(j) for j in sorted({1, 2, 4, processors}) if j <= processors))
    options = parser.parse_args()
    jobs_list = [int(j) for j in options.jobs.split(",")]

    with tempfile.TemporaryDirectory(prefix="tarvo-sweep-bench.") as work:
        base = os.path.join(work, "base")
        short_forest(options.tarvo, base, options.years)
        # One sweep first, so that files and the library are in the cache.
        sweep(options.tarvo, base, os.path.join(work, "warm"), min(options.runs, 20), processors)
        print("%d runs of the gap model over %d years, %d processors" % (options.runs, options.years, processors))
        print("%5s %8s %8s %10s %14s %9s %12s" % ("jobs", "wall s", "runs/s", "run ms", "overhead ms", "of a run",
                                                "vs 1 job"))
        one_job_rate = None
        verdicts = []
        for jobs in jobs_list:
            wall, model = sweep(options.tarvo, base, os.path.join(work, "j%d" % jobs), options.runs, jobs)
            rate = options.runs / wall
            overhead = wall * jobs / options.runs - model
            if one_job_rate is None and jobs == 1:
                one_job_rate = rate
            speedup = rate / one_job_rate if one_job_rate else float("nan")
            print("%5d %8.2f %8.1f %10.1f %14.2f %8.1f%% %11.2fx" % (jobs, wall, rate, model * 1000, overhead * 1000,
                                                                    100 * overhead / model, speedup))
            verdicts.append("-j %d: overhead %s 10%% of a run" % (jobs, "within" if overhead < 0.1 * model else "above"))
            if one_job_rate and jobs > 1:
                verdicts.append("-j %d: rate %s 0.8 x %d x the one-job rate" %
                                (jobs, "at least" if rate >= 0.8 * jobs * one_job_rate else "below", jobs))
        print()
        for verdict in verdicts:
            print(verdict)


if __name__ == "__main__":
    main()
