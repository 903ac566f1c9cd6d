#!/usr/bin/env python3
"""Whole-program figures of mervolat, side by side with xterm and st.

Starts one Xvfb of its own and runs, one program at a time in it:

  1. flood throughput: the seconds a command needs to write a file into the
     window (80-column lines, seq output, 100 KiB lines), against a plain pipe;
     after the 80-column flood, checks that mervolat's pane ends with the last
     line and holds an unbroken tail of the file
  2. start-up: exec to window mapped, exec to the command running
  3. keystroke to the command's standard input (XTEST)
  4. memory: resident set idle after 1 MiB of output, peak during each flood
  5. idle CPU over a few seconds after the output stops

and prints one table with every figure and ratio, then the goals met or
missed.  Quick by default (16 MiB floods, 3 runs); --full for 256 MiB
(100 KiB lines: 64 MiB) and 5 runs.  See bench/README.md.

Standard library only.  The helpers come from bench/tools (built with the
rest of the tree when Google Benchmark is found).  Every process started here
carries a marker in its environment; at the end, on an error and on Ctrl+C,
every process still carrying it is ended by pid, then the Xvfb.
"""

import argparse
import fcntl
import os
import selectors
import signal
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
TERMINALS = ("mervolat", "xterm", "st")
FLOODS = (
    ("lines80", "80-column lines"),
    ("seq", "seq 1 N"),
    ("long", "100 KiB lines"),
)
LONG_LINE = 100 * 1024  # bytes per line of the "long" flood, line feed included
IDLE_OUTPUT = MIB  # what the memory and idle figures have the command write first
SETTLE_SECONDS = 1.0  # after the command's output ends, before idle figures are read

# The goals mervolat is held to; each is checked against the measured figures.
GOAL_TIMES_XTERM = 100.0
GOAL_TIMES_ST = 5.0
GOAL_SHARE_OF_PIPE = 0.30
PROGRAM_PIPE_BYTES = 16384  # mervolat's output pipe buffers this much
GOAL_PEAK_MIB = 16.0
XTERM_IDLE_MIB = 12.0  # the bar when xterm's own idle figure is missing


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
    except FileNotFoundError:
        return None


def whole_line(path):
    """The file's text once it ends with a line feed, else None."""
    text = read_text(path)
    return text if text and text.endswith("\n") else None


def proc_status(pid, field):
    """A kB field of /proc/PID/status (VmRSS, VmHWM) in MiB, or None."""
    text = read_text(f"/proc/{pid}/status")
    for line in (text or "").splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1]) / 1024.0
    return None


def cpu_ticks(pid):
    """utime + stime of the process (all its threads), in clock ticks."""
    text = read_text(f"/proc/{pid}/stat")
    if not text:
        return None
    fields = text.rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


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


def data_files(data_dir, flood_size, long_size):
    def name(kind, size):
        return data_dir / f"{kind}-{size // MIB}MiB.txt"
    return {
        "lines80": make_file(name("lines80", flood_size), lambda p: write_lines80(p, flood_size)),
        "seq": make_file(name("seq", flood_size), lambda p: write_seq(p, flood_size)),
        "long": make_file(name("long", long_size), lambda p: write_long(p, long_size)),
        "idle": make_file(data_dir / "lines80-1MiB.txt", lambda p: write_lines80(p, IDLE_OUTPUT)),
    }


# ---------------------------------------------------------------- figures

def summary(values):
    """(median, min, max) of the values that were measured, or None."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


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


def ratio(mine, theirs):
    if not mine or not theirs or theirs[0] == 0:
        return "-"
    return f"{mine[0] / theirs[0]:.2f}x"


def table(title, columns, rows):
    """Rows of cells under column headings, the first column left-aligned."""
    widths = [max(len(str(cell)) for cell in column) for column in zip(columns, *rows)]
    lines = [title]
    for row in [columns] + rows:
        cells = [str(row[0]).ljust(widths[0])] + [str(c).rjust(w) for c, w in zip(row[1:], widths[1:])]
        lines.append("  " + "  ".join(cells).rstrip())
    return "\n".join(lines)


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

    # -- the X server and the environment every program gets

    def start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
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
        self.env.update({"DISPLAY": self.display, "USER_INI": self.options.user_ini,
                         "LC_ALL": "C.UTF-8", MARKER: str(self.work)})
        log(f"Xvfb {self.display} (pid {self.xvfb.pid}), work files in {self.work}")

    def argv(self, terminal, text):
        """How each terminal is told to run the shell text."""
        if terminal == "mervolat":
            return [self.options.mervolat, text]  # it joins its arguments and runs them through /bin/sh
        return [terminal, "-e", "sh", "-c", text]

    def tool(self, name):
        return str(self.tools / name)

    # -- starting and closing a terminal

    def launch(self, terminal, text):
        probe = subprocess.Popen(
            [self.tool("map_probe"), "--timeout-ms", "30000", "--", *self.argv(terminal, text)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=open(self.work / "programs.log", "a"),
            env=self.env, start_new_session=True)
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

    def close(self, launched):
        self.end_probe(launched.probe, launched.pid)
        self.launches.remove(launched)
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
        """(MB/s, peak MiB, tail check) of one flood through terminal."""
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

    def pipe16(self, path):
        """The same plain pipe with the 16 KiB buffer mervolat's output pipe
        has: the most any program reading that pipe could get."""
        read_end, write_end = os.pipe()
        try:
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PROGRAM_PIPE_BYTES)
            reader = subprocess.Popen(["cat"], stdin=read_end, stdout=subprocess.DEVNULL)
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
            source.seek(max(0, path.stat().st_size - 64 * 1024))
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

    def figure_floods(self, files, results):
        runs = self.options.runs
        for kind, label in FLOODS:
            path = files[kind]
            log(f"1. flood {label}: {path.stat().st_size / MIB:.0f} MiB x {runs} runs")
            for terminal in self.options.terminals:
                for _ in range(runs):
                    check = self.options.tail_check and terminal == "mervolat" and kind == "lines80"
                    rate, peak, tail = self.flood(terminal, path, check)
                    results.setdefault(("rate", kind, terminal), []).append(rate)
                    results.setdefault(("peak", kind, terminal), []).append(peak)
                    if tail is not None:
                        results.setdefault(("tail", kind, terminal), []).append(tail)
                    log(f"  {terminal:9s} {number(rate)} MB/s, peak {number(peak)} MiB"
                        + ("" if tail is None else f", tail {'ok' if tail else 'WRONG'}"))
            for _ in range(runs):
                results.setdefault(("rate", kind, "pipe"), []).append(self.pipe(path))
                results.setdefault(("rate", kind, "pipe16"), []).append(self.pipe16(path))
            log(f"  pipe      {number(statistics.median(results[('rate', kind, 'pipe')]))} MB/s, "
                f"through 16 KiB {number(statistics.median(results[('rate', kind, 'pipe16')]))} MB/s")

    # -- figure 2: start-up

    def startup(self, terminal):
        stamp = self.work / "started"
        stamp.unlink(missing_ok=True)
        launched = self.launch(terminal, f"{self.tool('clock_stamp')} {stamp}; read -r _")
        try:
            text = wait_for(lambda: whole_line(stamp), 30)
            runs_ms = (int(text) - launched.exec_ns) / 1e6 if text else None
            return (launched.map_ns - launched.exec_ns) / 1e6, runs_ms
        finally:
            self.close(launched)

    def figure_startup(self, results):
        log(f"2. start-up x {self.options.runs} runs (and one warm-up each)")
        for terminal in self.options.terminals:
            self.startup(terminal)
            for _ in range(self.options.runs):
                mapped, running = self.startup(terminal)
                results.setdefault(("mapped", terminal), []).append(mapped)
                results.setdefault(("running", terminal), []).append(running)
            log(f"  {terminal:9s} mapped {number(statistics.median(results[('mapped', terminal)]))} ms")

    # -- figure 3: keystrokes

    def keystrokes(self, terminal):
        arrivals = self.work / "arrivals"
        arrivals.unlink(missing_ok=True)
        launched = self.launch(terminal, f"exec {self.tool('line_clock')} {arrivals}")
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
            relevant = 1 if terminal == "mervolat" else 0
            return ([(stroke[2] - stroke[relevant]) / 1e6 for stroke in arrived],
                    [(stroke[2] - stroke[0]) / 1e6 for stroke in arrived], lost)
        finally:
            self.close(launched)

    def figure_keys(self, results):
        log(f"3. keystrokes x {self.options.keys}")
        for terminal in self.options.terminals:
            relevant, from_press, lost = self.keystrokes(terminal)
            results[("key", terminal)] = relevant
            results[("key_press", terminal)] = from_press
            results[("key_lost", terminal)] = lost
            log(f"  {terminal:9s} {number(summary(relevant)[0] if relevant else None)} ms, {lost} lost")

    # -- figures 4 and 5: idle memory and idle CPU

    def idle(self, terminal, path):
        stamps = self.work / "flood.time"
        stamps.unlink(missing_ok=True)
        launched = self.launch(terminal, f"exec bash {self.work}/flood.sh {path} {stamps}")
        try:
            if not wait_for(lambda: whole_line(stamps), 60):
                raise RuntimeError(f"{terminal} did not take 1 MiB within 60 s")
            time.sleep(SETTLE_SECONDS)  # let it draw what it still holds
            rss = proc_status(launched.pid, "VmRSS")
            before = cpu_ticks(launched.pid)
            time.sleep(self.options.idle_seconds)
            after = cpu_ticks(launched.pid)
            return rss, (after - before if before is not None and after is not None else None)
        finally:
            self.close(launched)

    def figure_idle(self, files, results):
        log(f"4./5. idle after 1 MiB x {self.options.runs} runs, {self.options.idle_seconds:g} s each")
        for terminal in self.options.terminals:
            for _ in range(self.options.runs):
                rss, ticks = self.idle(terminal, files["idle"])
                results.setdefault(("rss", terminal), []).append(rss)
                results.setdefault(("ticks", terminal), []).append(ticks)
            log(f"  {terminal:9s} {number(statistics.median(results[('rss', terminal)]))} MiB, "
                f"ticks {results[('ticks', terminal)]}")


# ---------------------------------------------------------------- report

def report(options, results, flood_sizes):
    get = lambda *key: summary(results.get(key, []))  # noqa: E731
    out = []
    out.append(f"mervolat vs xterm vs st, one Xvfb 1280x1024x24, {options.runs} runs each; "
               f"figures are median [min-max]; MB = 10^6 bytes")
    parts = []

    if "floods" in options.figures:
        rows = []
        for kind, label in FLOODS:
            m, x, s, p, p16 = (get("rate", kind, t) for t in ("mervolat", "xterm", "st", "pipe", "pipe16"))
            rows.append([f"{label}, {flood_sizes[kind] // MIB} MiB", spread(m), spread(x), spread(s), spread(p),
                         spread(p16), ratio(m, x), ratio(m, s), ratio(m, p), ratio(m, p16)])
        floods = table("1. Flood throughput, MB/s (seconds the command needs to write the file; "
                       "pipe16: a plain pipe with mervolat's 16 KiB buffer)",
                       ["", "mervolat", "xterm", "st", "pipe", "pipe16", "m/xterm", "m/st", "m/pipe",
                        "m/pipe16"], rows)
        tails = results.get(("tail", "lines80", "mervolat"))
        if tails is not None:
            floods += (f"\n  no line lost (mervolat's pane after the 80-column flood ends with the last line "
                         f"and is an unbroken tail of the file): {sum(tails)}/{len(tails)} runs")
        parts.append(floods)

    if "startup" in options.figures:
        rows = []
        for key, label in (("mapped", "exec -> window mapped"), ("running", "exec -> command runs")):
            m, x, s = (get(key, t) for t in TERMINALS)
            rows.append([label, spread(m), spread(x), spread(s), ratio(m, x), ratio(m, s)])
        parts.append(table("2. Start-up, ms", ["", "mervolat", "xterm", "st", "m/xterm", "m/st"], rows))

    if "keys" in options.figures and ("key", "mervolat") in results:
        rows = []
        m, x, s = (get("key", t) for t in TERMINALS)
        rows.append(["from the event that sends", spread(m), spread(x), spread(s), ratio(m, x), ratio(m, s)])
        m, x, s = (get("key_press", t) for t in TERMINALS)
        rows.append([f"from Return pressed (held {options.hold_ms} ms)", spread(m), spread(x), spread(s),
                     ratio(m, x), ratio(m, s)])
        rows.append(["lines lost"] + [str(results.get(("key_lost", t), "-")) for t in TERMINALS] + ["", ""])
        parts.append(table(f"3. Keystroke to the command's standard input, ms, {options.keys} lines "
                           f"(mervolat sends on Return released, xterm and st on Return pressed; "
                           f"each after {options.settle_ms}+ ms of quiet)",
                           ["", "mervolat", "xterm", "st", "m/xterm", "m/st"], rows))

    rows = []
    if "idle" in options.figures:
        m, x, s = (get("rss", t) for t in TERMINALS)
        rows.append(["idle resident set after 1 MiB (VmRSS)", spread(m), spread(x), spread(s), ratio(m, x),
                     ratio(m, s)])
    if "floods" in options.figures:
        for kind, label in FLOODS:
            m, x, s = (get("peak", kind, t) for t in TERMINALS)
            rows.append([f"peak during the {label} flood (VmHWM)", spread(m), spread(x), spread(s), ratio(m, x),
                         ratio(m, s)])
    if rows:
        parts.append(table("4. Memory of the terminal process, MiB", ["", "mervolat", "xterm", "st", "m/xterm",
                                                                     "m/st"], rows))

    if "idle" in options.figures:
        ticks = {t: [v for v in results.get(("ticks", t), []) if v is not None] for t in TERMINALS}
        rows = [[f"utime+stime over {options.idle_seconds:g} s (ticks of 1/{os.sysconf('SC_CLK_TCK')} s)"]
                + [spread(summary(ticks[t])) for t in TERMINALS],
                ["per run"] + [" ".join(str(v) for v in ticks[t]) or "-" for t in TERMINALS]]
        parts.append(table("5. Idle CPU after the output stops", ["", "mervolat", "xterm", "st"], rows))

    parts.append(goals(options, results, get))
    out.extend(parts)
    return "\n\n".join(out)


def goals(options, results, get):
    lines = ["Goals"]

    def check(ok, text):
        lines.append(f"  [{'met ' if ok else 'MISS' if ok is not None else ' -- '}] {text}")

    def median(figure):
        return figure[0] if figure else None

    if "floods" in options.figures:
        for kind, label in FLOODS:
            m, x, s, p = (median(get("rate", kind, t)) for t in ("mervolat", "xterm", "st", "pipe"))
            for bar, theirs, name in ((GOAL_TIMES_XTERM, x, "xterm"), (GOAL_TIMES_ST, s, "st")):
                have = m / theirs if m and theirs else None
                check(have >= bar if have else None,
                      f"{label}: >= {bar:g}x {name}'s throughput: {number(have)}x")
            share = m / p if m and p else None
            check(share >= GOAL_SHARE_OF_PIPE if share else None,
                  f"{label}: >= {GOAL_SHARE_OF_PIPE:.0%} of the plain pipe: "
                  f"{'-' if share is None else f'{share:.1%}'}")
        tails = results.get(("tail", "lines80", "mervolat"))
        if tails is not None:
            check(all(tails), f"no line lost after the 80-column flood: {sum(tails)}/{len(tails)} runs")
        for kind, label in FLOODS:
            peak = median(get("peak", kind, "mervolat"))
            check(peak < GOAL_PEAK_MIB if peak else None,
                  f"peak memory during the {label} flood under {GOAL_PEAK_MIB:g} MiB: {number(peak)} MiB")
    if "startup" in options.figures:
        for key, label in (("mapped", "window mapped"), ("running", "command runs")):
            m, s = median(get(key, "mervolat")), median(get(key, "st"))
            check(m <= s if m and s else None, f"start-up to {label} no slower than st: {number(m)} vs "
                                               f"{number(s)} ms")
    if "keys" in options.figures and ("key", "mervolat") in results:
        m, x = median(get("key", "mervolat")), median(get("key", "xterm"))
        check(m <= x if m and x else None, f"keystroke no slower than xterm: {number(m)} vs {number(x)} ms")
        check(results[("key_lost", "mervolat")] == 0, f"no keystroke line lost: {results[('key_lost', 'mervolat')]}")
    if "idle" in options.figures:
        m, x = median(get("rss", "mervolat")), median(get("rss", "xterm"))
        bar = x if x else XTERM_IDLE_MIB
        check(m < bar if m else None, f"idle memory under xterm's {number(bar)} MiB: {number(m)} MiB")
        ticks = [v for v in results.get(("ticks", "mervolat"), []) if v is not None]
        check(bool(ticks) and max(ticks) == 0 if ticks else None,
              f"idle CPU 0 ticks in {options.idle_seconds:g} s: {' '.join(map(str, ticks)) or '-'}")
    return "\n".join(lines)


# ---------------------------------------------------------------- main

def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--full", action="store_true",
                        help="256 MiB floods (100 KiB lines: 64 MiB) and 5 runs")
    parser.add_argument("--size-mib", type=int, help="size of the 80-column and seq floods (quick: 16)")
    parser.add_argument("--long-mib", type=int, help="size of the 100 KiB-line flood (quick: 16)")
    parser.add_argument("--runs", type=int, help="runs per figure (quick: 3, full: 5)")
    parser.add_argument("--terminals", default=",".join(TERMINALS),
                        help="which of mervolat,xterm,st to run (mervolat always runs)")
    parser.add_argument("--keys", type=int, default=50, help="lines typed for the keystroke figure")
    parser.add_argument("--settle-ms", type=int, default=20,
                        help="quiet between typing the letter and pressing Return")
    parser.add_argument("--hold-ms", type=int, default=20, help="how long Return is held down")
    parser.add_argument("--idle-seconds", type=float, default=10.0, help="idle CPU window")
    parser.add_argument("--only", default="floods,startup,keys,idle",
                        help="comma-separated figures to run: floods,startup,keys,idle")
    parser.add_argument("--no-tail-check", dest="tail_check", action="store_false",
                        help="skip the clipboard check of mervolat's pane after the 80-column flood")
    parser.add_argument("--build", default=str(REPO / "build"), help="build tree (default: <repo>/build)")
    parser.add_argument("--mervolat", help="the program (default: BUILD/mervolat)")
    parser.add_argument("--tools", help="the built helpers (default: BUILD/bench/tools)")
    parser.add_argument("--data-dir", default="/tmp/mervolat-bench-data",
                        help="where the flood files are written once and reused")
    parser.add_argument("--user-ini", default="/tmp/bench-user.ini", help="mervolat's settings file")
    parser.add_argument("--slowest", type=float, default=0.2,
                        help="MB/s below which a flood run is given up")
    parser.add_argument("--keep-work", action="store_true", help="keep the work folder (logs)")
    options = parser.parse_args()
    options.runs = options.runs or (5 if options.full else 3)
    options.size_mib = options.size_mib or (256 if options.full else 16)
    options.long_mib = options.long_mib or (64 if options.full else 16)
    options.mervolat = options.mervolat or str(Path(options.build) / "mervolat")
    options.tools = options.tools or str(Path(options.build) / "bench" / "tools")
    options.figures = set(options.only.split(","))
    chosen = set(options.terminals.split(",")) | {"mervolat"}
    if chosen - set(TERMINALS):
        parser.error("unknown terminal: " + ", ".join(sorted(chosen - set(TERMINALS))))
    options.terminals = [t for t in TERMINALS if t in chosen]
    unknown = options.figures - {"floods", "startup", "keys", "idle"}
    if unknown:
        parser.error("unknown figure: " + ", ".join(sorted(unknown)))
    return options


def check_prerequisites(options):
    missing = []
    if not os.access(options.mervolat, os.X_OK):
        missing.append(f"mervolat at {options.mervolat} (cmake --build BUILD --target mervolat)")
    for program in ["Xvfb", "bash", "seq", "cat"] + options.terminals[1:]:
        if not any(os.access(Path(d) / program, os.X_OK) for d in os.environ.get("PATH", "").split(":")):
            missing.append(program)
    for tool in ("map_probe", "clock_stamp", "line_clock"):
        if not os.access(Path(options.tools) / tool, os.X_OK):
            missing.append(f"{options.tools}/{tool} (cmake --build BUILD --target {tool}; needs libx11-dev)")
    if missing:
        sys.exit("compare.py: missing " + "; ".join(missing))
    if "keys" in options.figures and not os.access(Path(options.tools) / "key_probe", os.X_OK):
        log(f"no {options.tools}/key_probe (needs libxtst-dev): the keystroke figure is skipped")
        options.figures.discard("keys")
    if options.tail_check:
        for program in ("xdotool", "xclip"):
            if not any(os.access(Path(d) / program, os.X_OK) for d in os.environ.get("PATH", "").split(":")):
                log(f"no {program}: the no-line-lost check is skipped")
                options.tail_check = False


def main():
    options = parse_options()
    check_prerequisites(options)

    def stop(signal_number, _frame):
        raise Stopped(signal.Signals(signal_number).name)
    for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signal_number, stop)

    flood_sizes = {"lines80": options.size_mib * MIB, "seq": options.size_mib * MIB,
                   "long": options.long_mib * MIB}
    log("data files")
    files = data_files(Path(options.data_dir), flood_sizes["lines80"], flood_sizes["long"])
    Path(options.user_ini).unlink(missing_ok=True)

    bench = Bench(options)
    results = {}
    try:
        bench.start_xvfb()
        bench.write_scripts()
        if "floods" in options.figures:
            bench.figure_floods(files, results)
        if "startup" in options.figures:
            bench.figure_startup(results)
        if "keys" in options.figures:
            bench.figure_keys(results)
        if "idle" in options.figures:
            bench.figure_idle(files, results)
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
    print(report(options, results, flood_sizes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
