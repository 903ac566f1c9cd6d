"""What the output pane shows of what the command writes."""

import unittest

import x11

# The most the pane keeps; older whole lines are dropped.
PANE_LIMIT = 16484


@x11.needs("Xvfb", "xdotool", "xclip")
class OutputTest(x11.X11TestCase):

    def test_pane_keeps_the_last_whole_lines(self):
        program = self.start("seq", "1", "200000")
        window = self.window_of(program)
        shown = self.pane_text_when(window, lambda text: text.endswith("200000\n"),
                                    "the pane to show the last line")

        written = "".join(f"{n}\n" for n in range(1, 200001))
        self.assertLessEqual(len(shown.encode()), PANE_LIMIT)
        self.assertTrue(written.endswith(shown), "the pane is not the end of the output")
        dropped = written[:-len(shown)]
        self.assertTrue(dropped.endswith("\n"), "the pane starts inside a line")
        # Only as much is dropped as needed: the line before would not fit.
        line_before = dropped[dropped.rindex("\n", 0, len(dropped) - 1) + 1:]
        self.assertGreater(len(shown) + len(line_before), PANE_LIMIT)

    def test_output_shows_while_the_command_runs(self):
        pidfile = self.scratch / "pid"
        # No flush: the window's command processor makes Python write through.
        program = self.start("sh", "-c", f"'echo $$ > {pidfile}; exec python3 -c "
                             "\"print(1); import time; time.sleep(300)\"'")
        window = self.window_of(program)
        command = int(x11.wait_for(lambda: x11.line_written(pidfile), "the command to start"))

        self.assertEqual(self.pane_text_when(window, lambda text: text == "1\n", "the pane to show 1"), "1\n")
        self.assertFalse(x11.process_gone(command), "the output came only at the command's end")


if __name__ == "__main__":
    unittest.main()
