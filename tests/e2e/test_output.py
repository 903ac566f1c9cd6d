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
        # The line telling of the end comes after all the command wrote.
        end = "[exited with status 0]\n"
        pane = self.pane_text_when(window, lambda text: text.endswith(end),
                                   "the pane to show the command's end")
        shown = pane[:-len(end)]

        written = "".join(f"{n}\n" for n in range(1, 200001))
        self.assertLessEqual(len(pane.encode()), PANE_LIMIT)
        self.assertTrue(written.endswith(shown), "the pane is not the end of the output")
        self.assertTrue(shown.endswith("200000\n"))
        dropped = written[:-len(shown)]
        self.assertTrue(dropped.endswith("\n"), "the pane starts inside a line")
        # Only as much is dropped as needed: the line before would not fit.
        line_before = dropped[dropped.rindex("\n", 0, len(dropped) - 1) + 1:]
        self.assertGreater(len(pane) + len(line_before), PANE_LIMIT)

    def test_output_shows_while_the_command_runs(self):
        pidfile = self.scratch / "pid"
        # No flush: the window's command processor makes Python write through.
        program = self.start("sh", "-c", f"'echo $$ > {pidfile}; exec python3 -c "
                             "\"print(1); import time; time.sleep(300)\"'")
        window = self.window_of(program)
        command = int(x11.wait_for(lambda: x11.line_written(pidfile), "the command to start"))

        self.assertEqual(self.pane_text_when(window, lambda text: text == "1\n", "the pane to show 1"), "1\n")
        self.assertFalse(x11.process_gone(command), "the output came only at the command's end")


    def test_show_control_characters_shows_the_bytes_as_written(self):
        go = self.scratch / "go"
        script = self.scratch / "writes.sh"
        script.write_text(f"echo ready\nwhile [ ! -e {go} ]; do sleep 0.05; done\n"
                          "printf '50%%\\r100%%\\n\\033[31mred\\033[0m\\n'\nexec sleep 1000\n")
        window = self.window_of(self.start("sh", str(script)))
        self.pane_text_when(window, lambda text: text == "ready\n", "the pane to show ready")
        # Show control characters, from the pane's menu: the fourth item from the end.
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height // 3)
        self.key("shift+F10", "End", "Up", "Up", "Up", "Return")
        # A copy made after the menu's keys is served after the choice was made.
        self.pane_text_when(window, lambda text: text == "ready\n", "the pane to copy after the choice")
        go.touch()
        shown = self.pane_text_when(window, lambda text: text.endswith("[0m\n"), "the output in the pane")
        self.assertEqual(shown, "ready\n50%\r100%\n\x1b[31mred\x1b[0m\n")

    def test_a_selection_stays_while_output_arrives_and_ctrl_c_copies_it(self):
        def select_with_the_mouse(x, y):
            # From the first line's start down two lines: a click, then a Shift+click.
            self.click(x + 4, y + 6)
            self.run_tool("xdotool", "mousemove", str(x + 60), str(y + 40), "keydown", "shift", "click", "1",
                          "keyup", "shift")
            # The clicks that copied the pane may have left a primary selection of their own.
            primary = [None]

            def selected_lines():
                primary[0] = self.selection("primary")
                return primary[0] if primary[0] and primary[0].startswith("1\n2") else None
            return x11.wait_for(selected_lines, "the selection to become the primary selection",
                                seen=lambda: f"{primary[0]!r} is the primary selection")
        self.selection_stays_while_output_arrives(select_with_the_mouse)

    def test_a_selection_made_with_keys_stays_under_a_window_manager(self):
        self.start_window_manager()

        def select_with_keys(x, y):
            self.key("ctrl+Home", "shift+Down", "shift+Down")
            return "1\n2\n"
        self.selection_stays_while_output_arrives(select_with_keys)

    def selection_stays_while_output_arrives(self, select):
        """select(x, y) selects from the first line on in the window at (x, y)
        and returns the text selected."""
        count, go = self.scratch / "count", self.scratch / "go"
        # The ticks start once the selection is made, so the first lines are still in view.
        program = self.start("sh", "-c", f"'seq 5; while [ ! -e {go} ]; do sleep 0.05; done; i=0; "
                             f"while :; do sleep 0.2; i=$((i+1)); echo tick; echo $i > {count}; done'")
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: text.startswith("1\n2\n3\n"), "the first lines")
        self.focus(window)
        x, y, _, _ = self.geometry(window)
        selected = select(x, y)
        go.touch()
        x11.wait_for(lambda: int(x11.line_written(count) or 0) >= 3, "three ticks")
        self.key("ctrl+c")
        copied = [None]

        def copied_selection():
            copied[0] = self.clipboard()
            return copied[0] == selected
        x11.wait_for(copied_selection, "Ctrl+C to copy the selection",
                     seen=lambda: f"{selected!r} selected, {copied[0]!r} in the clipboard")

    def test_the_pane_holds_what_shows(self):
        end = "[exited with status 0]\n"
        cases = (
            ("a carriage return goes back to the line's start", "'a\\rb\\n'", "b\n" + end),
            ("a sequence the command leaves unfinished takes nothing after it", "'half\\033[31'", "half\n" + end),
        )
        for name, printf, shown in cases:
            with self.subTest(name):
                window = self.window_of(self.start("printf", printf))
                self.focus(window)
                self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the command's end"),
                                 shown)

    def test_the_shaper_and_the_bus_library_are_loaded_only_when_needed(self):
        # Without a session bus and with text of one glyph a character, a
        # window loads neither; text that needs shaping loads the shaper.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(name, None)
        go = self.scratch / "go"
        script = self.scratch / "writes.sh"
        script.write_text(f"echo plain\nwhile [ ! -e {go} ]; do sleep 0.05; done\n"
                          "printf 'e\\314\\201 \\340\\244\\250\\340\\244\\256\\n'\nexec sleep 1000\n")
        program = self.start("sh", str(script))
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: text == "plain\n", "the pane to show plain")

        def loaded():
            with open(f"/proc/{program.pid}/maps") as maps:
                names = {line.split()[-1].rsplit("/", 1)[-1] for line in maps if "/" in line}
            return {library for library in ("libharfbuzz", "libdbus-1")
                    if any(name.startswith(library + ".so") for name in names)}
        self.assertEqual(loaded(), set())
        go.touch()
        shaped = "plain\ne\u0301 \u0928\u092e\n"
        self.assertEqual(self.pane_text_when(window, lambda text: text == shaped, "the shaped line in the pane"), shaped)
        # The line is drawn (and so shaped) once the frame after it is shown.
        x11.wait_for(lambda: loaded() == {"libharfbuzz"}, "the shaper to be loaded", seen=lambda: str(loaded()))


if __name__ == "__main__":
    unittest.main()
