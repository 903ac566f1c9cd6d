"""The window among others on a desktop: the keyboard focus at start, the
ways a window ends from outside (a hang-up, another client, a lost display)
and its place after minimising or on a smaller screen.  Each case runs on a
bare X server and under a real window manager."""

import os
import signal
import sqlite3
import struct
import subprocess
import unittest

import x11


class DesktopCases:
    """The cases both desktops share; mixed into a test case below."""

    def await_focus(self, window):
        # While the focus moves it can be on the root for a moment, which
        # xdotool reports as a failure: not the window yet, asked again.
        def focus():
            return self.run_tool("xdotool", "getwindowfocus", check=False).stdout
        x11.wait_for(lambda: focus().split() == [window.encode()], "the window to have the keyboard focus",
                     seen=lambda: "the focus on " + focus().decode())

    def echo(self, window, line):
        """Types line into the window of a cat and waits until it shows in
        the pane: the program has then handled everything that came before."""
        self.focus(window)
        self.type(line)
        self.key("Return")
        self.pane_text_when(window, lambda text: text.endswith(line + "\n"), f"the line {line!r} to come back")

    def place(self, window, x, y):
        """Moves the window as a user would; its geometry once the program knows."""
        # Once a line comes back, the program has placed its window as the
        # window manager's frame asks: that place no longer overrides this move.
        self.echo(window, "settled")
        before = self.geometry(window)
        self.run_tool("xdotool", "windowmove", window, str(x), str(y))
        x11.wait_for(lambda: self.geometry(window) != before, "the window to move")
        self.echo(window, "moved")
        return self.geometry(window)

    def assert_opens_at(self, place):
        window = self.window_of(self.start("cat"))
        x11.wait_for(lambda: self.geometry(window) == place, f"the window to open at {place}",
                     seen=lambda: f"the window at {self.geometry(window)}")

    def test_what_is_typed_right_after_start_goes_to_the_new_window(self):
        older_file, newer_file = self.scratch / "older", self.scratch / "newer"
        older = self.window_of(self.start(f"cat > {older_file}"))
        self.await_focus(older)
        newer = self.window_of(self.start(f"cat > {newer_file}"))
        # Nobody but the desktop moves the focus to it.
        self.await_focus(newer)
        self.type("typed at once")
        self.key("Return")
        self.assertEqual(x11.wait_for(lambda: x11.line_written(newer_file), "the line in the new command"),
                         "typed at once\n")
        self.assertEqual(older_file.read_text(), "")
        shots = os.environ.get("E2E_SCREENSHOTS")
        if shots:
            self.screenshot(save_as=os.path.join(shots, f"e2e-{type(self).__name__}.png"))

    def test_a_hang_up_or_another_client_closes_the_window_keeping_its_place(self):
        ways = {
            "SIGHUP": lambda program, window: program.send_signal(signal.SIGHUP),
            "xdotool windowclose": lambda program, window: self.run_tool("xdotool", "windowclose", window),
        }
        for number, (way, close) in enumerate(ways.items()):
            with self.subTest(way):
                # The command processor starts the command in a session of its own.
                sleeping = ["sleep", str(1000 + number)]
                program = self.start(" ".join(sleeping) + " & cat")
                window = self.window_of(program)
                sleep = x11.wait_for(lambda: [pid for pid, argv in x11.descendants(os.getpid()) if argv == sleeping],
                                     "the command to start sleep")[0]
                placed = self.place(window, 100 + 50 * number, 120)
                close(program, window)
                try:
                    self.assertEqual(program.wait(timeout=x11.TIMEOUT), 0)
                except subprocess.TimeoutExpired:
                    raise AssertionError(f"mervolat still runs after {way}") from None
                x11.wait_for(lambda: x11.process_gone(sleep), "the command to be hung up")
                self.assert_opens_at(placed)

    def test_a_lost_display_is_told_on_the_standard_error_it_was_started_with(self):
        program = self.start("yes")
        self.window_of(program)
        self.server.kill()
        try:
            self.assertEqual(program.wait(timeout=x11.TIMEOUT), 1)
        except subprocess.TimeoutExpired:
            raise AssertionError("mervolat still runs without its display") from None
        told = (self.scratch / f"mervolat-{self.started}.log").read_text(errors="replace").splitlines()
        self.assertEqual(len(told), 1, told)
        self.assertIn("lost the connection to the display", told[0])
        x11.wait_for(lambda: not [pid for pid, argv in x11.descendants(os.getpid()) if argv == ["yes"]],
                     "the command to be hung up")

    def test_a_place_stored_off_the_screen_comes_back_onto_it(self):
        program = self.start("cat")
        self.window_of(program)
        self.assertEqual(self.close_by_signal(program), 0)
        # As if saved on a larger screen, right of and below this one.
        with sqlite3.connect(self.env["USER_INI"]) as profile:
            profile.execute("UPDATE profile SET value = ? WHERE app = 'MERVOLAT' AND key = 'POSITION'",
                            (struct.pack("<IiiiiIIII", 0, 300, 500, -2000, 3000, 0, 0, 0, 0),))
        profile.close()
        window = self.window_of(self.start("cat"))
        x, y, width, height = self.geometry(window)
        self.assertEqual((width, height), (500, 300))
        # The place is the frame's outer corner and the size the client's:
        # the decorations may reach past the right and top edges by their width.
        left, right, top, bottom = self.frame_extents(window)
        self.assertTrue(0 <= x - left and x + width <= x11.SCREEN_WIDTH + left and
                        0 <= y - top and y + height <= x11.SCREEN_HEIGHT,
                        f"the window at {(x, y, width, height)} with a frame of {(left, right, top, bottom)} "
                        f"on a {x11.SCREEN_WIDTH} x {x11.SCREEN_HEIGHT} screen")


@x11.needs("Xvfb", "xdotool", "xclip", "xprop", "xwininfo")
class WithoutAWindowManager(DesktopCases, x11.X11TestCase):
    pass


@x11.needs("Xvfb", "xdotool", "xclip", "xprop", "xwininfo", "openbox")
class UnderOpenbox(DesktopCases, x11.X11TestCase):

    def setUp(self):
        super().setUp()
        self.start_window_manager()

    def frame_of(self, window):
        """The window manager's frame around window: its ancestor that is a child of the root."""
        def parent(of):
            tree = self.run_tool("xwininfo", "-tree", "-id", of).stdout.decode()
            return tree.split("Parent window id: ", 1)[1].split()[0]
        root = self.run_tool("xwininfo", "-root").stdout.decode().split("Window id: ", 1)[1].split()[0]
        frame = hex(int(window))
        while parent(frame) != root:
            frame = parent(frame)
        return frame

    def test_the_place_after_minimising_and_restoring_comes_back(self):
        program = self.start("cat")
        window = self.window_of(program)
        placed = self.place(window, 200, 150)
        # Openbox animates minimising by moving the frame towards the screen's
        # bottom, and hides the frame at the end; restoring moves it back.
        frame = self.frame_of(window)
        self.run_tool("xdotool", "windowminimize", window)
        x11.wait_for(lambda: b"IsUnMapped" in self.run_tool("xwininfo", "-id", frame).stdout,
                     "the minimising to end")
        self.run_tool("xdotool", "windowactivate", window)
        self.echo(window, "restored")
        self.assertEqual(self.close_by_signal(program), 0)
        self.assert_opens_at(placed)


if __name__ == "__main__":
    unittest.main()
