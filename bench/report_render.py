#!/usr/bin/env python3
"""How fast `tarvo report` writes the page of a large sweep, how large the
page is, and how fast a browser draws it.

A store of --runs runs of the river model with --outputs outputs of --rows
rows each is written with the sqlite3 module (the layout the engine
writes); `tarvo report` makes its page, and chromium-headless-shell loads
it from disk. Printed: the seconds of `tarvo report`, the page's size
against 1 MB, the milliseconds the page's script took to make and draw its
charts (the page records them in data-draw-ms) against one second, and the
browser's whole wall-clock time (start-up included).

    bench/report_render.py [--tarvo build/app/tarvo] [--runs 10000] [--outputs 10] [--rows 366]
                           [--browser /usr/bin/chromium-headless-shell]
"""

import argparse
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
OUTPUTS = ["nitrogen", "phosphorus", "chlorophyll", "zooplankton", "fish", "phyto_carbon", "zoo_carbon",
           "fish_carbon", "temperature", "radiation", "flow"]


def write_store(path, runs, outputs, rows):
    db = sqlite3.connect(path)
    db.executescript(
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "INSERT INTO meta VALUES ('model', 'river'), ('method', 'sweep'), ('started', 'now');"
        "CREATE TABLE runs (run INTEGER PRIMARY KEY, depth REAL, wt_mean REAL, status TEXT NOT NULL,"
        " message TEXT NOT NULL, seconds REAL, host TEXT);"
        "CREATE TABLE results (run INTEGER NOT NULL, model TEXT NOT NULL, file TEXT NOT NULL,"
        " set_run INTEGER NOT NULL, row INTEGER NOT NULL, time REAL, variable TEXT NOT NULL, value REAL,"
        " unit TEXT NOT NULL);")
    db.executemany("INSERT INTO runs VALUES (?, ?, ?, 'ok', '', 0.01, 'node')",
                   ((r, 1 + (r % 97) / 97, 8 + (r % 89) / 11) for r in range(1, runs + 1)))
    db.executemany("INSERT INTO results VALUES (?, 'river', 'river_out.txt', 1, ?, ?, ?, ?, 'mg/l')",
                   ((r, row, 0.25 * (row - 1), OUTPUTS[o % len(OUTPUTS)], r / 3 + 0.7 * row + o)
                    for r in range(1, runs + 1) for o in range(outputs) for row in range(1, rows + 1)))
    db.commit()
    db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tarvo", default=os.path.join(SOURCE, "build", "app", "tarvo"))
    parser.add_argument("--runs", type=int, default=10000)
    parser.add_argument("--outputs", type=int, default=10)
    parser.add_argument("--rows", type=int, default=366)
    parser.add_argument("--browser", default="/usr/bin/chromium-headless-shell")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tarvo-report-bench-") as out:
        print(f"writing a store of {options.runs} runs x {options.outputs} outputs x {options.rows} rows ...")
        write_store(os.path.join(out, "results.sqlite"), options.runs, options.outputs, options.rows)
        page = os.path.join(out, "report.html")
        start = time.perf_counter()
        subprocess.run([options.tarvo, "report", out, "-o", page], check=True, stdout=subprocess.DEVNULL)
        written = time.perf_counter() - start
        size = os.path.getsize(page)
        print(f"tarvo report: {written:.2f} s; the page: {size / 1e6:.3f} MB "
              f"({'under' if size < 1e6 else 'OVER'} 1 MB)")
        if not os.access(options.browser, os.X_OK):
            print(f"no browser at {options.browser}: the drawing is not timed")
            return 0
        profile = tempfile.mkdtemp(prefix="tarvo-report-profile-")
        command = [options.browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}", "--dump-dom",
                   "file://" + page]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        start = time.perf_counter()
        dom = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        loaded = time.perf_counter() - start
        drawn = re.search(r'data-charts-drawn="(\d+)"', dom)
        milliseconds = re.search(r'data-draw-ms="(\d+)"', dom)
        errors = re.search(r'data-page-errors="(\d+)"', dom)
        print(f"charts drawn: {drawn.group(1) if drawn else '?'}; page errors: {errors.group(1) if errors else '?'}")
        if milliseconds:
            ms = int(milliseconds.group(1))
            print(f"the page's script made and drew them in {ms} ms ({'under' if ms < 1000 else 'OVER'} one second); "
                  f"the browser took {loaded:.2f} s in all, its start included")
    return 0


if __name__ == "__main__":
    sys.exit(main())
