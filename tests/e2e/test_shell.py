"""The input line as a shell user expects it: the editing keys, file-name
completion with Tab, every keyboard layout, and standard error shown as the
command writes it."""

import os
import unittest

import x11

ECHO = "while IFS= read -r line; do echo \"got:[$line]\"; done"


@x11.needs("Xvfb", "xdotool", "xclip", "setxkbmap", "openbox")
class ShellTest(x11.X11TestCase):

    def setUp(self):
        super().setUp()
        self.start_window_manager()

    def echo_window(self):
        window = self.window_of(self.start(ECHO))
        self.focus(window)
        return window

    def test_editing_keys_kill_and_yank_and_alt_letters_type_nothing(self):
        window = self.echo_window()
        self.type("one two three")
        # Kills the last word, goes back a word, kills to the end, goes to
        # the end and yanks it back; Alt+B types no "b".
        self.key("ctrl+w", "alt+b", "ctrl+k", "ctrl+e", "ctrl+y", "Return")
        self.type("abc")
        # Swaps the last two, kills the first letter, then the rest, and yanks that twice.
        self.key("ctrl+t", "Home", "ctrl+f", "ctrl+u", "ctrl+e", "alt+BackSpace", "ctrl+y", "ctrl+y", "Return")
        shown = self.pane_text_when(window, lambda text: text.count("got:") == 2, "both lines echoed")
        self.assertEqual(shown, "got:[one two ]\ngot:[cbcb]\n")

    def test_characters_typed_after_a_layout_change_arrive(self):
        window = self.echo_window()
        # After the window is up: ö is on a real key of this layout only.
        self.keyboard_layout("de")
        self.type("ö")
        # Characters no key has: xdotool maps a spare key to each for a moment.
        self.run_tool("xdotool", "type", "--delay", "100", "жλ")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "the line echoed")
        self.assertEqual(shown, "got:[öжλ]\n")

    def test_a_progress_meter_on_standard_error_shows_while_it_runs(self):
        # dd's meter is a line that ends in a carriage return, written to
        # standard error once a second; the source trickles for a minute.
        program = self.start("for i in $(seq 300); do head -c 100000 /dev/zero; sleep 0.2; done"
                             " | dd of=/dev/null bs=100000 status=progress")
        window = self.window_of(program)

        def dd_runs():
            return any(argv[:1] == ["dd"] for _, argv in x11.descendants(program.pid))
        x11.wait_for(dd_runs, "dd to start")
        shown = self.pane_text_when(window, lambda text: "copied" in text, "dd's meter in the pane")
        self.assertTrue(dd_runs(), "dd still runs after its meter was read from the pane")
        self.assertNotIn("records in", shown, "dd has not ended")
        self.assertRegex(shown, r"^\d+ bytes .*copied")


if __name__ == "__main__":
    unittest.main()
