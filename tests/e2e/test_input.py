"""Lines typed into the input line reach the command's standard input."""

import signal
import subprocess
import unittest

import x11

ECHO = "while read -r line; do echo \"got:[$line]\"; done"


@x11.needs("Xvfb", "xdotool", "xclip", "setxkbmap")
class InputTest(x11.X11TestCase):

    def test_lines_typed_reach_the_command(self):
        # A layout that has ö, so that XTEST types it with a real key.
        self.keyboard_layout("de")
        program = self.start("while read -r line; do echo \"got:[$line]\"; done")
        window = self.window_of(program)
        self.focus(window)  # the input line has the focus from the start

        self.type("hello wörld")
        self.key("Return")
        self.type("keypad")
        self.key("KP_Enter")
        self.key("Return")  # an empty line
        self.type("end")
        self.key("Return")

        shown = self.pane_text_when(window, lambda text: text.endswith("got:[end]\n"),
                                    "the command to echo the last line")
        self.assertEqual(shown, "got:[hello wörld]\ngot:[keypad]\ngot:[]\ngot:[end]\n")


    def pane_blank(self, window):
        """True when the left half of the output pane's upper half is all white."""
        x, y, width, height = self.geometry(window)
        screen = self.screenshot()
        return all(screen.row_is(row, x + 2, x + width // 2, 0xFFFFFF) for row in range(y + 2, y + height // 2, 3))

    def test_up_after_a_restart_sends_the_last_line_again(self):
        program = self.start(ECHO)
        window = self.window_of(program)
        self.focus(window)
        self.type("first")
        self.key("Return")
        self.type("second")
        self.key("Return")
        self.pane_text_when(window, lambda text: text.endswith("got:[second]\n"), "both lines echoed")
        self.assertEqual(self.close_by_signal(program, signal.SIGTERM), 0)

        window = self.window_of(self.start(ECHO))
        self.focus(window)
        self.key("Up", "Return")
        shown = self.pane_text_when(window, lambda text: "got:" in text, "the recalled line echoed")
        self.assertEqual(shown, "got:[second]\n")

    def test_a_pasted_block_goes_line_by_line_and_its_last_part_stays(self):
        window = self.window_of(self.start(ECHO))
        block = "one\ntwo\nthree"
        # xclip stays behind to serve the selection until someone else takes it.
        subprocess.run(["xclip", "-selection", "clipboard"], input=block.encode(), env=self.env,
                       timeout=x11.TIMEOUT, check=True)
        x11.wait_for(lambda: self.clipboard() == block, "xclip to offer the block")
        self.focus(window)
        self.key("ctrl+v")
        shown = self.pane_text_when(window, lambda text: text.endswith("got:[two]\n"), "two lines echoed")
        self.assertEqual(shown, "got:[one]\ngot:[two]\n")
        # Copying left the focus in the pane: what is typed there goes to the input line.
        self.type("!")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n") and text.count("got:") == 3,
                                    "the rest of the block sent")
        self.assertEqual(shown, "got:[one]\ngot:[two]\ngot:[three!]\n")


    def test_with_show_sent_lines_on_the_pane_reads_as_a_transcript(self):
        window = self.window_of(self.start("while read -r line; do echo \"answer to $line\"; done"))
        self.focus(window)
        # The input line's context menu from the keyboard: the item before its last.  The
        # menu is drawn over the empty pane; once it is gone, the item's
        # command has been handled, for it comes before painting.
        self.key("shift+F10")
        x11.wait_for(lambda: not self.pane_blank(window), "the context menu to open")
        self.key("End", "Up", "Return")
        x11.wait_for(lambda: self.pane_blank(window), "the context menu to close")
        self.type("question")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: "answer" in text, "the answer")
        self.assertEqual(shown, "question\nanswer to question\n")


if __name__ == "__main__":
    unittest.main()
