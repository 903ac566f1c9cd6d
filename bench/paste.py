#!/usr/bin/env python3
"""A paste of many short lines through the input line, as a user makes it.

Puts a text of short lines on the clipboard (xclip), starts the program on
`cat > FILE` in an Xvfb of its own, clicks into the input line, types
Ctrl+V (xdotool), and times the paste until FILE holds the whole text, then
checks it byte for byte.  With --baseline another build runs too, the two
interleaved run by run in turns, and the ratio is taken within each run.

  bench/paste.py build/mervolat                      # 16 MiB of seq lines, 3 runs
  bench/paste.py build/mervolat --baseline OTHER --mib 64 --runs 5

Prints each figure as median [min-max] and the machine's load.  Standard
library only; needs Xvfb, xdotool and xclip.  Not a test: it fails nothing.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def free_display():
    for n in range(400, 600):
        if not Path(f"/tmp/.X11-unix/X{n}").exists() and not Path(f"/tmp/.X{n}-lock").exists():
            return f":{n}"
    sys.exit("no free display")


def wait_for(condition, what, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    raise RuntimeError(f"gave up waiting for {what}")


def one_paste(program, text_file, scratch, env, timeout):
    out = scratch / "out"
    out.unlink(missing_ok=True)
    window = subprocess.Popen([program, f"cat > {out}"], env=env, cwd=scratch,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = []

        def mapped():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.pid)],
                               env=env, capture_output=True, text=True)
            found[:] = r.stdout.split()
            return bool(found)
        wait_for(mapped, "the window", 20)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=env,
                                  capture_output=True, text=True, check=True).stdout
        g = dict(line.split("=") for line in geometry.split())
        subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + int(g["WIDTH"]) // 2),
                        str(int(g["Y"]) + int(g["HEIGHT"]) - 6), "click", "1"], env=env, check=True)
        time.sleep(0.2)  # the click's focus, before the key
        size = text_file.stat().st_size
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "ctrl+v"], env=env, check=True)
        wait_for(lambda: out.exists() and out.stat().st_size >= size, "the paste", timeout)
        seconds = time.monotonic() - start
        if out.read_bytes() != text_file.read_bytes():
            raise RuntimeError("the text that arrived is not the text pasted")
        return seconds
    finally:
        window.terminate()
        try:
            window.wait(10)
        except subprocess.TimeoutExpired:
            window.kill()
            window.wait()


def summary(values, unit):
    return f"{statistics.median(values):.3g}{unit} [{min(values):.3g}-{max(values):.3g}]"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--baseline", help="another build, run interleaved with the first")
    parser.add_argument("--mib", type=int, default=16, help="size of the paste (at most 64)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xclip"):
        if not shutil.which(tool):
            sys.exit(f"needs {tool}")
    programs = [os.path.abspath(args.program)] + ([os.path.abspath(args.baseline)] if args.baseline else [])
    with tempfile.TemporaryDirectory(prefix="paste-bench-") as tmp:
        scratch = Path(tmp)
        text_file = scratch / "lines"
        with open(text_file, "w") as f:
            n, size = 0, 0
            while size < args.mib * 1024 * 1024 - 16:
                n += 1
                line = f"{n}\n"
                f.write(line)
                size += len(line)
        display = free_display()
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clip = None
        try:
            wait_for(lambda: Path(f"/tmp/.X11-unix/X{display[1:]}").exists(), "Xvfb", 20)
            env = dict(os.environ, DISPLAY=display, HOME=str(scratch), XDG_CONFIG_HOME=str(scratch / "config"),
                       NO_AT_BRIDGE="1")
            clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet", str(text_file)], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"], env=env,
                                            capture_output=True).returncode == 0, "the clipboard", 20)
            times = {p: [] for p in programs}
            ratios = []
            for run in range(args.runs):
                order = programs if run % 2 == 0 else programs[::-1]
                got = {p: one_paste(p, text_file, scratch, env, args.timeout) for p in order}
                for p in programs:
                    times[p].append(got[p])
                if args.baseline:
                    ratios.append(got[programs[1]] / got[programs[0]])
            print(f"{args.mib} MiB of {n} lines, {args.runs} runs, {os.cpu_count()} CPUs, "
                  f"load {os.getloadavg()[0]:.0f}")
            for p in programs:
                print(f"  {p}: {summary(times[p], ' s')}")
            if ratios:
                print(f"  speed-up against the baseline: {summary(ratios, 'x')}")
        finally:
            if clip:
                clip.terminate()
                clip.wait()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
