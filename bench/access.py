#!/usr/bin/env python3
"""What the accessibility bridge costs: the window with and without assistive
technology on the desktop, in the same Xvfb, run by run in turn.

  bench/access.py [--runs N] [--mervolat PATH] [--tools DIR] [--flood-mib N] [--keys N]

Variants, each on a session bus of its own:
  none     no session bus at all
  quiet    a session bus without the accessibility bus (the program asks it
           once at start-up and finds nothing)
  bridge   the accessibility bus on (its launcher with --a11y=1) and a
           pyatspi listener taking every text event of the program

Figures per run: start-up (exec to window mapped), PSS and USS once idle,
CPU ticks over a few idle seconds, a flood (the time the command's cat
of a file takes through the window), and keys during a flood: with `yes`
writing to the window as fast as it can, key_probe types --keys short lines
and line_clock (the command) stamps each line's arrival; the figure is the
median time from Return's release (when the window sends the line) to the
line on the command's standard input, which passes through the window's
one thread as every key's echo does.  Ratios are taken within each run
against "none"; each figure prints median [min-max] and the machine's load.
Standard library only; the helpers come from bench/tools (map_probe,
clock_stamp, key_probe, line_clock), built in the build tree."""

import argparse
import os
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PROBE = ROOT / "tests" / "e2e" / "atspi_probe.py"
SETTLE = 1.0
IDLE_SECONDS = 3.0


def kib(path, field):
    try:
        for line in Path(path).read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


def pss(pid):
    return kib(f"/proc/{pid}/smaps_rollup", "Pss")


def uss(pid):
    clean, dirty = kib(f"/proc/{pid}/smaps_rollup", "Private_Clean"), kib(f"/proc/{pid}/smaps_rollup", "Private_Dirty")
    return None if clean is None or dirty is None else clean + dirty


def ticks(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (FileNotFoundError, ProcessLookupError):
        return None


def wait_for(condition, timeout, interval=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    return None


def whole_line(path):
    try:
        text = Path(path).read_text()
    except FileNotFoundError:
        return None
    return text.strip() if text.endswith("\n") else None


class Bench:
    def __init__(self, options):
        self.options = options
        self.work = Path(tempfile.mkdtemp(prefix="mervolat-access-bench-"))
        self.processes = []
        self.tools = Path(options.tools)
        self.display = self.start_xvfb()
        self.buses = {}

    def spawn(self, argv, env, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def end(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.processes:
            self.processes.remove(process)

    def cleanup(self):
        for process in reversed(list(self.processes)):
            self.end(process)
        # The flood file alone is --flood-mib MiB.
        shutil.rmtree(self.work, ignore_errors=True)

    def start_xvfb(self):
        reader, writer = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   dict(os.environ), pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            selector = selectors.DefaultSelector()
            selector.register(numbers, selectors.EVENT_READ)
            if not selector.select(timeout=30):
                raise RuntimeError("Xvfb did not start")
            return ":" + numbers.readline().strip()

    def env_for(self, variant):
        env = {k: v for k, v in os.environ.items()
               if k not in ("PM_HOST", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                            "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE")}
        env.update({"DISPLAY": self.display, "USER_INI": str(self.work / f"{variant}.ini"), "LC_ALL": "C.UTF-8"})
        if variant == "none":
            return env
        if variant not in self.buses:
            reader, writer = os.pipe()
            self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={writer}"], env,
                       pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(writer)
            with os.fdopen(reader) as addresses:
                self.buses[variant] = addresses.readline().strip()
            if variant == "bridge":
                bus_env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.buses[variant])
                self.spawn([LAUNCHER, "--launch-immediately", "--a11y=1"], bus_env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                wait_for(lambda: b"boolean true" in subprocess.run(
                    ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                    env=bus_env, capture_output=True).stdout, 30)
                log = open(self.work / "listener.log", "wb")
                self.spawn(["/usr/bin/python3", str(PROBE), "listen", "mervolat"], bus_env, stdout=log,
                           stderr=subprocess.DEVNULL)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.buses[variant]
        return env

    def launch(self, variant, text):
        probe = self.spawn([str(self.tools / "map_probe"), "--timeout-ms", "30000", "--", self.options.mervolat, text],
                           self.env_for(variant), stdout=subprocess.PIPE,
                           stderr=open(self.work / "programs.log", "a"))
        line = probe.stdout.readline().decode()
        fields = dict(item.split("=", 1) for item in line.split() if "=" in item)
        if fields.get("window", "none") == "none":
            self.end(probe)
            raise RuntimeError(f"mervolat ({variant}) mapped no window: see {self.work}/programs.log")
        self.window = fields["window"]
        return probe, int(fields["pid"]), (int(fields["map_ns"]) - int(fields["exec_ns"])) / 1e6

    def close(self, probe, pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.end(probe)

    def one(self, variant, flood_file):
        start, end = self.work / "start", self.work / "end"
        for stamp in (start, end):
            stamp.unlink(missing_ok=True)
        clock = self.tools / "clock_stamp"
        probe, pid, mapped = self.launch(variant, f"read -r _ < {self.work}/go; {clock} {start}; cat {flood_file}; "
                                                  f"{clock} {end}; read -r _")
        try:
            time.sleep(SETTLE)
            idle_pss, idle_uss = pss(pid), uss(pid)
            before = ticks(pid)
            time.sleep(IDLE_SECONDS)
            idle_ticks = ticks(pid) - before
            with open(self.work / "go", "w") as go:
                go.write("\n")
            if not wait_for(lambda: whole_line(end), 120):
                raise RuntimeError(f"the flood did not end ({variant})")
            flood_s = (int(whole_line(end)) - int(whole_line(start))) / 1e9
            return {"mapped": mapped, "pss": idle_pss, "uss": idle_uss, "ticks": idle_ticks, "flood": flood_s}
        finally:
            self.close(probe, pid)

    def keys(self, variant):
        """Median ms from Return's release to the line's arrival while yes floods; lines lost."""
        arrivals = self.work / "arrivals"
        arrivals.unlink(missing_ok=True)
        probe, pid, _ = self.launch(variant, f"yes & exec {self.tools / 'line_clock'} {arrivals}")
        try:
            if not wait_for(arrivals.exists, 30):
                raise RuntimeError(f"line_clock did not start ({variant})")
            time.sleep(SETTLE)  # the flood under way
            done = subprocess.run([str(self.tools / "key_probe"), self.window, str(arrivals), str(self.options.keys)],
                                  env=self.env_for(variant), capture_output=True, text=True,
                                  timeout=60 + self.options.keys * 3)
            strokes = [tuple(int(x) for x in line.split()) for line in done.stdout.splitlines()]
            arrived = [(arrival - release) / 1e6 for _, release, arrival in strokes if arrival >= 0]
            return (statistics.median(arrived) if arrived else None), len(strokes) - len(arrived)
        finally:
            self.close(probe, pid)

    def run(self):
        flood_file = self.work / "flood.txt"
        with open(flood_file, "w") as f:
            line = "".join(chr(33 + i % 90) for i in range(79)) + "\n"
            f.write(line * (self.options.flood_mib * 1024 * 1024 // len(line)))
        os.mkfifo(self.work / "go")
        variants = ["none", "quiet", "bridge"]
        results = {v: [] for v in variants}
        loads = []
        for v in variants:  # a warm-up each
            self.one(v, flood_file)
        for run in range(self.options.runs):
            loads.append(os.getloadavg()[0])
            order = variants[run % 3:] + variants[:run % 3]
            for v in order:
                results[v].append(self.one(v, flood_file))
                results[v][-1]["keys"], results[v][-1]["lost"] = self.keys(v)
            print(f"run {run + 1}: " + ", ".join(
                f"{v} {results[v][-1]['mapped']:.1f} ms {results[v][-1]['pss']:.1f}/{results[v][-1]['uss']:.1f} MiB "
                f"{results[v][-1]['flood']:.2f} s keys {results[v][-1]['keys']:.1f} ms" for v in variants),
                file=sys.stderr)
        cpus = os.cpu_count()
        print(f"{self.options.runs} runs, load {min(loads):.1f}-{max(loads):.1f} on {cpus} CPUs, "
              f"flood {self.options.flood_mib} MiB of 80-column lines")

        def spread(values, fmt="{:.2f}"):
            values = [x for x in values if x is not None]
            return f"{fmt.format(statistics.median(values))} [{fmt.format(min(values))}-{fmt.format(max(values))}]"
        for figure, unit in (("mapped", "ms"), ("pss", "MiB"), ("uss", "MiB"), ("ticks", "ticks idle"),
                             ("flood", "s"), ("keys", "ms, a line during yes")):
            row = [f"{figure:7s}"]
            for v in variants:
                row.append(f"{v}: {spread([r[figure] for r in results[v]])} {unit}")
            print("  ".join(row))
        for v in ("quiet", "bridge"):
            ratio = [results["none"][i]["flood"] / results[v][i]["flood"] for i in range(self.options.runs)]
            print(f"flood speed {v} / none (per run): {spread(ratio)}")
        for v in ("quiet", "bridge"):
            ratio = [results[v][i]["keys"] / results["none"][i]["keys"] for i in range(self.options.runs)
                     if results[v][i]["keys"] and results["none"][i]["keys"]]
            print(f"key latency during a flood {v} / none (per run): {spread(ratio)}")
        print("lines lost of the keys typed: " + ", ".join(f"{v} {sum(r['lost'] for r in results[v])}"
                                                          for v in variants))
        heard = (self.work / "listener.log").read_text(errors="replace").count("\n") - 1
        print(f"the listener heard {heard} text and caret events of the bridge runs")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mervolat", default=str(ROOT / "build" / "mervolat"))
    parser.add_argument("--tools", default=str(ROOT / "build" / "bench" / "tools"))
    parser.add_argument("--flood-mib", type=int, default=16)
    parser.add_argument("--keys", type=int, default=20, help="lines typed during the flood, per run")
    # Ended from outside, it still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    bench = Bench(parser.parse_args())
    try:
        bench.run()
    finally:
        bench.cleanup()


if __name__ == "__main__":
    main()
