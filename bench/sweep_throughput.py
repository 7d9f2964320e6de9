#!/usr/bin/env python3
"""Throughput of `tarvo sweep`: a sweep of short gap-model runs (about 50 ms
each: the bundled example forest over fewer years), with -j 1, 2, 4 and every
processor.

Every run sets a value through the named inputs (`unused_1`, which the model
reads and does not use, so the runs' work stays the same) and a seed of its
own (`--replicates`), as the runs of a real sweep do.

For each number of jobs it prints:
- the wall-clock time and the runs per second of a sweep of --runs runs, and
  that rate as a multiple of the one-job rate;
- the model's own time per run (the runs table's `seconds`);
- the sweep's overhead per run: the time each run holds a job slot beyond the
  model's time (starting the run's process, copying the base inputs, setting
  the values, handing over and storing the results, waiting for a processor).
  It is measured as the difference between that sweep and one with further
  full rounds of runs (one per job slot), so that what every sweep pays once
  does not count: starting the command and the store, and the last round,
  in which slots fall idle as the plan runs out;
- what the sweep of --runs runs paid once, in seconds.
It then compares the overhead with 10 % of a run and each rate with
0.8 x jobs x the one-job rate.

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
    """Runs one sweep; returns its wall-clock seconds and the model's seconds
    summed over its runs."""
    command = [tarvo, "sweep", "morva", base, "-o", out, "--set", "unused_1=44.5", "--replicates", str(runs),
               "-j", str(jobs), "--no-keep"]
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    with sqlite3.connect(os.path.join(out, "results.sqlite")) as db:
        stored, failed, model = db.execute(
            "SELECT count(*), sum(status != 'ok'), sum(seconds) FROM runs").fetchone()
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
        print("%5s %8s %8s %10s %14s %9s %12s %10s" % ("jobs", "wall s", "runs/s", "run ms", "overhead ms",
                                                      "of a run", "vs 1 job", "once s"))
        one_job_rate = None
        verdicts = []
        for jobs in jobs_list:
            wall, model_sum = sweep(options.tarvo, base, os.path.join(work, "j%d" % jobs), options.runs, jobs)
            extra = jobs * max(1, round(options.runs / jobs))
            longer_wall, longer_model_sum = sweep(options.tarvo, base, os.path.join(work, "k%d" % jobs),
                                                  options.runs + extra, jobs)
            rate = options.runs / wall
            # The model's time drops out of the difference with the model's
            # own time in each sweep, so that a machine that runs faster in
            # one sweep than in the other does not show as overhead.
            overhead = (longer_wall - wall) * jobs / extra - (longer_model_sum - model_sum) / extra
            model = model_sum / options.runs
            once = wall - options.runs * (model + overhead) / jobs
            if one_job_rate is None and jobs == 1:
                one_job_rate = rate
            speedup = rate / one_job_rate if one_job_rate else float("nan")
            print("%5d %8.2f %8.1f %10.1f %14.2f %8.1f%% %11.2fx %10.2f" % (
                jobs, wall, rate, model * 1000, overhead * 1000, 100 * overhead / model, speedup, once))
            verdicts.append("-j %d: overhead %s 10%% of a run" % (jobs, "within" if overhead < 0.1 * model else "above"))
            if one_job_rate and jobs > 1:
                verdicts.append("-j %d: rate %s 0.8 x %d x the one-job rate" %
                                (jobs, "at least" if rate >= 0.8 * jobs * one_job_rate else "below", jobs))
        print()
        for verdict in verdicts:
            print(verdict)


if __name__ == "__main__":
    main()
