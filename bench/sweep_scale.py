#!/usr/bin/env python3
"""How `tarvo sweep` scales with the number of runs: the cladoceran example
cut to 365 days (about 1.5 ms and 1,600 printed values a run), a Latin
hypercube over two parameters, at N = 10^3, 10^4 and 10^5 runs, with every
output stored, with one output column, and with --summary; then the short
gap-model runs of bench/sweep_throughput.py at one job and at every
processor, with the most the processors allow when the sweep adds nothing
to the models.

For each sweep (at -j = the processors, --no-keep) it prints the wall time,
runs per second, values per second stored, the peak memory of the whole
process tree (the sweep and its runs, sampled every 20 ms; the proportional
set size, so that pages a run shares with the sweep count once), the bytes
of the store per stored value, and the ratio of the wall time to
N x one-job run time / jobs (the one-job run time is the mean model time of
a run in a sweep at -j 1).

Targets: peak memory at 10^5 within 1.2x of that at 10^3; with one output
column, 10^5 runs within 2x of N x one-job run time / jobs; with every
output, at least 1.5 million values a second, the rate at 10^5 within 20 %
of that at 10^3; at most 16 bytes a value; the gap model's rate at every
processor at least 12x its rate at one job (on 15 processors).

This is a benchmark, not a test: its numbers depend on the machine.

    bench/sweep_scale.py [--tarvo build/app/tarvo] [--sizes 1000,10000,100000]
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def proportional_bytes(pid):
    """The proportional set size of a process: its own pages, and its share
    of the pages it shares with others (a run's process shares most of its
    pages with the sweep it was forked from)."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def tree_memory(root):
    """Resident bytes of root and all its descendants, shared pages counted once."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                parents[int(name)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
    children = {}
    for pid, parent in parents.items():
        children.setdefault(parent, []).append(pid)
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += proportional_bytes(pid)
        todo.extend(children.get(pid, []))
    return total


def run_measured(command):
    """Runs command; its wall seconds and the peak resident bytes of its tree."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    peak = [0]

    def sample():
        while process.poll() is None:
            peak[0] = max(peak[0], tree_memory(process.pid))
            time.sleep(0.02)

    sampler = threading.Thread(target=sample)
    sampler.start()
    process.wait()
    wall = time.perf_counter() - start
    sampler.join()
    if process.returncode != 0:
        sys.exit("%s ended with status %d" % (" ".join(command), process.returncode))
    return wall, peak[0]


def stored(out):
    """Runs stored, values stored, mean model seconds of a run, store bytes."""
    path = os.path.join(out, "results.sqlite")
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        runs, failed, seconds = db.execute("SELECT count(*), sum(status != 'ok'), avg(seconds) FROM runs").fetchone()
        values = db.execute("SELECT coalesce(sum(json_array_length(\"values\")), 0) FROM series_values").fetchone()[0]
        values += 4 * db.execute("SELECT count(*) FROM summaries").fetchone()[0]
        values += db.execute("SELECT count(*) FROM file_headers").fetchone()[0]
    if failed:
        sys.exit("%s: %d runs failed" % (out, failed))
    return runs, values, seconds, os.path.getsize(path)


def cladoceran_base(tarvo, base):
    subprocess.run([tarvo, "example", "cerio", base], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tarvo, "set", base, "end_time=365"], check=True, stdout=subprocess.DEVNULL)


def gap_base(tarvo, base, years=65):
    subprocess.run([tarvo, "example", "morva", base], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tarvo, "set", base, "years=%d" % years], check=True, stdout=subprocess.DEVNULL)


def cladoceran_sweep(tarvo, base, out, runs, jobs, extra):
    return [tarvo, "sweep", "cerio", base, "-o", out, "--lhs", str(runs), "--range", "ingest_max[3]=2:4",
            "--range", "dur_min[3]=15:25", "-j", str(jobs), "--no-keep"] + extra


def gap_sweep(tarvo, base, out, runs, jobs):
    return [tarvo, "sweep", "morva", base, "-o", out, "--set", "unused_1=44.5", "--replicates", str(runs),
            "-j", str(jobs), "--no-keep"]


def row(name, runs, jobs, wall, peak, values, size, one_job):
    ideal = runs * one_job / jobs
    print("| %s | %d | %d | %.1f s | %.0f | %.2f M | %.0f MB | %.1f | %.2f |" % (
        name, runs, jobs, wall, runs / wall, values / wall / 1e6, peak / 1e6, size / max(values, 1), wall / ideal))
    sys.stdout.flush()


def main():
    processors = len(os.sched_getaffinity(0))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tarvo", default=os.path.join(SOURCE, "build", "app", "tarvo"))
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--jobs", type=int, default=processors)
    parser.add_argument("--gap-runs", type=int, default=200)
    parser.add_argument("--cases", default="every,one,summary,gap", help="which sweeps to run")
    options = parser.parse_args()
    sizes = [int(n) for n in options.sizes.split(",")]
    jobs = options.jobs

    with tempfile.TemporaryDirectory(prefix="tarvo-sweep-scale.") as work:
        base = os.path.join(work, "cerio")
        cladoceran_base(options.tarvo, base)
        one = os.path.join(work, "one-job")
        run_measured(cladoceran_sweep(options.tarvo, base, one, 300, 1, []))
        one_job = stored(one)[2]
        print("cladoceran, 365 days: %.2f ms a run at -j 1; %d processors\n" % (one_job * 1e3, processors))
        print("| sweep | runs | jobs | wall | runs/s | values/s | peak memory | bytes/value | wall / ideal |")
        print("|---|---|---|---|---|---|---|---|---|")
        cases = options.cases.split(",")
        for key, label, extra in (("every", "cerio, every output", []),
                                  ("one", "cerio, one column", ["--outputs", "females_adult"]),
                                  ("summary", "cerio, --summary", ["--summary"])):
            if key not in cases:
                continue
            for runs in sizes:
                out = os.path.join(work, "c%d" % runs)
                wall, peak = run_measured(cladoceran_sweep(options.tarvo, base, out, runs, jobs, extra))
                count, values, _, size = stored(out)
                assert count == runs, (count, runs)
                row(label, runs, jobs, wall, peak, values, size, one_job)
                subprocess.run(["rm", "-rf", out], check=True)
        if "gap" not in cases:
            return
        gap = os.path.join(work, "gap")
        gap_base(options.tarvo, gap)
        rates, model_seconds = {}, {}
        for gap_jobs in (1, jobs):
            out = os.path.join(work, "g%d" % gap_jobs)
            wall, peak = run_measured(gap_sweep(options.tarvo, gap, out, options.gap_runs, gap_jobs))
            count, values, seconds, size = stored(out)
            model_seconds[gap_jobs] = seconds
            rates[gap_jobs] = count / wall
            row("morva, 65 years", count, gap_jobs, wall, peak, values, size, model_seconds[1])
        print("\ngap model: %.1fx the one-job rate at %d jobs" % (rates[jobs] / rates[1], jobs))
        # What the processors allow: a run's model takes longer when every
        # processor runs one (shared caches, the host's own sharing of the
        # cores), and whole rounds of runs take a round's time.
        rounds = -(-options.gap_runs // jobs)
        ceiling = options.gap_runs * model_seconds[1] / (rounds * model_seconds[jobs])
        print("a run's model: %.1f ms alone, %.1f ms with %d at once; with nothing but the models, "
              "%d rounds allow at most %.1fx" % (model_seconds[1] * 1e3, model_seconds[jobs] * 1e3, jobs, rounds,
                                                 ceiling))


if __name__ == "__main__":
    main()
