"""Lines typed into the input line reach the command's standard input."""

import os
import select
import signal
import subprocess
import time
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


    # --- large pastes, which X sends piece by piece -------------------------

    def offer_through_xclip(self, data):
        """xclip takes the clipboard with data and stays behind to serve it."""
        subprocess.run(["xclip", "-selection", "clipboard"], input=data, env=self.env,
                       timeout=x11.TIMEOUT, check=True)

    def line_from(self, process, what):
        """The next line process writes, waited for under a deadline."""
        deadline = time.monotonic() + x11.TIMEOUT
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line from {what} in {x11.TIMEOUT:.0f} s: {line!r}")
            if select.select([process.stdout], [], [], left)[0]:
                byte = os.read(process.stdout.fileno(), 1)
                if not byte:
                    raise AssertionError(f"{what} ended: {line!r}")
                line += byte
        return line

    def owner_answers(self):
        """True when the clipboard's owner answers a request: xclip answers
        nothing else while a transfer of its own is unfinished (and drops
        what it is asked meanwhile)."""
        try:
            result = self.run_tool("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", timeout=3, check=False)
        except subprocess.TimeoutExpired:
            return False
        return result.returncode == 0 and b"UTF8_STRING" in result.stdout

    def test_a_paste_of_a_megabyte_arrives_whole_and_in_order(self):
        out = self.scratch / "out"
        block = "".join(f"line {n:06d} of the paste\n" for n in range(1, 41961)).encode()
        self.assertEqual(len(block), 1049000)
        window = self.window_of(self.start(f"cat >{out}"))
        self.offer_through_xclip(block)
        self.focus(window)
        self.key("ctrl+v")
        x11.wait_for(lambda: out.exists() and out.stat().st_size >= len(block), "the whole paste in the file",
                     seen=lambda: f"{out.stat().st_size if out.exists() else 0} bytes written")
        self.assertTrue(out.read_bytes() == block, "the file differs from the paste")
        self.assertTrue(self.owner_answers(), "the owner is left in the middle of the transfer")

    def test_a_paste_over_64_mib_is_refused_whole_with_a_note(self):
        out = self.scratch / "out"
        window = self.window_of(self.start(f"cat >{out}"))
        self.offer_through_xclip(b"x" * (64 * 1024 * 1024) + b"\n")
        self.focus(window)
        self.type("kept")
        self.key("ctrl+v")
        x11.wait_for(self.owner_answers, "the owner to be free again")
        shown = self.pane_text_when(window, lambda text: "not pasted" in text, "the note in the pane")
        self.assertEqual(shown, "[not pasted: the text is larger than 64 MiB]\n")
        # The field kept what was typed; Enter sends it alone.
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height - 8)
        self.key("Return")
        x11.wait_for(lambda: out.exists() and out.read_bytes() == b"kept\n", "the typed line alone in the file",
                     seen=lambda: f"{out.stat().st_size if out.exists() else 0} bytes written")

    def test_an_owner_that_stops_in_the_middle_does_not_hang_the_window(self):
        out = self.scratch / "out"
        window = self.window_of(self.start(f"cat >{out}"))
        peer = subprocess.Popen([os.environ.get("SELECTION_PEER", "selection_peer"), "stalled-owner", "1000000"],
                                env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                start_new_session=True)
        self.addCleanup(x11.end_process, peer)
        self.assertEqual(self.line_from(peer, "the owner"), b"owning\n")
        self.focus(window)
        self.key("ctrl+v")
        self.assertEqual(self.line_from(peer, "the owner"), b"stalled\n")
        # The window takes keys again: the line typed after reaches the command, alone.
        self.type("after")
        self.key("Return")
        x11.wait_for(lambda: out.exists() and out.read_bytes() == b"after\n", "the line typed after the paste",
                     seen=lambda: f"{out.read_bytes()[:80] if out.exists() else b''!r} in the file")
        shown = self.pane_text_when(window, lambda text: "not pasted" in text, "the note in the pane")
        self.assertEqual(shown, "[not pasted: the program that holds the text stopped sending it]\n")

    def test_with_show_sent_lines_on_the_pane_reads_as_a_transcript(self):
        window = self.window_of(self.start("while read -r line; do echo \"answer to $line\"; done"))
        self.focus(window)
        # A click puts the focus in the input line (right after the start it
        # may not be there yet, and the pane's menu has End of input there).
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height - 4)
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
