"""What the end-to-end tests need to use mervolat as a person would.

Each test gets an X server of its own (Xvfb on a free display), starts the
built program in it, and then only does what a user does: looks at the window,
types and clicks through XTEST (xdotool), copies through the clipboard (xclip),
looks at the screen (ImageMagick's import) and reads files the command wrote.
Nothing here sleeps a fixed time: every wait polls a condition under a
deadline, and every process started here is ended and reaped in cleanup.
"""

import ctypes
import os
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import waiting  # noqa: E402
from waiting import line_written  # noqa: E402,F401

# Generous on purpose: CI machines are slow and may be busy with other suites.
TIMEOUT = 30.0

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

# The one-pixel row between the output pane and the input line.
SEPARATOR = 0xD6D6D6

# Which tool each ability needs, with the Debian package that brings it.
TOOLS = {
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
    "xclip": "xclip",
    "import": "imagemagick",
    "setxkbmap": "x11-xkb-utils",
    "xprop": "x11-utils",
    "xwininfo": "x11-utils",
    "openbox": "openbox",
}


def needs(*tools):
    """Skips the test case when a tool it drives is not installed."""
    missing = [f"{tool} ({TOOLS[tool]})" for tool in tools if shutil.which(tool) is None]
    return unittest.skipIf(missing, "not installed: " + ", ".join(missing))


def program_path():
    """The built program: $MERVOLAT (set by CTest), else the build tree's."""
    path = os.environ.get("MERVOLAT") or str(Path(__file__).resolve().parents[2] / "build" / "mervolat")
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"mervolat is not built at {path} (set MERVOLAT)")
    return path


def wait_for(condition, what, timeout=TIMEOUT, interval=0.05, seen=None):
    """Polls condition() until it returns something true, and returns that."""
    return waiting.wait_for(condition, what, timeout, interval, seen)


def _state(pid):
    """The process's state letter from /proc, or None when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def process_gone(pid):
    """True when pid no longer runs (a zombie whose parent is gone counts as gone)."""
    return _state(pid) in (None, "Z", "X")


def adopt_orphans():
    """Makes this process the reaper of every process below it whose parent
    dies, so that cleanup finds them all (mervolat runs its command in a
    session of its own, and a program that crashes leaves it behind)."""
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def descendants(pid):
    """The processes below pid that still run, as (pid, argv) pairs."""
    parents, argvs = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    argvs[int(entry)] = [arg.decode(errors="replace") for arg in cmdline.read().split(b"\0")[:-1]]
            except (FileNotFoundError, ProcessLookupError):
                pass
    below, todo = [], [pid]
    while todo:
        above = todo.pop()
        children = [child for child, parent in parents.items() if parent == above]
        below += children
        todo += children
    return [(child, argvs[child]) for child in below if not process_gone(child)]


def store_position(profile, x, y, cx, cy):
    """Stores a window's place in the profile, as if it had been closed
    there: the frame's outer corner, from the screen's bottom left."""
    with sqlite3.connect(profile) as db:
        db.execute("CREATE TABLE IF NOT EXISTS profile (app TEXT NOT NULL, key TEXT NOT NULL,"
                   " value BLOB NOT NULL, PRIMARY KEY (app, key))")
        db.execute("INSERT OR REPLACE INTO profile VALUES ('MERVOLAT', 'POSITION', ?)",
                   (struct.pack("<Iiiii4I", 0, cy, cx, y, x, 0, 0, 0, 0),))
    db.close()


def selection_owner(display, selection):
    """The X window that owns selection on display, 0 for none (or no server)."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return 0
    try:
        return xlib.XGetSelectionOwner(connection, xlib.XInternAtom(connection, selection.encode(), 0))
    finally:
        xlib.XCloseDisplay(connection)


def end_descendants():
    """Kills, by pid, whatever still runs below this process, and reaps it."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as stat:
                        parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
                except (FileNotFoundError, ProcessLookupError):
                    pass
        below, todo = [], [os.getpid()]
        while todo:
            parent = todo.pop()
            children = [pid for pid, ppid in parents.items() if ppid == parent]
            below += children
            todo += children
        if not below:
            return
        for pid in below:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for pid in below:
            if parents[pid] == os.getpid():
                try:
                    os.waitpid(pid, 0)
                except ChildProcessError:
                    pass


def scratch_folder(test, prefix):
    """A folder of the test's own, removed in cleanup.  With E2E_KEEP set to
    a folder, a failed test's is moved there instead, named by the test, to
    read its logs and screenshots afterwards."""
    scratch = Path(tempfile.mkdtemp(prefix=prefix))

    def remove_or_keep():
        keep = os.environ.get("E2E_KEEP")
        result = getattr(getattr(test, "_outcome", None), "result", None)
        failed = result is not None and any(getattr(case, "test_case", case) is test
                                            for case, _ in result.failures + result.errors)
        if keep and failed:
            kept = Path(keep) / f"{test.id()}-{scratch.name}"
            kept.parent.mkdir(parents=True, exist_ok=True)
            shutil.move(str(scratch), kept)
            print(f"note: kept {kept}", file=sys.stderr)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    test.addCleanup(remove_or_keep)
    return scratch


def end_process(process, grace=5.0):
    """Asks a process we started to end (mervolat then ends its command
    itself), kills it when it does not, and reaps it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Screenshot:
    """The whole screen as 8-bit RGB, read from a PPM that import wrote."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if not header:
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = ppm[header.end():]
        if len(self.pixels) != self.width * self.height * 3:
            raise ValueError("a PPM cut short")

    def pixel(self, x, y):
        """The colour at (x, y) from the screen's top left, as 0xRRGGBB."""
        offset = (y * self.width + x) * 3
        red, green, blue = self.pixels[offset:offset + 3]
        return (red << 16) | (green << 8) | blue

    def row_is(self, y, left, right, colour):
        """True when every pixel of row y from left to right (exclusive) is colour."""
        wanted = bytes(((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)) * (right - left)
        start = (y * self.width + left) * 3
        return self.pixels[start:start + len(wanted)] == wanted


class X11TestCase(unittest.TestCase):
    """A test with its own X server; helpers to run mervolat and act on it."""

    def setUp(self):
        adopt_orphans()
        # Runs last (cleanups run last first): after the programs were asked to close.
        self.addCleanup(end_descendants)
        self.scratch = scratch_folder(self, "mervolat-e2e-")
        self.display = self._start_server()
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("PM_HOST", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env["DISPLAY"] = self.display
        self.env["USER_INI"] = str(self.scratch / "user.ini")
        self.started = 0  # mervolat processes started so far, to name their logs

    # --- the X server ---------------------------------------------------------

    def _start_server(self):
        reader, writer = os.pipe()
        try:
            with open(self.scratch / "xvfb.log", "wb") as log:
                server = subprocess.Popen(
                    # -noreset: by default the server starts afresh whenever its
                    # last client leaves, and so forgets a keyboard layout that
                    # was set before the program connected.
                    ["Xvfb", "-displayfd", str(writer), "-screen", "0",
                     f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=log, start_new_session=True)
        finally:
            os.close(writer)
        self.addCleanup(end_process, server)
        self.server = server
        # The server writes its display number once it accepts connections.
        number = b""
        deadline = time.monotonic() + TIMEOUT
        with os.fdopen(reader, "rb", buffering=0) as numbers:
            os.set_blocking(reader, False)
            while not number.endswith(b"\n"):
                if server.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("Xvfb did not report a display: "
                                       + (self.scratch / "xvfb.log").read_text(errors="replace"))
                chunk = numbers.read(16)
                if chunk:
                    number += chunk
                else:
                    time.sleep(0.02)
        return ":" + number.decode().strip()

    def start_window_manager(self):
        """Starts openbox, with its stock settings, on this display, and waits
        until it manages the screen: it owns WM_S0, names itself on the root
        window (what programs look for) and has listed the windows it found
        there, after which it serves new ones.  A window mapped earlier in its
        start-up can stay unmanaged, unmapped for ever.  Ended in cleanup."""
        env = dict(self.env, XDG_CONFIG_HOME=str(self.scratch / "config"))
        with open(self.scratch / "openbox.log", "wb") as log:
            manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(end_process, manager)

        def managing():
            if manager.poll() is not None:
                raise AssertionError("openbox exited: " + (self.scratch / "openbox.log").read_text(errors="replace"))
            if not selection_owner(self.display, "WM_S0"):
                return False
            said = self.run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST",
                                 check=False).stdout
            return said.count(b"window id #") == 2
        wait_for(managing, "openbox to manage the screen")
        return manager

    def run_tool(self, *argv, timeout=TIMEOUT, check=True):
        """Runs an X client on this display and returns what it printed."""
        started = time.monotonic()
        result = subprocess.run(list(argv), env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        if time.monotonic() - started > 5:  # a hint for whoever reads a slow run's log
            print(f"note: {' '.join(argv)} took {time.monotonic() - started:.1f} s", file=sys.stderr)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): "
                                 + result.stderr.decode(errors="replace"))
        return result

    def keyboard_layout(self, layout):
        """Sets the keyboard layout. With the characters on real keys xdotool
        needs no key it maps for a moment, which the program may look up only
        after xdotool has mapped it back, and then types nothing."""
        self.run_tool("setxkbmap", "-display", self.display, layout)
        query = self.run_tool("setxkbmap", "-display", self.display, "-query").stdout.decode()
        names = dict(line.split(":", 1) for line in query.splitlines() if ":" in line)
        if names.get("layout", "").strip() != layout:
            raise AssertionError(f"the server keeps another keyboard layout:\n{query}")

    # --- the program ------------------------------------------------------------

    def start(self, *argv):
        """Starts mervolat with argv in its own process group; ended in cleanup."""
        self.started += 1
        with open(self.scratch / f"mervolat-{self.started}.log", "wb") as log:
            program = subprocess.Popen([program_path(), *argv], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(end_process, program)
        return program

    def window_of(self, program):
        """Waits for the program's visible window and returns its id."""
        def found():
            if program.poll() is not None:
                raise AssertionError(f"mervolat exited with {program.returncode} before showing a window")
            result = self.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                                   check=False)
            ids = result.stdout.split()
            return ids[0].decode() if ids else None
        return wait_for(found, "the window to be mapped")

    def close_by_signal(self, program, sig=signal.SIGTERM):
        """Sends sig to mervolat and returns its exit code once it is gone."""
        program.send_signal(sig)
        try:
            return program.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"mervolat still runs {TIMEOUT:.0f} s after signal {sig}") from None

    # --- looking at the window --------------------------------------------------

    def title(self, window):
        return self.run_tool("xdotool", "getwindowname", window).stdout.decode().rstrip("\n")

    def geometry(self, window):
        """(x, y, width, height): the client area's upper-left on the screen and
        its size, as the server has them (xdotool's own geometry adds the
        frame's offset a second time under a window manager)."""
        shown = dict(line.strip().split(": ", 1) for line in
                     self.run_tool("xwininfo", "-id", window).stdout.decode().splitlines() if ": " in line)
        return tuple(int(shown[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom): the window manager's decorations, zeros without them."""
        out = self.run_tool("xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout.decode()
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def screenshot(self, save_as=None):
        if save_as:
            self.run_tool("import", "-display", self.display, "-window", "root", str(save_as))
        return Screenshot(self.run_tool("import", "-display", self.display, "-window", "root",
                                        "-depth", "8", "ppm:-").stdout)

    def input_line_height(self, window):
        """How far the grey row that tops the input line lies above the window's
        bottom edge, from a screenshot; None while no such row is drawn."""
        x, y, width, height = self.geometry(window)
        screen = self.screenshot()
        for row in range(y + height - 1, y + height // 2, -1):
            if screen.row_is(row, x, x + width, SEPARATOR):
                return y + height - row
        return None

    # --- acting as a user ---------------------------------------------------------

    def focus(self, window):
        """Gives the window the keyboard focus, as a window manager would."""
        self.run_tool("xdotool", "windowfocus", window)
        # A focus on the root for a moment is a failure to xdotool: asked again.
        wait_for(lambda: self.run_tool("xdotool", "getwindowfocus", check=False).stdout.split() == [window.encode()],
                 "the window to have the focus")

    def click(self, x, y):
        # The server handles one client's XTEST requests in order, so the
        # button goes down where the pointer went; "mousemove --sync" is not
        # needed and at times waits for 15 s.
        self.run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.run_tool("xdotool", "key", "--delay", "20", *keys)

    def type(self, text):
        self.run_tool("xdotool", "type", "--delay", "20", text)

    def clipboard(self):
        """The CLIPBOARD selection's text, or None while nobody offers text."""
        result = self.run_tool("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                               timeout=10, check=False)
        return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 else None

    def selection(self, name):
        """The text the named selection (primary, clipboard) offers, or None while nobody does."""
        result = self.run_tool("xclip", "-o", "-selection", name, "-t", "UTF8_STRING", timeout=10, check=False)
        return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 and result.stdout else None

    def copy_pane(self, window):
        """Clicks into the output pane, selects all, copies, and reads the clipboard."""
        x, y, width, height = self.geometry(window)
        self.click(x + width // 3, y + height // 3)
        self.key("ctrl+a", "ctrl+c")
        return self.clipboard()

    def pane_text_when(self, window, condition, what):
        """Copies the pane until its text satisfies condition, and returns that text."""
        last = [None]

        def copied():
            last[0] = self.copy_pane(window)
            return last[0] if last[0] is not None and condition(last[0]) else None

        def shown():
            text = last[0]
            if text is None:
                return "no text in the clipboard"
            return "in the pane " + repr(text if len(text) <= 200 else "..." + text[-200:])
        return wait_for(copied, what, interval=0.1, seen=shown)

    def input_line_height_when(self, window, condition, what):
        """Looks at the window until the input line's height satisfies condition."""
        last = [None]

        def measured():
            last[0] = self.input_line_height(window)
            return last[0] if last[0] is not None and condition(last[0]) else None

        def seen():
            if last[0] is None:
                return f"no {SEPARATOR:06X} row between the output pane and the input line"
            return f"an input line {last[0]} pixels high"
        return wait_for(measured, what, seen=seen)
