#!/usr/bin/env python3
"""Runs programs one after another on the display in DISPLAY and prints, as JSON,
each one's wall time and what the probe kit says its waits cost (PROBE_KIT_STATS).

    time_programs.py [--skip-waits] [--runs N] EXECUTABLE[::ARG...]...

--skip-waits sets PROBE_KIT_SKIP_WAITS=1: the programs then run only their own
passes and sleeps, which is the least time their design prescribes. With --runs N
each program runs N times and its median wall time is kept.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import time

STATS = re.compile(r"probe kit stats: waits=(\d+) wait_ms=([\d.]+) bound=(\d+) "
                   r"pumps=(\d+) sleep_ms=([\d.]+)")
TIME_LIMIT = 120


def run_once(command, env):
    start = time.monotonic()
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        stderr, status = done.stderr.decode(errors="replace"), done.returncode
    except subprocess.TimeoutExpired:
        stderr, status = "", None
    seconds = time.monotonic() - start
    found = STATS.search(stderr)
    stats = None
    if found:
        stats = {"waits": int(found[1]), "wait_seconds": float(found[2]) / 1000,
                 "bound": int(found[3]), "pumps": int(found[4]),
                 "sleep_seconds": float(found[5]) / 1000}
    return {"seconds": seconds, "status": status, "stats": stats}


def main(argv):
    skip_waits = False
    runs = 1
    programs = []
    args = iter(argv)
    for arg in args:
        if arg == "--skip-waits":
            skip_waits = True
        elif arg == "--runs":
            runs = max(1, min(int(next(args)), 100))
        else:
            programs.append(arg.split("::"))
    env = dict(os.environ, PROBE_KIT_STATS="1")
    if skip_waits:
        env["PROBE_KIT_SKIP_WAITS"] = "1"
    results = []
    for command in programs:
        each = [run_once(command, env) for _ in range(runs)]
        middle = sorted(each, key=lambda r: r["seconds"])[len(each) // 2]
        middle["seconds"] = statistics.median(r["seconds"] for r in each)
        middle["name"] = os.path.basename(command[0])
        results.append(middle)
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1:])
