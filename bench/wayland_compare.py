#!/usr/bin/env python3
"""mervolat beside foot in one headless sway, run by run, interleaved.

For each run, each program in turn (the order rotates):
  start-up   launch to the window mapped (sway's "new" window event)
  idle       PSS and USS of the window process, a second after its command printed
  trickle    CPU the window process spends while its command writes a line every 10 ms
  flood      time until 64 MiB of 80-column lines went through the window
and beside the flood, the same file through a pipe to a reader that never
sleeps.  Each ratio is taken within its run; printed as median [min-max].

    bench/wayland_compare.py [--runs N] [--mervolat build/mervolat] [--baseline OTHER] [--only trickle,...]

--baseline runs another build of mervolat beside them (its ratios to this
one printed too), so that a change is measured against the tree before it
in the same run; --only leaves out the measures not named.

Needs sway, swaymsg and foot; as root, sway runs as nobody.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

NOBODY = 65534
FLOOD_BYTES = 64 << 20
TRICKLE_SECONDS = 3.0


def log(message):
    print(message, file=sys.stderr, flush=True)


def wait_for(condition, timeout=30.0, interval=0.005):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(interval)
    raise RuntimeError("timed out")


def smaps_rollup(pid):
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return fields


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def summary(values):
    return f"{statistics.median(values):.3g} [{min(values):.3g}-{max(values):.3g}]"


class Sway:
    def __init__(self, scratch):
        self.runtime = Path(tempfile.mkdtemp(prefix="wl-bench-run-"))
        if os.geteuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
        config = self.runtime / "config"
        config.write_text("xwayland disable\noutput HEADLESS-1 resolution 1280x800\n")
        prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] if os.geteuid() == 0 else []
        env = {"PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": str(self.runtime), "HOME": str(self.runtime),
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.process = subprocess.Popen([*prefix, "sway", "-c", str(config)], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

        def sockets():
            names = [p.name for p in self.runtime.iterdir() if p.is_socket()]
            display = next((n for n in names if n.startswith("wayland-")), None)
            ipc = next((n for n in names if n.startswith("sway-ipc.")), None)
            return (display, ipc) if display and ipc else None
        display, ipc = wait_for(sockets)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=display,
                        SWAYSOCK=str(self.runtime / ipc), USER_INI=str(scratch / "user.ini"))
        for key in ("DISPLAY", "PM_HOST"):
            self.env.pop(key, None)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Bench:
    def __init__(self, args):
        self.args = args
        self.scratch = Path(tempfile.mkdtemp(prefix="wl-bench-"))
        self.sway = Sway(self.scratch)
        self.flood_file = self.scratch / "flood"
        line = ("0123456789" * 8)[:79] + "\n"
        with open(self.flood_file, "w") as out:
            out.write(line * (FLOOD_BYTES // len(line)))

    def close(self):
        self.sway.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def argv(self, program, command):
        if program == "mervolat":
            return [self.args.mervolat, command]
        if program == "baseline":
            return [self.args.baseline, command]
        return ["foot", "sh", "-c", command]

    def wanted(self, measure):
        return not self.args.only or measure in self.args.only.split(",")

    def launch(self, program, command):
        """Starts the program on command; returns it and the seconds until sway mapped it."""
        events = subprocess.Popen(["swaymsg", "-t", "subscribe", "-m", '["window"]'], env=self.sway.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(0.05)  # the subscription is in place before the launch
        started = time.monotonic()
        launched = subprocess.Popen(self.argv(program, command), env=self.sway.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        mapped = [None]

        def watch():
            for line in events.stdout:
                event = json.loads(line)
                if event.get("change") == "new" and event["container"].get("pid") == launched.pid:
                    mapped[0] = time.monotonic()
                    return
        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        watcher.join(timeout=30)
        events.kill()
        events.wait()
        if mapped[0] is None:
            raise RuntimeError(f"{program} was not mapped")
        return launched, mapped[0] - started

    def end(self, launched):
        launched.terminate()
        try:
            launched.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(launched.pid, 9)
            launched.wait()

    def start_and_idle(self, program):
        ready = self.scratch / "ready"
        ready.unlink(missing_ok=True)
        launched, seconds = self.launch(program, f"echo idle; touch {ready}; exec sleep 600")
        try:
            wait_for(ready.exists)
        except RuntimeError:
            raise RuntimeError(f"{program}'s command did not start") from None
        time.sleep(1.0)
        memory = smaps_rollup(launched.pid)
        self.end(launched)
        uss = memory.get("Private_Clean", 0) + memory.get("Private_Dirty", 0)
        return seconds, memory.get("Pss", 0) / 1024.0, uss / 1024.0

    def trickle(self, program):
        done = self.scratch / "trickled"
        done.unlink(missing_ok=True)
        lines = int(TRICKLE_SECONDS / 0.01)
        command = (f"sleep 0.5; i=0; while [ $i -lt {lines} ]; do echo trickle line $i; sleep 0.01; "
                   f"i=$((i+1)); done; touch {done}; exec sleep 600")
        launched, _ = self.launch(program, command)
        time.sleep(0.4)
        before = cpu_ticks(launched.pid)
        wait_for(done.exists, timeout=60)
        spent = cpu_ticks(launched.pid) - before
        self.end(launched)
        return spent / os.sysconf("SC_CLK_TCK")

    def flood(self, program):
        stamp = self.scratch / "flooded"
        stamp.unlink(missing_ok=True)
        command = f"s=$(date +%s.%N); cat {self.flood_file}; e=$(date +%s.%N); echo $s $e > {stamp}; exec sleep 600"
        launched, _ = self.launch(program, command)
        text = wait_for(lambda: stamp.exists() and stamp.read_text().strip(), timeout=300)
        self.end(launched)
        start, end = map(float, text.split())
        return FLOOD_BYTES / (end - start) / 1e6

    def pipe(self):
        """The same file through a pipe to a reader that never sleeps: MB/s."""
        reader = subprocess.Popen([sys.executable, "-c",
                                   "import os,fcntl\n"
                                   "fcntl.fcntl(0, fcntl.F_SETFL, os.O_NONBLOCK)\n"
                                   "while True:\n"
                                   "    try:\n"
                                   "        if not os.read(0, 65536): break\n"
                                   "    except BlockingIOError: pass\n"],
                                  stdin=subprocess.PIPE)
        start = time.monotonic()
        with open(self.flood_file, "rb") as source:
            shutil.copyfileobj(source, reader.stdin, 65536)
        reader.stdin.close()
        reader.wait()
        return FLOOD_BYTES / (time.monotonic() - start) / 1e6

    def measure(self, program):
        got = {}
        if self.wanted("start") or self.wanted("pss"):
            got["start"], got["pss"], got["uss"] = self.start_and_idle(program)
        if self.wanted("trickle"):
            got["trickle"] = self.trickle(program)
        if self.wanted("flood"):
            got["flood"] = self.flood(program)
        return got

    def run(self):
        programs = ["mervolat", "foot"] + (["baseline"] if self.args.baseline else [])
        keys = [key for key, measure in (("start", "start"), ("pss", "pss"), ("uss", "pss"), ("trickle", "trickle"),
                                         ("flood", "flood")) if self.wanted(measure)]
        figures = {name: [] for name in keys + ["pipe"]}
        ratios = {}
        loads = []
        for run in range(self.args.runs):
            shift = run % len(programs)
            order = programs[shift:] + programs[:shift]
            got = {program: self.measure(program) for program in order}
            piped = self.pipe() if self.wanted("flood") else None
            loads.append(os.getloadavg()[0])
            for program in programs:
                for key in keys:
                    figures[key].append((program, got[program][key]))
            if piped:
                figures["pipe"].append(("pipe", piped))
            mine = got["mervolat"]
            for key in keys:
                for other in programs[1:]:
                    theirs = max(got[other][key], 1e-3)
                    ratios.setdefault(f"{key:8} mervolat/{other}", []).append(mine[key] / theirs)
            if piped:
                ratios.setdefault("flood    mervolat/pipe", []).append(mine["flood"] / piped)
            log(f"run {run + 1}: " + json.dumps({p: {k: round(v, 4) for k, v in got[p].items()} for p in programs})
                + (f" pipe {piped:.0f} MB/s" if piped else ""))
        print(f"load average {summary(loads)} on {os.cpu_count()} CPUs, {self.args.runs} runs")
        units = {"start": "s", "pss": "MiB", "uss": "MiB", "trickle": "CPU s", "flood": "MB/s"}
        for key in keys:
            for program in programs:
                print(f"{key:8} {program:9} {summary([v for p, v in figures[key] if p == program])} {units[key]}")
        if figures["pipe"]:
            print(f"flood    pipe      {summary([v for _, v in figures['pipe']])} MB/s (a reader that never sleeps)")
        goals = {"start": "<= 1", "pss": "<= 1", "trickle": "<= 1", "flood": ">= 0.9"}
        for name, values in ratios.items():
            key = name.split()[0]
            if key not in goals or (key == "flood" and name.endswith("/foot")):
                continue
            goal = f"   (goal {goals[key]})" if name.endswith("/foot") or name.endswith("/pipe") else ""
            print(f"{name} {summary(values)}{goal}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mervolat", default=str(Path(__file__).resolve().parents[1] / "build" / "mervolat"))
    parser.add_argument("--baseline", help="another build of mervolat, measured beside it")
    parser.add_argument("--only", help="the measures to take, of start, pss, trickle, flood (default: all)")
    bench = Bench(parser.parse_args())
    try:
        bench.run()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
