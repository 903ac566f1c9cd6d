"""What the end-to-end tests need to use mervolat under a Wayland compositor.

Each test gets a compositor of its own: headless sway (software rendering,
no input devices, no XWayland) or headless weston, in a runtime directory of
its own.  Both refuse to run as root: as root they run as nobody, and the
programs started here, as root, may still use their socket.  The tests then
act as a user: keys through the compositor's virtual keyboard (wtype), the
clipboard through wl-clipboard, the windows through sway's IPC, the screen
through grim.  Every wait polls a condition under a deadline, and every
process started here is ended and reaped in cleanup, the compositor last.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import x11
from x11 import TIMEOUT, wait_for  # noqa: F401

NOBODY = 65534

TOOLS = {
    "sway": "sway",
    "swaymsg": "sway",
    "weston": "weston",
    "weston-screenshooter": "weston",
    "grim": "grim",
    "wtype": "wtype",
    "wl-copy": "wl-clipboard",
    "wl-paste": "wl-clipboard",
    "setpriv": "util-linux",
}


def needs(*tools):
    """Skips the test case when a tool it drives is not installed."""
    missing = [f"{tool} ({TOOLS[tool]})" for tool in tools if shutil.which(tool) is None]
    return unittest.skipIf(missing, "not installed: " + ", ".join(missing))


def as_compositor_user():
    """The command prefix that runs a compositor as someone other than root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


class Png:
    """A screenshot grim or weston wrote, as 8-bit RGB rows (through ImageMagick)."""

    def __init__(self, path):
        ppm = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=TIMEOUT).stdout
        self.shot = x11.Screenshot(ppm)
        self.width, self.height = self.shot.width, self.shot.height

    def pixel(self, x, y):
        return self.shot.pixel(x, y)

    def row_is(self, y, left, right, colour):
        return self.shot.row_is(y, left, right, colour)


class WaylandTestCase(unittest.TestCase):
    """A test with its own compositor; helpers to run mervolat and act on it."""

    compositor = "sway"  # or "weston"
    scale = None  # the output's scale, when not 1
    floating = False  # sway floats our windows instead of tiling them
    resolution = (1280, 800)  # the output's pixels
    borders = True  # sway draws its borders and title bars

    def setUp(self):
        x11.adopt_orphans()
        self.addCleanup(x11.end_descendants)
        self.scratch = x11.scratch_folder(self, "mervolat-wl-")
        # Beside the scratch folder, not in it: the compositor's user could not reach it there.
        self.runtime = Path(tempfile.mkdtemp(prefix="mervolat-wl-run-"))
        self.addCleanup(shutil.rmtree, self.runtime, ignore_errors=True)
        if os.geteuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("PM_HOST", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XAUTHORITY",
                                   "XDG_ACTIVATION_TOKEN")}
        self.env["XDG_RUNTIME_DIR"] = str(self.runtime)
        self.env["USER_INI"] = str(self.scratch / "user.ini")
        self.started = 0
        if self.compositor == "sway":
            self._start_sway()
        else:
            self._start_weston()

    # --- the compositor -------------------------------------------------------

    def _compositor_env(self):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": str(self.runtime),
                "HOME": str(self.runtime), "LANG": "C.UTF-8"}

    def _socket(self, prefix):
        for entry in sorted(self.runtime.iterdir()) if self.runtime.exists() else []:
            if entry.name.startswith(prefix) and entry.is_socket():
                return entry.name
        return None

    def _start_sway(self):
        config = self.runtime / "config"
        lines = ["xwayland disable", "output HEADLESS-1 resolution {}x{} position 0 0".format(*self.resolution)]
        if not self.borders:
            lines.append("default_border none")
        if self.scale:
            lines.append(f"output HEADLESS-1 scale {self.scale}")
        if self.floating:
            lines.append('for_window [app_id="mervolat"] floating enable')
        config.write_text("\n".join(lines) + "\n")
        env = dict(self._compositor_env(), WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        with open(self.scratch / "sway.log", "wb") as log:
            self.server = subprocess.Popen([*as_compositor_user(), "sway", "-c", str(config)], env=env,
                                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                           start_new_session=True)
        # Cleanups run last first: the compositor goes after the programs.
        self.addCleanup(x11.end_process, self.server)

        def ready():
            if self.server.poll() is not None:
                raise AssertionError("sway exited: " + (self.scratch / "sway.log").read_text(errors="replace"))
            display, ipc = self._socket("wayland-"), self._socket("sway-ipc.")
            if not display or not ipc:
                return None
            self.env["WAYLAND_DISPLAY"] = display
            self.env["SWAYSOCK"] = str(self.runtime / ipc)
            return self.run_tool("swaymsg", "-t", "get_outputs", check=False).returncode == 0
        wait_for(ready, "sway to take clients")
        self._hold_a_keyboard()

    def _hold_a_keyboard(self):
        """The headless seat has a keyboard only while a virtual one exists.
        Each wtype brings its own and takes it away when it ends, and a
        client binds its keyboard only once the seat says it has one, so the
        first keys of every wtype were lost while the program caught up.  A
        wtype asleep for the whole test keeps a keyboard on the seat; the
        ones that type switch the seat's keymap, which comes before their keys."""
        if not shutil.which("wtype"):
            return
        keeper = subprocess.Popen(["wtype", "-s", "86400000"], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(x11.end_process, keeper)

        def keyboard():
            if keeper.poll() is not None:
                raise AssertionError(f"the keyboard's wtype ended with {keeper.returncode}")
            inputs = json.loads(self.run_tool("swaymsg", "-t", "get_inputs", "-r").stdout)
            return any(device.get("type") == "keyboard" for device in inputs)
        wait_for(keyboard, "the seat to have a keyboard")

    def _start_weston(self):
        name = "wayland-weston"
        env = self._compositor_env()
        with open(self.scratch / "weston.log", "wb") as log:
            self.server = subprocess.Popen(
                [*as_compositor_user(), "weston", "--backend=headless-backend.so", "--use-pixman",
                 f"--socket={name}", "--width=1280", "--height=800", "--idle-time=0", "--debug",
                 "--no-config"],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        self.addCleanup(x11.end_process, self.server)

        def ready():
            if self.server.poll() is not None:
                raise AssertionError("weston exited: " + (self.scratch / "weston.log").read_text(errors="replace"))
            return self._socket(name)
        self.env["WAYLAND_DISPLAY"] = wait_for(ready, "weston to take clients")

    def run_tool(self, *argv, timeout=TIMEOUT, check=True, input=None, cwd=None):
        """Runs a client of this compositor and returns what it printed."""
        result = subprocess.run(list(argv), env=self.env, input=input, cwd=cwd,
                                stdin=None if input is not None else subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): "
                                 + result.stderr.decode(errors="replace"))
        return result

    # --- the program ------------------------------------------------------------

    def start(self, *argv, env=None):
        """Starts mervolat with argv in its own process group; ended in cleanup."""
        self.started += 1
        self.log = self.scratch / f"mervolat-{self.started}.log"
        with open(self.log, "wb") as log:
            program = subprocess.Popen([x11.program_path(), *argv], env=dict(self.env, **(env or {})),
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.PIPE,
                                       start_new_session=True)
        self.addCleanup(x11.end_process, program)
        return program

    def views(self):
        """Sway's windows, each as its node of the tree."""
        tree = json.loads(self.run_tool("swaymsg", "-t", "get_tree", "-r").stdout)
        found, todo = [], [tree]
        while todo:
            node = todo.pop()
            if node.get("pid") or node.get("app_id"):
                found.append(node)
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def view_of(self, program):
        """Waits until sway shows the program's window, and returns its node."""
        def found():
            if program.poll() is not None:
                raise AssertionError(f"mervolat exited with {program.returncode} before showing a window: "
                                     + program.stderr.read().decode(errors="replace"))
            for view in self.views():
                if view.get("pid") == program.pid and view.get("visible"):
                    return view
            return None
        return wait_for(found, "the window to be mapped")

    @staticmethod
    def content(view):
        """(x, y, width, height) of the window's own surface, logical units."""
        outer, inner = view["rect"], view["window_rect"]
        return outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"]

    def focused_view(self, program):
        return wait_for(lambda: next((v for v in self.views() if v.get("pid") == program.pid and v.get("focused")),
                                     None), "the window to have the focus")

    def close_by_signal(self, program, sig=signal.SIGTERM):
        program.send_signal(sig)
        try:
            return program.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"mervolat still runs {TIMEOUT:.0f} s after signal {sig}") from None

    # --- acting as a user ---------------------------------------------------------

    def wtype(self, *argv):
        # The compositor drops the first press of a new virtual keyboard at
        # times, before its keymap is in place: a Shift leads, whose loss
        # changes nothing.
        self.run_tool("wtype", "-k", "Shift_L", *argv)

    def key(self, *keys):
        """Presses each key ("Return", "ctrl+v") in turn."""
        for key in keys:
            *modifiers, name = key.split("+")
            argv = []
            for modifier in modifiers:
                argv += ["-M", modifier]
            argv += ["-k", name]
            for modifier in reversed(modifiers):
                argv += ["-m", modifier]
            self.wtype(*argv)

    def type(self, text):
        self.wtype(text)

    def clipboard(self, primary=False):
        """The clipboard's text, or None while nobody offers text."""
        result = self.run_tool("wl-paste", "--no-newline", *(["--primary"] if primary else []),
                               timeout=10, check=False)
        return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 else None

    def set_clipboard(self, text, primary=False):
        """Offers text as another program would.  wl-copy stays behind to serve
        it, holding what it inherited: it gets no pipes of ours to hold."""
        subprocess.run(["wl-copy", *(["--primary"] if primary else []), "--", text], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=TIMEOUT, check=True)
        # wl-copy returns once its server is forked, not once the compositor
        # offers the text: a key pressed before then pastes what was there.
        wait_for(lambda: self.clipboard(primary) == text, "the compositor to offer the text",
                 seen=lambda: f"the {'primary selection' if primary else 'clipboard'} holds {self.clipboard(primary)!r}")

    def screenshot(self, save_as):
        """The screen, at the output's own resolution (its scale applied)."""
        if self.compositor == "sway":
            self.run_tool("grim", str(save_as))
            return Png(save_as)
        # weston's screenshooter names its file itself, in the folder it runs in.
        shots = self.scratch / "shots"
        shutil.rmtree(shots, ignore_errors=True)
        shots.mkdir()
        self.run_tool("weston-screenshooter", cwd=shots)
        taken = sorted(shots.glob("*.png"))
        if not taken:
            raise AssertionError("weston-screenshooter wrote no file")
        shutil.move(taken[0], save_as)
        return Png(save_as)


class LineClient:
    """A test client of ours that takes commands a line at a time and
    answers each with "ok" (virtual_pointer, input_method); ended in cleanup."""

    def __init__(self, test, argv):
        self.process = subprocess.Popen(argv, env=test.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)
        test.addCleanup(x11.end_process, self.process)
        self.said = []  # what it printed besides the answers, in order
        self.pending = b""
        self.expect("ready")

    def line(self, timeout=TIMEOUT):
        """Its next line of output, waited for under a deadline."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"{self.process.args[0]} said nothing in {timeout:.0f} s")
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError(f"{self.process.args[0]} ended ({self.process.wait()}): "
                                     + self.process.stderr.read().decode(errors="replace"))
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode()

    def expect(self, wanted):
        """Waits until it says wanted (what it says meanwhile is kept in said)."""
        while True:
            got = self.line()
            if got == wanted:
                return
            self.said.append(got)

    def send(self, command):
        """Sends one command and waits until the compositor has taken it."""
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()
        self.expect("ok")


class VirtualPointer(LineClient):
    """The seat's pointer, driven in the output's logical units."""

    def __init__(self, test, width, height):
        super().__init__(test, [client_path("VIRTUAL_POINTER", "virtual_pointer"), str(width), str(height)])

    def move(self, x, y):
        self.send(f"move {int(x)} {int(y)}")

    def click(self, x, y, button=1):
        self.move(x, y)
        self.send(f"click {button}")

    def wheel(self, notches):
        """Turns the wheel: down when notches > 0, up when < 0."""
        self.send(f"wheel {int(notches)}")

    def drag(self, start, end, button=1):
        self.move(*start)
        self.send(f"press {button}")
        # Through the middle, as a hand moves: a press and its release at
        # two places with no motion between would be no drag.
        self.move((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)
        self.move(*end)
        self.send(f"release {button}")


class InputMethod(LineClient):
    """The seat's input method: composes and commits into the focused text input."""

    def __init__(self, test):
        super().__init__(test, [client_path("INPUT_METHOD", "input_method")])

    def wait_active(self):
        """Waits until a text input of the focused window wants text."""
        if "active" in self.said:
            return
        self.expect("active")

    def preedit(self, text):
        self.send(f"preedit {text}")

    def commit(self, text):
        self.send(f"commit {text}")


def client_path(variable, name):
    """A test client's program, as ctest names it (else beside the build's program)."""
    path = os.environ.get(variable) or str(Path(x11.program_path()).parent / "tests" / "e2e" / name)
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"{name} is not built at {path} (set {variable})")
    return path
