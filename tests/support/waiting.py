"""Waiting for a condition, for the suites that run the built program."""

import time
from pathlib import Path


def wait_for(condition, what, timeout, interval=0.05, seen=None):
    """Polls condition() until it returns something true, and returns that.
    On a time-out the message tells what was awaited and, when seen is given,
    seen(): what there was instead."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            instead = f"; there was {seen()}" if seen else ""
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}{instead}")
        time.sleep(interval)


def line_written(path):
    """The file's text once it holds a whole line, else None."""
    try:
        text = Path(path).read_text()
    except FileNotFoundError:
        return None
    return text if text.endswith("\n") else None
