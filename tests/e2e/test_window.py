"""The window a command gets, and how it goes away again."""

import os
import signal
import unittest

import x11


@x11.needs("Xvfb", "xdotool", "import")
class WindowTest(x11.X11TestCase):

    def test_window_shows_the_command_and_closes_with_it(self):
        pidfile = self.scratch / "pid"
        argv = ["sh", "-c", f"'echo $$ > {pidfile}; exec sleep 1000'"]
        program = self.start(*argv)
        window = self.window_of(program)

        self.assertEqual(self.title(window), " ".join(argv))
        # A third of the screen, standing in its bottom-left corner.
        width, height = x11.SCREEN_WIDTH // 3, x11.SCREEN_HEIGHT // 3
        self.assertEqual(self.geometry(window), (0, x11.SCREEN_HEIGHT - height, width, height))

        # Painted: the input line stands at the bottom, under the output pane.
        self.input_line_height_when(window, lambda line: line < height // 4, "the window to be painted")
        shots = os.environ.get("E2E_SCREENSHOTS")
        if shots:
            self.screenshot(save_as=os.path.join(shots, "e2e-window.png"))

        command = int(x11.wait_for(lambda: x11.line_written(pidfile), "the command to write its pid"))
        self.assertFalse(x11.process_gone(command))

        self.assertEqual(self.close_by_signal(program, signal.SIGTERM), 0)
        x11.wait_for(lambda: x11.process_gone(command), "the command to end with the window")


if __name__ == "__main__":
    unittest.main()
