"""The window remembers its place, its size and the input line's font."""

import os
import signal
import subprocess
import unittest

import x11


@x11.needs("Xvfb", "xdotool", "xclip", "import")
class SettingsTest(x11.X11TestCase):

    def reopen(self, program):
        """Closes the window as the desktop would and starts it again on the same profile."""
        self.assertEqual(self.close_by_signal(program, signal.SIGTERM), 0)
        again = self.start("cat")
        return self.window_of(again)

    def move(self, window, place):
        """Moves and sizes the window as a user would, and waits until the program knows."""
        self.run_tool("xdotool", "windowmove", window, str(place[0]), str(place[1]))
        self.run_tool("xdotool", "windowsize", window, str(place[2]), str(place[3]))
        x11.wait_for(lambda: self.geometry(window) == place, "the window to move and resize",
                     seen=lambda: f"the window at {self.geometry(window)}")
        # The server told the program before it passed on these keys, so the
        # program knows its new place once the line comes back.
        self.focus(window)
        self.type("moved")
        self.key("Return")
        self.pane_text_when(window, lambda text: text == "moved\n", "the line typed")

    def test_place_and_size_come_back(self):
        program = self.start("cat")
        window = self.window_of(program)
        place = (100, 200, 600, 400)
        self.move(window, place)
        self.assertEqual(self.geometry(self.reopen(program)), place)

    def test_the_close_button_ends_the_program_and_keeps_the_place(self):
        program = self.start("cat")
        window = self.window_of(program)
        place = (300, 100, 500, 300)
        self.move(window, place)
        self.run_tool(os.environ["WM_CLOSE"], window)
        try:
            self.assertEqual(program.wait(timeout=x11.TIMEOUT), 0)
        except subprocess.TimeoutExpired:
            raise AssertionError("mervolat still runs after its close button") from None
        self.assertEqual(self.geometry(self.window_of(self.start("cat"))), place)

    def test_input_font_comes_back(self):
        program = self.start("cat")
        window = self.window_of(program)
        default = self.input_line_height_when(window, lambda height: True, "the window to be painted")

        self.focus(window)
        self.key("ctrl+plus", "ctrl+plus")
        self.type("zoomed")
        self.key("Return")
        # The line comes after both keys, so both have been handled once it shows.
        shown = self.pane_text_when(window, lambda text: text.endswith("zoomed\n"), "the line typed")
        self.assertEqual(shown, "zoomed\n", "Ctrl+Plus typed into the input line")
        larger = self.input_line_height_when(window, lambda height: height > default,
                                             f"the input line to grow from {default} pixels")

        window = self.reopen(program)
        self.input_line_height_when(window, lambda height: height == larger,
                                    f"the input line to be {larger} pixels high again")


if __name__ == "__main__":
    unittest.main()
