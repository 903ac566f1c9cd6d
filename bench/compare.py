#!/usr/bin/env python3
"""Whole-program figures of mervolat, side by side with xterm, st and urxvt.

Starts one Xvfb of its own and runs the programs in it one at a time,
interleaved: each run measures every program once, in an order that rotates
from run to run, and every ratio is taken between figures of the same run, so
a change of load on a shared machine moves both sides of a ratio alike.

  1. flood throughput: the seconds a command needs to write a file into the
     window (80-column lines, seq output, 100 KiB lines, coloured lines),
     against plain pipes: the default one, one with the window's 16 KiB
     buffer and a reader that sleeps, and one with that buffer and a reader
     that never sleeps (the practical ceiling); after the 80-column flood,
     checks that mervolat's pane ends with the last line and holds an
     unbroken tail of the file
  2. trickle: one line every 10 ms for 10 s, CPU of the window process and
     of the X server
  3. start-up: exec to window mapped, exec to the command running
  4. keystroke to the command's standard input (XTEST), quiet and while
     `yes` floods the window
  5. memory: resident set, USS (private clean + private dirty) and PSS idle
     after 1 MiB of output, PSS of 20 windows together, peak at start-up
     and during each flood
  6. idle CPU and wake-ups (context switches) over some seconds after the
     output stops

and prints one table with every figure as median [min-max] and every ratio
as the median [min-max] of the runs' own ratios, the machine's CPUs and load,
then the goals met or missed.  Default: 16 MiB floods, 3 runs; --quick for a
developer's look (1 run of small floods, about a minute); --full for 256 MiB
floods and 5 runs.  See bench/README.md.

Standard library only.  The helpers come from bench/tools (built with the
rest of the tree).  Every process started here carries a marker in its
environment; at the end, on an error and on Ctrl+C, every process still
carrying it is ended by pid, then the Xvfb.
"""

import argparse
import fcntl
import os
import selectors
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
MIB = 1024 * 1024
MB = 1000 * 1000
MARKER = "MERVOLAT_BENCH_RUN"
TERMINALS = ("mervolat", "baseline", "xterm", "st", "urxvt")
PEERS = ("xterm", "st", "urxvt")  # the terminals beside it
MERVOLATS = ("mervolat", "baseline")  # the program, and another build or setting of it (--baseline)
PIPES = ("pipe", "pipe16", "spin16")  # the flood's ceilings, run like a fourth, fifth and sixth program
FLOODS = (
    ("lines80", "80-column lines"),
    ("seq", "seq 1 N"),
    ("long", "100 KiB lines"),
    ("colour", "coloured lines"),
)
LONG_LINE = 100 * 1024  # bytes per line of the "long" flood, line feed included
COLOUR_RUN = 10  # characters between two colour changes of the "colour" flood
IDLE_OUTPUT = MIB  # what the memory and idle figures have the command write first
SETTLE_SECONDS = 1.0  # after the command's output ends, before idle figures are read
TRICKLE_PERIOD_MS = 10  # the default; --trickle-period-ms changes it
MANY_WINDOWS = 20  # windows open together for the PSS sum

# The goals mervolat is held to; each is checked against the measured figures.
GOAL_TIMES_XTERM = 100.0  # 80-column lines
GOAL_SHARE_OF_CEILING = 0.90  # of the never-sleeping reader of the same 16 KiB pipe
PROGRAM_PIPE_BYTES = 16384  # mervolat's output pipe buffers this much
GOAL_PEAK_MIB = 16.0
GOAL_STARTUP_OF_ST = 0.5
GOAL_SHARE_OF_BASELINE = 0.95  # each flood, against the build before a change
HISTF_KEEPMORE = 0x02  # the history entry's flag for "Keep more output" (settings/history_store.h)


class Stopped(Exception):
    """Ctrl+C, SIGTERM or SIGHUP: clean up and stop."""


def log(message):
    print(message, file=sys.stderr, flush=True)


def wait_for(condition, timeout, interval=0.005):
    """Polls condition() until it is true (returns it) or timeout passes (None)."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


def read_text(path):
    try:
        return Path(path).read_text()
    except (FileNotFoundError, ProcessLookupError):
        return None


def whole_line(path):
    """The file's text once it ends with a line feed, else None."""
    text = read_text(path)
    return text if text and text.endswith("\n") else None


def kib_field(path, field):
    """A kB field of a /proc file (VmRSS, VmHWM of status; Pss of smaps_rollup) in MiB, or None."""
    for line in (read_text(path) or "").splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1]) / 1024.0
    return None


def proc_status(pid, field):
    return kib_field(f"/proc/{pid}/status", field)


def pss(pid):
    return kib_field(f"/proc/{pid}/smaps_rollup", "Pss")


def uss(pid):
    """Private clean + private dirty: what the process alone holds, in MiB."""
    clean = kib_field(f"/proc/{pid}/smaps_rollup", "Private_Clean")
    dirty = kib_field(f"/proc/{pid}/smaps_rollup", "Private_Dirty")
    return clean + dirty if clean is not None and dirty is not None else None


def context_switches(pid):
    """Voluntary and involuntary context switches of the process's live
    threads: each time one of them slept and woke counts at least one."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for task in tasks:
        for field in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
            for line in (read_text(f"/proc/{pid}/task/{task}/status") or "").splitlines():
                if line.startswith(field + ":"):
                    total += int(line.split()[1])
    return total


def cpu_ticks(pid):
    """utime + stime of the process (all its threads), in clock ticks."""
    text = read_text(f"/proc/{pid}/stat")
    if not text:
        return None
    fields = text.rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_ns(pid):
    """Time the process's live threads spent on a CPU, in nanoseconds (schedstat: finer than ticks)."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for task in tasks:
        text = read_text(f"/proc/{pid}/task/{task}/schedstat")
        if text:
            total += int(text.split()[0])
    return total


def marked_processes(marker_value):
    """Pids of the processes whose environment carries our run's marker."""
    needle = f"{MARKER}={marker_value}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if needle in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


# ---------------------------------------------------------------- data files

def make_file(path, write):
    """Writes path once (aside, then renamed); an existing one is reused."""
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    aside = path.with_name(path.name + ".part")
    log(f"  writing {path}")
    write(aside)
    aside.rename(path)
    return path


def write_lines80(path, size):
    """Numbered lines of 79 characters and a line feed, size bytes at most."""
    filler = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" * 2
    lines = size // 80
    with open(path, "w") as out:
        for first in range(0, lines, 4096):
            out.write("".join(f"{i:08d} {filler[i % 26:i % 26 + 70]}\n"
                              for i in range(first, min(first + 4096, lines))))


def seq_count(size):
    """The largest N for which `seq 1 N` writes no more than size bytes."""
    total, n, digits = 0, 0, 1
    while True:
        first, last = 10 ** (digits - 1), 10 ** digits - 1
        block = (last - first + 1) * (digits + 1)
        if total + block > size:
            return n + (size - total) // (digits + 1)
        total += block
        n = last
        digits += 1


def write_seq(path, size):
    with open(path, "w") as out:
        subprocess.run(["seq", "1", str(seq_count(size))], stdout=out, check=True)


def write_long(path, size):
    """Lines of LONG_LINE bytes with neither a line feed nor a blank inside."""
    pattern = "abcdefghijklmnopqrstuvwxyz0123456789" * (LONG_LINE // 36 + 2)
    with open(path, "w") as out:
        for i in range(size // LONG_LINE):
            out.write(pattern[i % 36:i % 36 + LONG_LINE - 1] + "\n")


def write_colour(path, size):
    """Numbered 80-column lines whose colour (an SGR sequence) changes every
    COLOUR_RUN characters, cycling through the 16 colours, reset at the end."""
    filler = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" * 2

    def line(i):
        text = f"{i:08d} {filler[i % 26:i % 26 + 71]}"
        runs = []
        for k, at in enumerate(range(0, len(text), COLOUR_RUN)):
            colour = (i + k) % 16
            code = 30 + colour if colour < 8 else 90 + colour - 8
            runs.append(f"\x1b[{code}m{text[at:at + COLOUR_RUN]}")
        return "".join(runs) + "\x1b[0m\n"
    written = 0
    with open(path, "w") as out:
        i = 0
        while True:
            block = "".join(line(n) for n in range(i, i + 4096))
            if written + len(block) > size:
                for n in range(i, i + 4096):
                    one = line(n)
                    if written + len(one) > size:
                        return
                    out.write(one)
                    written += len(one)
            out.write(block)
            written += len(block)
            i += 4096


def data_files(data_dir, sizes):
    def name(kind, size):
        return data_dir / f"{kind}-{size // MIB}MiB.txt"
    writers = {"lines80": write_lines80, "seq": write_seq, "long": write_long, "colour": write_colour}
    files = {kind: make_file(name(kind, sizes[kind]), lambda p, k=kind: writers[k](p, sizes[k]))
             for kind, _ in FLOODS}
    files["idle"] = make_file(data_dir / "lines80-1MiB.txt", lambda p: write_lines80(p, IDLE_OUTPUT))
    return files


# ---------------------------------------------------------------- figures

def summary(values):
    """(median, min, max) of the values that were measured, or None."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def run_ratios(mine, theirs):
    """Each run's own ratio: mine[i] / theirs[i] where both were measured."""
    return [m / t for m, t in zip(mine or [], theirs or []) if m is not None and t]


def number(value):
    if value is None:
        return "-"
    if value == 0:
        return "0"
    magnitude = abs(value)
    if magnitude >= 100:
        return f"{value:.0f}"
    if magnitude >= 10:
        return f"{value:.1f}"
    if magnitude >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def spread(figure):
    if figure is None:
        return "-"
    median, low, high = figure
    return f"{number(median)} [{number(low)}-{number(high)}]"


def ratio_spread(mine, theirs):
    figure = summary(run_ratios(mine, theirs))
    if figure is None:
        return "-"
    median, low, high = figure
    return f"{number(median)}x [{number(low)}-{number(high)}]"


def table(title, columns, rows):
    """Rows of cells under column headings, the first column left-aligned."""
    widths = [max(len(str(cell)) for cell in column) for column in zip(columns, *rows)]
    lines = [title]
    for row in [columns] + rows:
        cells = [str(row[0]).ljust(widths[0])] + [str(c).rjust(w) for c, w in zip(row[1:], widths[1:])]
        lines.append("  " + "  ".join(cells).rstrip())
    return "\n".join(lines)


def rotated(items, run):
    """The run's order: each run starts one further along, so no program always goes first."""
    items = list(items)
    shift = run % len(items) if items else 0
    return items[shift:] + items[:shift]


# ---------------------------------------------------------------- the bench

class Launch:
    """A terminal started through map_probe, with what the probe told."""

    def __init__(self, probe, fields):
        self.probe = probe
        self.pid = int(fields["pid"])
        self.window = fields.get("window", "none")
        self.exec_ns = int(fields["exec_ns"])
        self.map_ns = int(fields["map_ns"]) if "map_ns" in fields else None


class Bench:
    def __init__(self, options):
        self.options = options
        self.work = Path(tempfile.mkdtemp(prefix="mervolat-bench-"))
        self.xvfb = None
        self.display = None
        self.launches = []
        self.env = None
        self.tools = Path(options.tools)
        self.results = {}  # (figure, ..., program) -> one value per run
        self.loads = []  # the 1-minute load average at the start of each run

    # -- the X server and the environment every program gets

    def start_xvfb(self):
        read_end, write_end = os.pipe()
        # A given display number (one of a range a shared machine gave out) or the first free one.
        display = [":" + str(self.options.display)] if self.options.display is not None else []
        self.xvfb = subprocess.Popen(
            ["Xvfb", *display, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.work / "xvfb.log", "w"), start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            selector = selectors.DefaultSelector()
            selector.register(display_number, selectors.EVENT_READ)
            if not selector.select(timeout=30):
                raise RuntimeError("Xvfb did not start (see xvfb.log)")
            number_text = display_number.readline().strip()
        if not number_text:
            raise RuntimeError("Xvfb did not start: " + (read_text(self.work / "xvfb.log") or ""))
        self.display = ":" + number_text
        self.env = dict(os.environ)
        for name in ("PM_HOST", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY"):
            self.env.pop(name, None)
        if not self.options.user_ini:  # each run its own, so runs side by side do not share one
            self.options.user_ini = str(self.work / "user.ini")
        self.env.update({"DISPLAY": self.display, "USER_INI": self.options.user_ini,
                         "LC_ALL": "C.UTF-8", MARKER: str(self.work)})
        log(f"Xvfb {self.display} (pid {self.xvfb.pid}), work files in {self.work}")

    def argv(self, terminal, text):
        """How each terminal is told to run the shell text."""
        if terminal == "mervolat":
            return [self.options.mervolat, text]
        if terminal == "baseline":
            return [self.options.baseline, text]  # it joins its arguments and runs them through /bin/sh
        return [terminal, "-e", "sh", "-c", text]

    def tool(self, name):
        return str(self.tools / name)

    # -- starting and closing a terminal

    def remember_keep_more(self, terminal, text):
        """Writes "Keep more output" into the profile the program reads, for
        this command text (as choosing it in a window would remember it)."""
        env = {**self.env, **self.options.baseline_env} if terminal == "baseline" else self.env
        with sqlite3.connect(env["USER_INI"]) as profile:
            profile.execute("CREATE TABLE IF NOT EXISTS profile (app TEXT NOT NULL, key TEXT NOT NULL,"
                            " value BLOB NOT NULL, PRIMARY KEY (app, key))")
            profile.execute("INSERT OR REPLACE INTO profile (app, key, value) VALUES (?, ?, ?)",
                            ("MERVOLAT_HISTORY", "COMMAND " + text, bytes((HISTF_KEEPMORE,))))
        profile.close()

    def launch(self, terminal, text):
        if self.options.keep_more and terminal in MERVOLATS:
            self.remember_keep_more(terminal, text)
        probe = subprocess.Popen(
            [self.tool("map_probe"), "--timeout-ms", "30000", "--", *self.argv(terminal, text)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=open(self.work / "programs.log", "a"),
            env={**self.env, **self.options.baseline_env} if terminal == "baseline" else self.env,
            start_new_session=True)
        selector = selectors.DefaultSelector()
        selector.register(probe.stdout, selectors.EVENT_READ)
        line = probe.stdout.readline().decode() if selector.select(timeout=40) else ""
        selector.close()
        fields = dict(item.split("=", 1) for item in line.split() if "=" in item)
        if "pid" not in fields:
            self.end_probe(probe, None)
            raise RuntimeError(f"{terminal} did not start (see {self.work}/programs.log)")
        launched = Launch(probe, fields)
        self.launches.append(launched)
        if launched.map_ns is None:
            self.close(launched)
            raise RuntimeError(f"{terminal} mapped no window (see {self.work}/programs.log)")
        return launched

    def end_probe(self, probe, pid):
        """Asks the program to close (mervolat saves its settings and hangs up
        its command), kills it when it does not, and reaps the probe."""
        if pid:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            probe.wait(timeout=10)
        except subprocess.TimeoutExpired:
            for target in (pid, probe.pid):
                try:
                    if target:
                        os.kill(target, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            probe.wait()
        probe.stdout.close()

    def close(self, *launched):
        """Closes the windows, then ends what is left of their commands."""
        for one in launched:
            self.end_probe(one.probe, one.pid)
            self.launches.remove(one)
        self.sweep(grace=2.0)

    def sweep(self, grace):
        """Ends what is left of the commands: hung-up shells that still run."""
        left = marked_processes(self.work)
        if left and grace:
            wait_for(lambda: not marked_processes(self.work), grace, 0.02)
            left = marked_processes(self.work)
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def cleanup(self):
        for launched in list(self.launches):
            try:
                self.close(launched)
            except Exception as error:  # keep cleaning up whatever went wrong
                log(f"  while closing pid {launched.pid}: {error}")
        self.sweep(grace=0)
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        if self.options.user_ini:
            Path(self.options.user_ini).unlink(missing_ok=True)
        if self.options.keep_work:
            log(f"work files kept in {self.work}")
        else:
            for path in self.work.iterdir():
                path.unlink()
            self.work.rmdir()

    # -- figure 1: floods, with the peak memory of each

    def write_scripts(self):
        # bash's $EPOCHREALTIME costs no fork, so the stamps time the cat alone.
        (self.work / "flood.sh").write_text(
            'a=$EPOCHREALTIME; cat "$1"; b=$EPOCHREALTIME; echo "$a $b" > "$2"; read -r _\n')
        (self.work / "pipe.sh").write_text(
            'a=$EPOCHREALTIME; cat "$1" | cat >/dev/null; b=$EPOCHREALTIME; echo "$a $b" > "$2"\n')

    def flood_seconds(self, stamps):
        start, end = (float(x) for x in stamps.split())
        return end - start

    def flood(self, terminal, path, check_tail):
        """(MB/s, peak MiB, tail check) of one flood through terminal or pipe."""
        # Every program reads the file from the page cache: without this the
        # first of a run could wait on the disk (a build between two runs
        # evicts the files) and pay for it alone.
        with open(path, "rb") as data:
            while data.read(MIB):
                pass
        if terminal == "pipe":
            return self.pipe(path), None, None
        if terminal == "pipe16":
            return self.pipe16(path, ["cat"]), None, None
        if terminal == "spin16":
            return self.pipe16(path, [self.tool("spin_reader")]), None, None
        stamps = self.work / "flood.time"
        stamps.unlink(missing_ok=True)
        size = path.stat().st_size
        launched = self.launch(terminal, f"exec bash {self.work}/flood.sh {path} {stamps}")
        try:
            timeout = 30 + size / MB / self.options.slowest
            text = wait_for(lambda: whole_line(stamps), timeout, 0.01)
            peak = proc_status(launched.pid, "VmHWM")
            if not text:
                log(f"  {terminal}: no end after {timeout:.0f} s")
                return None, peak, None
            tail = self.tail_check(launched, path) if check_tail else None
            return size / self.flood_seconds(text) / MB, peak, tail
        finally:
            self.close(launched)

    def pipe(self, path):
        stamps = self.work / "pipe.time"
        stamps.unlink(missing_ok=True)
        subprocess.run(["bash", str(self.work / "pipe.sh"), str(path), str(stamps)], check=True,
                       stdin=subprocess.DEVNULL)
        return path.stat().st_size / self.flood_seconds(stamps.read_text()) / MB

    def pipe16(self, path, reader):
        """The same plain pipe with the 16 KiB buffer mervolat's output pipe
        has, read by reader (cat sleeps whenever the pipe is empty,
        spin_reader never does: the most any reader of that pipe could get)."""
        read_end, write_end = os.pipe()
        try:
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PROGRAM_PIPE_BYTES)
            reader = subprocess.Popen(reader, stdin=read_end, stdout=subprocess.DEVNULL)
            os.close(read_end)
            read_end = -1
            start = time.monotonic()
            writer = subprocess.Popen(["cat", str(path)], stdout=write_end, stdin=subprocess.DEVNULL)
            os.close(write_end)
            write_end = -1
            writer.wait()
            seconds = time.monotonic() - start
            reader.wait()
        finally:
            for fd in (read_end, write_end):
                if fd >= 0:
                    os.close(fd)
        return path.stat().st_size / seconds / MB

    def tail_check(self, launched, path):
        """True when mervolat's pane, copied as a user would (click into it,
        Ctrl+A, Ctrl+C), ends with the file's last line and is an unbroken
        tail of it.  The window may still be drawing what the pipe held, so
        the copy is retried for a while."""
        with open(path, "rb") as source:
            kept = 4 * MIB if self.options.keep_more else 0  # what "Keep more output" keeps
            source.seek(max(0, path.stat().st_size - kept - 64 * 1024))
            file_tail = source.read().decode().rstrip("\n")
        last_line = file_tail.rsplit("\n", 1)[-1]

        def copied_tail():
            subprocess.run(["xdotool", "mousemove", "--window", launched.window, "60", "40", "click", "1",
                            "key", "ctrl+a", "ctrl+c"], env=self.env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            try:
                pane = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, timeout=5,
                                      capture_output=True).stdout.decode(errors="replace").rstrip("\n")
            except subprocess.TimeoutExpired:
                return None
            if not pane.endswith(last_line):
                return None
            # The pane keeps whole lines, so what it holds starts a line of the file.
            return pane if file_tail.endswith(pane) and file_tail[:-len(pane)].endswith("\n") else "broken"

        result = wait_for(copied_tail, 10, 0.3)
        return result not in (None, "broken")

    def each_run(self, name, programs, measure):
        """Runs measure(program, run) for every program in every run, the
        order rotating from run to run; results[*name, program][run] is what
        it returned (None when it failed)."""
        for run in range(self.options.runs):
            self.note_load()
            for program in rotated(programs, run):
                try:
                    value = measure(program, run)
                except RuntimeError as error:
                    log(f"  {program}: {error}")
                    value = None
                self.results.setdefault((*name, program), [None] * self.options.runs)[run] = value

    def note_load(self):
        self.loads.append(os.getloadavg()[0])

    def terminals(self):
        return self.options.terminals

    # -- figure 1: floods, with the peak memory of each

    def figure_floods(self, files):
        programs = list(self.terminals()) + list(PIPES)
        for kind, label in FLOODS:
            path = files[kind]
            log(f"1. flood {label}: {path.stat().st_size / MIB:.0f} MiB x {self.options.runs} runs")

            def measure(program, run, kind=kind, path=path):
                check = self.options.tail_check and program == "mervolat" and kind == "lines80"
                rate, peak, tail = self.flood(program, path, check)
                self.results.setdefault(("peak", kind, program), [None] * self.options.runs)[run] = peak
                if tail is not None:
                    self.results.setdefault(("tail", kind, program), []).append(tail)
                log(f"  {program:9s} {number(rate)} MB/s" + (f", peak {number(peak)} MiB" if peak else "")
                    + ("" if tail is None else f", tail {'ok' if tail else 'WRONG'}"))
                return rate
            self.each_run(("rate", kind), programs, measure)

    # -- figure 2: trickle

    def trickle(self, terminal):
        """(ms of CPU of the window process, of the X server) while one line
        every trickle period for the trickle's seconds goes through terminal."""
        go, done = self.work / "trickle.go", self.work / "trickle.done"
        go.unlink(missing_ok=True)
        done.unlink(missing_ok=True)
        os.mkfifo(go)
        count = int(self.options.trickle_seconds * 1000 / self.options.trickle_period_ms)
        launched = self.launch(terminal, f"{self.tool('trickle')} {go} {count} {self.options.trickle_period_ms} {done}; read -r _")
        try:
            time.sleep(SETTLE_SECONDS)  # start-up drawing is not the trickle's
            window_before, server_before = cpu_ns(launched.pid), cpu_ns(self.xvfb.pid)
            fd = os.open(go, os.O_WRONLY)  # the trickle starts
            os.close(fd)
            if not wait_for(done.exists, self.options.trickle_seconds * 3 + 30, 0.02):
                raise RuntimeError(f"{terminal}: the trickle did not end")
            time.sleep(0.2)  # the last line's frame
            window_after, server_after = cpu_ns(launched.pid), cpu_ns(self.xvfb.pid)
            return (window_after - window_before) / 1e6, (server_after - server_before) / 1e6
        finally:
            self.close(launched)
            go.unlink(missing_ok=True)

    def figure_trickle(self):
        log(f"2. trickle: a line every {self.options.trickle_period_ms} ms for {self.options.trickle_seconds:g} s "
            f"x {self.options.runs} runs")

        def measure(terminal, run):
            window, server = self.trickle(terminal)
            self.results.setdefault(("trickle_x", terminal), [None] * self.options.runs)[run] = server
            log(f"  {terminal:9s} window {number(window)} ms, Xvfb {number(server)} ms")
            return window
        self.each_run(("trickle", ), self.terminals(), measure)

    # -- figure 3: start-up

    def startup(self, terminal):
        stamp = self.work / "started"
        stamp.unlink(missing_ok=True)
        launched = self.launch(terminal, f"{self.tool('clock_stamp')} {stamp}; read -r _")
        try:
            text = wait_for(lambda: whole_line(stamp), 30)
            runs_ms = (int(text) - launched.exec_ns) / 1e6 if text else None
            time.sleep(SETTLE_SECONDS)  # start-up's drawing and letting go are done
            peak = proc_status(launched.pid, "VmHWM")
            return (launched.map_ns - launched.exec_ns) / 1e6, runs_ms, peak
        finally:
            self.close(launched)

    def figure_startup(self):
        log(f"3. start-up x {self.options.runs} runs (and one warm-up each)")
        for terminal in self.terminals():
            self.startup(terminal)

        def measure(terminal, run):
            mapped, running, peak = self.startup(terminal)
            self.results.setdefault(("running", terminal), [None] * self.options.runs)[run] = running
            self.results.setdefault(("peak_start", terminal), [None] * self.options.runs)[run] = peak
            log(f"  {terminal:9s} mapped {number(mapped)} ms, command runs {number(running)} ms, "
                f"peak {number(peak)} MiB")
            return mapped
        self.each_run(("mapped", ), self.terminals(), measure)

    # -- figure 4: keystrokes, quiet and during a flood

    def keystrokes(self, terminal, flooding):
        """Per line: ms from the sending event, ms from Return pressed; and how many were lost."""
        arrivals = self.work / "arrivals"
        arrivals.unlink(missing_ok=True)
        command = f"exec {self.tool('line_clock')} {arrivals}"
        if flooding:
            command = f"yes & {command}"
        launched = self.launch(terminal, command)
        try:
            if not wait_for(arrivals.exists, 30):
                raise RuntimeError(f"line_clock did not start in {terminal}")
            done = subprocess.run(
                [self.tool("key_probe"), "--settle-ms", str(self.options.settle_ms), "--hold-ms",
                 str(self.options.hold_ms), launched.window, str(arrivals),
                 str(self.options.keys)], env=self.env, capture_output=True, text=True,
                timeout=60 + self.options.keys * 3)
            strokes = [tuple(int(x) for x in line.split()) for line in done.stdout.splitlines()]
            lost = sum(1 for stroke in strokes if stroke[2] < 0)
            arrived = [stroke for stroke in strokes if stroke[2] >= 0]
            # mervolat sends the line when Enter is released, terminals when it is pressed.
            relevant = 1 if terminal in MERVOLATS else 0
            return ([(stroke[2] - stroke[relevant]) / 1e6 for stroke in arrived],
                    [(stroke[2] - stroke[0]) / 1e6 for stroke in arrived], lost)
        finally:
            self.close(launched)

    def figure_keys(self):
        for flooding, name in ((False, "key"), (True, "key_flood")):
            log(f"4. keystrokes{' while yes floods' if flooding else ''}: {self.options.keys} lines "
                f"x {self.options.runs} runs")

            def measure(terminal, run, flooding=flooding, name=name):
                relevant, from_press, lost = self.keystrokes(terminal, flooding)
                self.results.setdefault((name + "_press", terminal), [None] * self.options.runs)[run] = \
                    statistics.median(from_press) if from_press else None
                lost_key = (name + "_lost", terminal)
                self.results[lost_key] = self.results.get(lost_key, 0) + lost
                figure = statistics.median(relevant) if relevant else None
                log(f"  {terminal:9s} {number(figure)} ms, {lost} lost")
                return figure
            self.each_run((name, ), self.terminals(), measure)

    # -- figures 5 and 6: idle memory and idle CPU, and many windows

    def idle(self, terminal, path):
        stamps = self.work / "flood.time"
        stamps.unlink(missing_ok=True)
        launched = self.launch(terminal, f"exec bash {self.work}/flood.sh {path} {stamps}")
        try:
            if not wait_for(lambda: whole_line(stamps), 60):
                raise RuntimeError(f"{terminal} did not take 1 MiB within 60 s")
            time.sleep(SETTLE_SECONDS)  # let it draw what it still holds
            rss, proportional, private = proc_status(launched.pid, "VmRSS"), pss(launched.pid), uss(launched.pid)
            before, switches_before = cpu_ticks(launched.pid), context_switches(launched.pid)
            time.sleep(self.options.idle_seconds)
            after, switches_after = cpu_ticks(launched.pid), context_switches(launched.pid)
            ticks = after - before if before is not None and after is not None else None
            wakes = switches_after - switches_before if None not in (switches_before, switches_after) else None
            return rss, proportional, private, ticks, wakes
        finally:
            self.close(launched)

    def many(self, terminal, path):
        """PSS of MANY_WINDOWS windows of terminal open together, each idle after 1 MiB, summed."""
        opened = []
        try:
            for i in range(MANY_WINDOWS):
                stamps = self.work / f"many{i}.time"
                stamps.unlink(missing_ok=True)
                opened.append((self.launch(terminal, f"exec bash {self.work}/flood.sh {path} {stamps}"), stamps))
            for launched, stamps in opened:
                if not wait_for(lambda s=stamps: whole_line(s), 60):
                    raise RuntimeError(f"{terminal} did not take 1 MiB within 60 s")
            time.sleep(SETTLE_SECONDS)
            sizes = [pss(launched.pid) for launched, _ in opened]
            return sum(sizes) if all(size is not None for size in sizes) else None
        finally:
            self.close(*(launched for launched, _ in opened))

    def figure_idle(self, files):
        log(f"5./6. idle after 1 MiB x {self.options.runs} runs, {self.options.idle_seconds:g} s each")

        def measure(terminal, run):
            rss, proportional, private, ticks, wakes = self.idle(terminal, files["idle"])
            self.results.setdefault(("pss", terminal), [None] * self.options.runs)[run] = proportional
            self.results.setdefault(("uss", terminal), [None] * self.options.runs)[run] = private
            self.results.setdefault(("ticks", terminal), [None] * self.options.runs)[run] = ticks
            self.results.setdefault(("wakes", terminal), [None] * self.options.runs)[run] = wakes
            log(f"  {terminal:9s} RSS {number(rss)} MiB, USS {number(private)} MiB, PSS {number(proportional)} MiB, "
                f"ticks {ticks}, wake-ups {wakes}")
            return rss
        self.each_run(("rss", ), self.terminals(), measure)

        log(f"5. {MANY_WINDOWS} windows together x {self.options.runs} runs")

        def measure_many(terminal, run):
            total = self.many(terminal, files["idle"])
            log(f"  {terminal:9s} PSS sum {number(total)} MiB")
            return total
        self.each_run(("pss_many", ), self.terminals(), measure_many)


# ---------------------------------------------------------------- report

class Report:
    def __init__(self, options, results, flood_sizes, loads):
        self.options, self.results, self.flood_sizes, self.loads = options, results, flood_sizes, loads

    def values(self, *key):
        return self.results.get(key, [])

    def get(self, *key):
        return summary(self.values(*key))

    def row(self, label, key, columns, against):
        """A row of figures for the columns, then mervolat's ratio to each of against."""
        cells = [label] + [spread(self.get(*key, c)) for c in columns]
        cells += [ratio_spread(self.values(*key, "mervolat"), self.values(*key, c)) for c in against]
        return cells

    def text(self):
        o = self.options
        cpus = os.cpu_count()
        usable = len(os.sched_getaffinity(0))
        load = summary(self.loads)
        out = [f"mervolat vs {' vs '.join(o.terminals[1:]) or 'nothing'}, one Xvfb 1280x1024x24, {o.runs} runs, "
               f"interleaved (the order rotates each run); figures are median [min-max] of the runs, ratios the "
               f"median [min-max] of each run's own ratio; MB = 10^6 bytes",
               f"machine: {cpus} CPUs ({usable} usable here"
               f"{', everything pinned to CPU 0' if o.one_cpu else ''}), 1-minute load during the runs "
               f"{spread(load)}"]
        others = [t for t in o.terminals if t != "mervolat"]
        ts = list(o.terminals)
        parts = []

        if "floods" in o.figures:
            columns = ts + list(PIPES)
            rows = [self.row(f"{label}, {self.flood_sizes[kind] // MIB} MiB", ("rate", kind), columns,
                             others + ["spin16", "pipe16"]) for kind, label in FLOODS]
            heads = [""] + columns + [f"m/{c}" for c in others + ["spin16", "pipe16"]]
            floods = table("1. Flood throughput, MB/s (seconds the command needs to write the file; pipe16: a "
                           "plain pipe with mervolat's 16 KiB buffer and a reader that sleeps when it is empty; "
                           "spin16: the same pipe read by a reader that never sleeps)", heads, rows)
            tails = self.results.get(("tail", "lines80", "mervolat"))
            if tails is not None:
                floods += (f"\n  no line lost (mervolat's pane after the 80-column flood ends with the last line "
                           f"and is an unbroken tail of the file): {sum(tails)}/{len(tails)} runs")
            parts.append(floods)

        if "trickle" in o.figures:
            rows = [self.row("window process", ("trickle",), ts, others),
                    self.row("Xvfb", ("trickle_x",), ts, others)]
            parts.append(table(f"2. Trickle: ms of CPU while one line every {o.trickle_period_ms} ms for "
                               f"{o.trickle_seconds:g} s goes through the window",
                               [""] + ts + [f"m/{c}" for c in others], rows))

        if "startup" in o.figures:
            rows = [self.row("exec -> window mapped", ("mapped",), ts, others),
                    self.row("exec -> command runs", ("running",), ts, others)]
            parts.append(table("3. Start-up, ms", [""] + ts + [f"m/{c}" for c in others], rows))

        if "keys" in o.figures:
            rows = []
            for name, label in (("key", "quiet"), ("key_flood", "while yes floods")):
                rows.append(self.row(f"{label}, from the event that sends", (name,), ts, others))
                rows.append(self.row(f"{label}, from Return pressed (held {o.hold_ms} ms)", (name + "_press",), ts,
                                     others))
                rows.append([f"{label}, lines lost"] + [str(self.results.get((name + "_lost", t), "-")) for t in ts]
                            + [""] * len(others))
            parts.append(table(f"4. Keystroke to the command's standard input, ms (each run's median of "
                               f"{o.keys} lines; mervolat sends on Return released, the terminals on Return "
                               f"pressed; each after {o.settle_ms}+ ms of quiet)",
                               [""] + ts + [f"m/{c}" for c in others], rows))

        rows = []
        if "idle" in o.figures:
            rows.append(self.row("idle resident set after 1 MiB (VmRSS)", ("rss",), ts, others))
            rows.append(self.row("idle USS after 1 MiB (private clean + dirty)", ("uss",), ts, others))
            rows.append(self.row("idle PSS after 1 MiB", ("pss",), ts, others))
            rows.append(self.row(f"{MANY_WINDOWS} windows together, PSS sum", ("pss_many",), ts, others))
        if "startup" in o.figures:
            rows.append(self.row("peak at start-up, no output (VmHWM)", ("peak_start",), ts, others))
        if "floods" in o.figures:
            for kind, label in FLOODS:
                rows.append(self.row(f"peak during the {label} flood (VmHWM)", ("peak", kind), ts, others))
        if rows:
            parts.append(table("5. Memory of the terminal process, MiB", [""] + ts + [f"m/{c}" for c in others],
                               rows))

        if "idle" in o.figures:
            ticks = {t: [v for v in self.values("ticks", t) if v is not None] for t in ts}
            wakes = {t: [v for v in self.values("wakes", t) if v is not None] for t in ts}
            rows = [[f"utime+stime over {o.idle_seconds:g} s (ticks of 1/{os.sysconf('SC_CLK_TCK')} s)"]
                    + [spread(summary(ticks[t])) for t in ts],
                    ["per run"] + [" ".join(str(v) for v in ticks[t]) or "-" for t in ts],
                    [f"wake-ups (context switches) over {o.idle_seconds:g} s"] + [spread(summary(wakes[t])) for t in ts],
                    ["per run"] + [" ".join(str(v) for v in wakes[t]) or "-" for t in ts]]
            parts.append(table("6. Idle CPU after the output stops", [""] + ts, rows))

        parts.append(self.goals())
        return "\n\n".join(["\n".join(out)] + parts)

    def goals(self):
        lines = ["Goals (each on the median of the runs' own ratios)"]

        def check(ok, text):
            lines.append(f"  [{'met ' if ok else 'MISS' if ok is not None else ' -- '}] {text}")

        def median_ratio(key, theirs):
            figure = summary(run_ratios(self.values(*key, "mervolat"), self.values(*key, theirs)))
            return figure[0] if figure else None

        def median(*key):
            figure = self.get(*key)
            return figure[0] if figure else None

        o = self.options
        if "floods" in o.figures:
            for kind, label in FLOODS:
                share = median_ratio(("rate", kind), "spin16")
                check(share >= GOAL_SHARE_OF_CEILING if share else None,
                      f"{label}: >= {GOAL_SHARE_OF_CEILING:g}x the never-sleeping reader of a 16 KiB pipe: "
                      f"{number(share)}x")
                if "baseline" in o.terminals:
                    share = median_ratio(("rate", kind), "baseline")
                    check(share >= GOAL_SHARE_OF_BASELINE if share else None,
                          f"{label}: >= {GOAL_SHARE_OF_BASELINE:g}x the baseline: {number(share)}x")
            times = median_ratio(("rate", "lines80"), "xterm")
            # What any reader of the pipe could reach, run by run: a miss
            # with this below the goal too is the pipe's, not the window's.
            ceiling = summary(run_ratios(self.values("rate", "lines80", "spin16"),
                                         self.values("rate", "lines80", "xterm")))
            bound = f" (spin16 itself: {number(ceiling[0])}x)" if ceiling else ""
            check(times >= GOAL_TIMES_XTERM if times else None,
                  f"80-column lines: >= {GOAL_TIMES_XTERM:g}x xterm's throughput: {number(times)}x{bound}")
            tails = self.results.get(("tail", "lines80", "mervolat"))
            if tails is not None:
                check(all(tails), f"no line lost after the 80-column flood: {sum(tails)}/{len(tails)} runs")
            for kind, label in FLOODS:
                peak = median("peak", kind, "mervolat")
                check(peak < GOAL_PEAK_MIB if peak else None,
                      f"peak memory during the {label} flood under {GOAL_PEAK_MIB:g} MiB: {number(peak)} MiB")
                if "st" in o.terminals:
                    have = median_ratio(("peak", kind), "st")
                    check(have <= 1 if have else None, f"peak memory during the {label} flood <= st's: {number(have)}x")
        if "trickle" in o.figures:
            peers = [t for t in PEERS if t in o.terminals]
            # Each run's own ratio to the least of the peers in that run.
            least = [min(v for v in vs if v is not None) if any(v is not None for v in vs) else None
                     for vs in zip(*(self.values("trickle", t) for t in peers))] if peers else []
            figure = summary(run_ratios(self.values("trickle", "mervolat"), least))
            have = figure[0] if figure else None
            check(have <= 1 if have else None,
                  f"trickle: window process CPU <= the least of {', '.join(peers)}: {number(have)}x")
            have = median_ratio(("trickle_x",), "xterm")
            check(have <= 1 if have else None, f"trickle: Xvfb CPU <= with xterm: {number(have)}x")
        if "startup" in o.figures:
            have = median_ratio(("mapped",), "st")
            check(have <= GOAL_STARTUP_OF_ST if have else None,
                  f"start-up to window mapped <= {GOAL_STARTUP_OF_ST:g}x st's: {number(have)}x")
            have = median_ratio(("peak_start",), "st")
            check(have <= 1 if have else None, f"peak memory at start-up <= st's: {number(have)}x")
        if "keys" in o.figures:
            for name, label in (("key", "quiet"), ("key_flood", "during a flood")):
                have = median_ratio((name,), "xterm")
                check(have <= 1 if have else None, f"keystroke {label} no slower than xterm: {number(have)}x")
                lost = self.results.get((name + "_lost", "mervolat"))
                check(lost == 0 if lost is not None else None, f"no keystroke line lost {label}: {lost}")
        if "idle" in o.figures:
            for key, label in (("uss", "idle USS"), ("pss", "idle PSS")):
                have = median_ratio((key,), "st")
                check(have <= 1 if have else None, f"{label} <= st's: {number(have)}x")
            ticks = [v for v in self.values("ticks", "mervolat") if v is not None]
            check(max(ticks) == 0 if ticks else None,
                  f"idle CPU 0 ticks in {o.idle_seconds:g} s: {' '.join(map(str, ticks)) or '-'}")
            wakes = [v for v in self.values("wakes", "mervolat") if v is not None]
            check(max(wakes) == 0 if wakes else None,
                  f"idle: no wake-up in {o.idle_seconds:g} s: {' '.join(map(str, wakes)) or '-'}")
        return "\n".join(lines)


# ---------------------------------------------------------------- main

FIGURES = ("floods", "trickle", "startup", "keys", "idle")


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    size = parser.add_mutually_exclusive_group()
    size.add_argument("--quick", action="store_true",
                      help="a developer's look: 1 run, 8 MiB floods, a 3 s trickle, 10 keys, 2 s idle")
    size.add_argument("--full", action="store_true",
                      help="256 MiB floods (100 KiB and coloured lines: 64 MiB) and 5 runs")
    parser.add_argument("--size-mib", type=int, help="size of the 80-column and seq floods (default: 16)")
    parser.add_argument("--long-mib", type=int, help="size of the 100 KiB-line and coloured floods (default: 16)")
    parser.add_argument("--runs", type=int, help="runs per figure (default: 3, full: 5, quick: 1)")
    parser.add_argument("--terminals", default="mervolat,xterm,st,urxvt",
                        help="which of mervolat,xterm,st,urxvt to run (mervolat always runs; baseline: see "
                        "--baseline)")
    parser.add_argument("--one-cpu", action="store_true",
                        help="pin everything (Xvfb, the programs, their commands, this script) to CPU 0")
    parser.add_argument("--keys", type=int, help="lines typed per run for the keystroke figures (default: 50)")
    parser.add_argument("--settle-ms", type=int, default=20,
                        help="quiet between typing the letter and pressing Return")
    parser.add_argument("--hold-ms", type=int, default=20, help="how long Return is held down")
    parser.add_argument("--idle-seconds", type=float, help="idle CPU window (default: 15)")
    parser.add_argument("--trickle-seconds", type=float, help="how long the trickle lasts (default: 10)")
    parser.add_argument("--trickle-period-ms", type=int, default=TRICKLE_PERIOD_MS,
                        help=f"a line every this many ms (default: {TRICKLE_PERIOD_MS}; 1 is a busy build's log)")
    parser.add_argument("--only", default=",".join(FIGURES),
                        help="comma-separated figures to run: " + ",".join(FIGURES))
    parser.add_argument("--no-tail-check", dest="tail_check", action="store_false",
                        help="skip the clipboard check of mervolat's pane after the 80-column flood")
    parser.add_argument("--build", default=str(REPO / "build"), help="build tree (default: <repo>/build)")
    parser.add_argument("--mervolat", help="the program (default: BUILD/mervolat)")
    parser.add_argument("--tools", help="the built helpers (default: BUILD/bench/tools)")
    parser.add_argument("--baseline", help="a column for another build of mervolat, e.g. of an older commit "
                        "(default with --baseline-env: the same program)")
    parser.add_argument("--baseline-env", action="append", default=[], metavar="NAME=VALUE",
                        help="set for the baseline's runs only (repeatable), e.g. PM_X11_SHM=0")
    parser.add_argument("--data-dir", default="/tmp/mervolat-bench-data",
                        help="where the flood files are written once and reused")
    parser.add_argument("--keep-more", action="store_true",
                        help="mervolat (and the baseline) run with \"Keep more output\" on: 4 MiB kept")
    parser.add_argument("--user-ini", help="mervolat's settings file (default: a fresh one in the work folder)")
    parser.add_argument("--slowest", type=float, default=0.2,
                        help="MB/s below which a flood run is given up")
    parser.add_argument("--keep-work", action="store_true", help="keep the work folder (logs)")
    parser.add_argument("--display", type=int, help="the Xvfb's display number (default: the first free one)")
    options = parser.parse_args()
    quick, full = options.quick, options.full
    options.runs = options.runs or (1 if quick else 5 if full else 3)
    options.size_mib = options.size_mib or (8 if quick else 256 if full else 16)
    options.long_mib = options.long_mib or (8 if quick else 64 if full else 16)
    options.keys = options.keys or (10 if quick else 50)
    options.idle_seconds = options.idle_seconds or (2.0 if quick else 15.0)
    options.trickle_seconds = options.trickle_seconds or (3.0 if quick else 10.0)
    options.mervolat = options.mervolat or str(Path(options.build) / "mervolat")
    options.tools = options.tools or str(Path(options.build) / "bench" / "tools")
    options.figures = set(options.only.split(","))
    chosen = set(options.terminals.split(",")) | {"mervolat"}
    if options.baseline or options.baseline_env:
        chosen.add("baseline")
        options.baseline = options.baseline or options.mervolat
    if "baseline" in chosen and not options.baseline:
        parser.error("the baseline column needs --baseline or --baseline-env")
    if any("=" not in item for item in options.baseline_env):
        parser.error("--baseline-env takes NAME=VALUE")
    options.baseline_env = dict(item.split("=", 1) for item in options.baseline_env)
    if chosen - set(TERMINALS):
        parser.error("unknown terminal: " + ", ".join(sorted(chosen - set(TERMINALS))))
    options.terminals = [t for t in TERMINALS if t in chosen]
    unknown = options.figures - set(FIGURES)
    if unknown:
        parser.error("unknown figure: " + ", ".join(sorted(unknown)))
    return options


def on_path(program):
    return any(os.access(Path(d) / program, os.X_OK) for d in os.environ.get("PATH", "").split(":"))


def check_prerequisites(options):
    missing = []
    if not os.access(options.mervolat, os.X_OK):
        missing.append(f"mervolat at {options.mervolat} (cmake --build BUILD --target mervolat)")
    if "baseline" in options.terminals and not os.access(options.baseline, os.X_OK):
        missing.append(f"the baseline at {options.baseline}")
    for program in ["Xvfb", "bash", "seq", "cat", "yes"] + [t for t in options.terminals if t not in MERVOLATS]:
        if not on_path(program):
            missing.append(program)
    for tool in ("map_probe", "clock_stamp", "line_clock", "spin_reader", "trickle"):
        if not os.access(Path(options.tools) / tool, os.X_OK):
            missing.append(f"{options.tools}/{tool} (cmake --build BUILD --target {tool}; map_probe needs "
                           f"libx11-dev)")
    if missing:
        sys.exit("compare.py: missing " + "; ".join(missing))
    if "keys" in options.figures and not os.access(Path(options.tools) / "key_probe", os.X_OK):
        log(f"no {options.tools}/key_probe (needs libxtst-dev): the keystroke figures are skipped")
        options.figures.discard("keys")
    if options.tail_check:
        for program in ("xdotool", "xclip"):
            if not on_path(program):
                log(f"no {program}: the no-line-lost check is skipped")
                options.tail_check = False


def main():
    options = parse_options()
    check_prerequisites(options)
    if options.one_cpu:
        os.sched_setaffinity(0, {0})  # inherited by everything started from here

    def stop(signal_number, _frame):
        raise Stopped(signal.Signals(signal_number).name)
    for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signal_number, stop)

    flood_sizes = {"lines80": options.size_mib * MIB, "seq": options.size_mib * MIB,
                   "long": options.long_mib * MIB, "colour": options.long_mib * MIB}
    log("data files")
    files = data_files(Path(options.data_dir), flood_sizes)
    if options.user_ini:
        Path(options.user_ini).unlink(missing_ok=True)

    bench = Bench(options)
    try:
        bench.start_xvfb()
        bench.write_scripts()
        for figure in FIGURES:
            if figure not in options.figures:
                continue
            if figure == "floods":
                bench.figure_floods(files)
            elif figure == "trickle":
                bench.figure_trickle()
            elif figure == "startup":
                bench.figure_startup()
            elif figure == "keys":
                bench.figure_keys()
            elif figure == "idle":
                bench.figure_idle(files)
        bench.note_load()
    except Stopped as why:
        log(f"stopped ({why}); cleaning up")
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        bench.cleanup()
        return 130
    except BaseException:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        bench.cleanup()
        raise
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    bench.cleanup()
    print(Report(options, bench.results, flood_sizes, bench.loads).text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
