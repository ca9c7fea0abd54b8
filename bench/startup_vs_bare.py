#!/usr/bin/env python3
"""Start-up of BrelvoWidget beside a bare toolkit frame, as whole processes.

    bench/startup_vs_bare.py [BUILD_DIR] [RUNS]      (defaults: build/normal, 11)

Runs bench_bare_frame (a 660 x 545 wxWidgets frame) and BrelvoWidget with a
simulated K53 plugged in, alternating, RUNS times each, and prints the
median, min and max of: the time from exec to the first idle event, the time
from exec to the end of the process, and the peak memory (maximum resident
set), then the ratios of the medians.

Both programs end at their first idle event: the bare frame always does,
BrelvoWidget when the environment variable BRELVO_EXIT_AT_FIRST_IDLE is set
(read for this benchmark only). Each then prints "first idle" on stdout
(BrelvoWidget adds the status text it shows) and closes its window.

Without a DISPLAY the script runs itself under xvfb-run.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = "-screen 0 1600x1200x24"


def run_once(argv, cwd, env):
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = process.stdout.readline().decode("utf-8", "replace").strip()
    idle = time.perf_counter()
    process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    end = time.perf_counter()
    process.returncode = os.waitstatus_to_exitcode(status)
    if not line.startswith("first idle") or process.returncode != 0:
        sys.exit("%s did not end at its first idle event (exit %d, said %r)" % (argv[0], process.returncode, line))
    return {"idle": (idle - start) * 1000, "exit": (end - start) * 1000, "rss": usage.ru_maxrss / 1024, "said": line}


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/normal")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    if not os.environ.get("DISPLAY"):
        if shutil.which("xvfb-run") is None:
            sys.exit("no DISPLAY and no xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", SCREEN, sys.executable, os.path.abspath(__file__), build,
                               str(runs)])
    bare = [os.path.join(build, "bench_bare_frame")]
    program = [os.path.join(build, "BrelvoWidget")]
    for path in (bare[0], program[0]):
        if not os.access(path, os.X_OK):
            sys.exit("%s is not built (configure with -DBRELVO_BENCH=ON)" % path)

    with tempfile.TemporaryDirectory(prefix="brelvo-startup-") as scratch:
        env = dict(os.environ)
        program_env = dict(env)
        program_env.update({
            "BRELVO_SIMULATOR": "K53",
            "BRELVO_SIMULATOR_ROOT": os.path.join(scratch, "recorder"),
            # No configuration file: English, Express Mode.
            "BRELVO_CONFIG_FILE": os.path.join(scratch, "none", "widget.conf"),
            "BRELVO_EXIT_AT_FIRST_IDLE": "1",
        })
        results = {"bare": [], "program": []}
        # One of each first, unmeasured: the file cache and the display warm up.
        run_once(bare, build, env)
        run_once(program, build, program_env)
        for _ in range(runs):
            results["bare"].append(run_once(bare, build, env))
            results["program"].append(run_once(program, build, program_env))

    print("start-up, whole processes, %d alternating runs each (median, min, max)" % runs)
    rows = [("exec to first idle", "idle", "ms"), ("exec to exit", "exit", "ms"), ("peak memory", "rss", "MiB")]
    medians = {}
    for title, key, unit in rows:
        for name, label in (("bare", "bare 660 x 545 frame"), ("program", "BrelvoWidget, simulated K53")):
            med, lo, hi = summary([r[key] for r in results[name]])
            medians[(name, key)] = med
            print("  %-20s %-28s %8.1f %s  (min %.1f, max %.1f)" % (title, label, med, unit, lo, hi))
    connected = sum(1 for r in results["program"] if r["said"].endswith("DVR Connected"))
    print("  BrelvoWidget showed \"DVR Connected\" at its first idle in %d of %d runs" % (connected, runs))
    time_ratio = medians[("program", "idle")] / medians[("bare", "idle")]
    exit_ratio = medians[("program", "exit")] / medians[("bare", "exit")]
    memory_ratio = medians[("program", "rss")] / medians[("bare", "rss")]
    print("ratio, exec to first idle: %.2f (goal <= 1.30)" % time_ratio)
    print("ratio, exec to exit:       %.2f" % exit_ratio)
    print("ratio, peak memory:        %.2f (goal <= 1.25)" % memory_ratio)


if __name__ == "__main__":
    main()
