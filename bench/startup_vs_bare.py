#!/usr/bin/env python3
"""Start-up of BrelvoWidget beside a bare toolkit frame, as whole processes.

    bench/startup_vs_bare.py [BUILD_DIR] [RUNS] [--cpus LIST] [--program PATH]... [--controls]
        (defaults: build/normal, 11 runs, every CPU, BUILD_DIR/BrelvoWidget)

Runs bench_bare_frame (a 660 x 545 wxWidgets frame) and BrelvoWidget with a
simulated K53 plugged in, one after the other, RUNS times each, and prints
the median, min and max of:
  - exec to the window mapped: the MapNotify event of the program's top-level
    window, seen by this script's own X client on the root window;
  - exec to the first idle event, which the program reports on stdout;
  - peak memory (VmHWM) HOLD seconds (3) after exec, when BrelvoWidget has
    read the recorder and built the connected model's two pages;
then the ratios of the medians, and the machine's load before and after.

Both sides run with GDK_GL=disable (GDK's OpenGL probe costs both the same
tenth of a second and tens of MiB, which would hide the program's own share).
Both stay open after their first idle event (BRELVO_SAY_FIRST_IDLE) and are
ended with SIGTERM once their memory is read.

--cpus 0,1 runs both on those CPUs only (the figures of a small machine).
--program PATH (repeatable) measures that build of BrelvoWidget instead, each
one in the same alternating series, so two builds compare side by side.
--controls adds bench_controls_frame to the series: the bare frame holding
the toolkit controls BrelvoWidget's window holds then, and nothing of the
program's, which shows what the toolkit alone asks for them.
Without a DISPLAY the script runs itself under xvfb-run.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = "-screen 0 1600x1200x24"
HOLD = 3.0
TIMEOUT = 20.0

# Xlib through ctypes: only what watching the root window for MapNotify needs.
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class MapWatcher:
    """Sees top-level windows being mapped, with the pid that owns them."""

    def __init__(self):
        path = ctypes.util.find_library("X11")
        if path is None:
            sys.exit("libX11 not found")
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ERROR_HANDLER]
        self.x = x
        # A window gone before its property is read is no error of ours.
        self.on_error = ERROR_HANDLER(lambda display, event: 0)
        x.XSetErrorHandler(self.on_error)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the display")
        x.XSelectInput(self.display, x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.pid_atom = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.fd = x.XConnectionNumber(self.display)

    def window_pid(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, 0, ctypes.byref(actual_type),
                                           ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                                           ctypes.byref(data))
        pid = None
        if status == 0 and data.value and count.value == 1 and actual_format.value == 32:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if data.value:
            self.x.XFree(data)
        return pid

    def mapped_pids(self):
        """The pids of the top-level windows mapped since the last call (None for unknown)."""
        pids = []
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                pids.append(self.window_pid(event.xmap.window))
        return pids


def vm_hwm(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def run_once(watcher, argv, cwd, env, cpus):
    watcher.mapped_pids()  # anything left over
    preexec = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               preexec_fn=preexec)
    mapped = idle = None
    said = ""
    pending = b""
    while mapped is None or idle is None:
        left = start + TIMEOUT - time.perf_counter()
        if left <= 0 or process.poll() is not None:
            process.kill()
            process.wait()
            sys.exit("%s: no mapped window or no first idle within %.0f s (said %r)" % (argv[0], TIMEOUT, said))
        readable, _, _ = select.select([watcher.fd, process.stdout], [], [], left)
        now = time.perf_counter()
        if watcher.fd in readable or mapped is None:
            for pid in watcher.mapped_pids():
                if mapped is None and pid in (None, process.pid):
                    mapped = now
        if process.stdout in readable and idle is None:
            chunk = os.read(process.stdout.fileno(), 4096)
            pending += chunk
            if b"\n" in pending:
                said = pending.split(b"\n", 1)[0].decode("utf-8", "replace").strip()
                if not said.startswith("first idle"):
                    process.kill()
                    sys.exit("%s said %r instead of its first idle event" % (argv[0], said))
                idle = now
    time.sleep(max(0.0, start + HOLD - time.perf_counter()))
    memory = vm_hwm(process.pid)
    process.send_signal(signal.SIGTERM)
    process.wait()
    return {"map": (mapped - start) * 1000, "idle": (idle - start) * 1000, "hwm": memory, "said": said}


def summary(values):
    return statistics.median(values), min(values), max(values)


def load_text():
    one, five, fifteen = os.getloadavg()
    return "%.2f %.2f %.2f (1, 5, 15 min) on %d CPUs" % (one, five, fifteen, os.cpu_count())


def parse_args(args):
    positional, programs, cpus, controls = [], [], None, False
    i = 0
    while i < len(args):
        if args[i] == "--program" and i + 1 < len(args):
            programs.append(os.path.abspath(args[i + 1]))
            i += 2
        elif args[i] == "--controls":
            controls = True
            i += 1
        elif args[i] == "--cpus" and i + 1 < len(args):
            cpus = {int(c) for c in args[i + 1].split(",")}
            i += 2
        else:
            positional.append(args[i])
            i += 1
    build = os.path.abspath(positional[0] if positional else "build/normal")
    runs = int(positional[1]) if len(positional) > 1 else 11
    return build, runs, programs or [os.path.join(build, "BrelvoWidget")], cpus, controls


def main():
    build, runs, programs, cpus, controls = parse_args(sys.argv[1:])
    if not os.environ.get("DISPLAY"):
        if shutil.which("xvfb-run") is None:
            sys.exit("no DISPLAY and no xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", SCREEN, sys.executable, os.path.abspath(__file__)] +
                  sys.argv[1:])
    bare = os.path.join(build, "bench_bare_frame")
    references = [bare] + ([os.path.join(build, "bench_controls_frame")] if controls else [])
    for path in references + programs:
        if not os.access(path, os.X_OK):
            sys.exit("%s is not built (configure with -DBRELVO_BENCH=ON)" % path)

    load_before = load_text()
    watcher = MapWatcher()
    with tempfile.TemporaryDirectory(prefix="brelvo-startup-") as scratch:
        env = dict(os.environ)
        env.update({"GDK_GL": "disable", "BRELVO_SAY_FIRST_IDLE": "1"})
        env.pop("BRELVO_EXIT_AT_FIRST_IDLE", None)
        sides = [("bare 660 x 545 frame", [bare], env)]
        if controls:
            sides.append(("frame with the controls only", [references[1]], env))
        for n, program in enumerate(programs):
            program_env = dict(env)
            program_env.update({
                "BRELVO_SIMULATOR": "K53",
                "BRELVO_SIMULATOR_ROOT": os.path.join(scratch, "recorder%d" % n),
                # No configuration file: English, Express Mode.
                "BRELVO_CONFIG_FILE": os.path.join(scratch, "none", "widget.conf"),
            })
            label = "BrelvoWidget, simulated K53" if len(programs) == 1 else program
            # The catalogs beside the program, wherever it lies.
            sides.append((label, [program], program_env))
        # One of each first, unmeasured: the file cache and the display warm up.
        for _, argv, side_env in sides:
            run_once(watcher, argv, os.path.dirname(argv[0]), side_env, cpus)
        results = [[] for _ in sides]
        for _ in range(runs):
            for i, (_, argv, side_env) in enumerate(sides):
                results[i].append(run_once(watcher, argv, os.path.dirname(argv[0]), side_env, cpus))
    load_after = load_text()

    print("start-up, whole processes, GDK_GL=disable, %d alternating runs each (median, min, max)%s" %
          (runs, ", CPUs %s" % ",".join(map(str, sorted(cpus))) if cpus else ""))
    print("  load before: %s" % load_before)
    print("  load after:  %s" % load_after)
    rows = [("exec to window mapped", "map", "ms"), ("exec to first idle", "idle", "ms"),
            ("VmHWM %.0f s after exec" % HOLD, "hwm", "MiB")]
    medians = {}
    for title, key, unit in rows:
        for i, (label, _, _) in enumerate(sides):
            med, lo, hi = summary([r[key] for r in results[i]])
            medians[(i, key)] = med
            print("  %-24s %-30s %8.1f %s  (min %.1f, max %.1f)" % (title, label, med, unit, lo, hi))
    first_program = len(references)
    for i, (label, _, _) in enumerate(sides[first_program:], start=first_program):
        connected = sum(1 for r in results[i] if r["said"].endswith("DVR Connected"))
        print("  %s showed \"DVR Connected\" at its first idle in %d of %d runs" % (label, connected, runs))
    goals = {"map": 1.30, "idle": None, "hwm": 1.25}
    for i, (label, _, _) in enumerate(sides[1:], start=1):
        if len(sides) > 2:
            print("%s:" % label)
        for title, key, _ in rows:
            ratio = medians[(i, key)] / medians[(0, key)]
            goal = " (goal <= %.2f)" % goals[key] if goals[key] and i >= first_program else ""
            # The range of the ratio over the runs, pairing each run with the
            # bare frame's run next to it.
            pairs = [p[key] / b[key] for p, b in zip(results[i], results[0])]
            print("ratio, %-24s %.2f%s  (per run %.2f to %.2f)" % (title + ":", ratio, goal, min(pairs), max(pairs)))


if __name__ == "__main__":
    main()
