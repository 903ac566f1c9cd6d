"""A real screen reader reads the window: Orca, with speech and braille off,
writes what it does to its debug file, and the test reads that file.

Orca prints, for each event it processes, a block from "vvvvv PROCESS OBJECT
EVENT" to "^^^^^ PROCESS OBJECT EVENT".  The test looks for the block of the
text insertion into the input line ("name='Input'") that carries the line,
in which the terminal script decides to present it ("TERMINAL: Insertion is
believed to be due to terminal command").  Orca hears each key before the
window does: for each it prints a block from "vvvvv PROCESS
ATSPI_KEY_PRESSED_EVENT: 'q'" (or RELEASED) to "^^^^^ PROCESS ...", or from
"vvvvv CONSUME ..." when it takes the key for itself ("Handler is ..."
names what it does with it).  A typed character is echoed in the block of
its key's release, once the line holds it ("TERMINAL: Presenting keyboard
event q", "SPEECH OUTPUT: 'q '", written even with speech off).  Orca's
focus on the input line is the line "locusOfFocus: [terminal | Input]", or,
for an Orca started after the window, "Changing locusOfFocus from ... to
[terminal | Input]"."""

import os
import re
import subprocess
import unittest

import test_access
import x11

ORCA = "/usr/bin/orca"

# Runs Orca (argv[2] on) with the file argv[1] opened line-buffered, and
# blind to other Orcas of this user (it refuses to start beside one, and
# tests of other builds may run one at the same time, each on a bus of its
# own).
LINE_BUFFERED_ORCA = """
import builtins, runpy, subprocess, sys
log, opened, popen = sys.argv[1], builtins.open, subprocess.Popen
def line_buffered(file, mode="r", *args, **kwargs):
    if file == log and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return opened(file, mode, *args, **kwargs)
def no_other_orcas(command, *args, **kwargs):
    if isinstance(command, str) and command.startswith("pgrep "):
        command = "true"
    return popen(command, *args, **kwargs)
builtins.open = line_buffered
subprocess.Popen = no_other_orcas
sys.argv = sys.argv[2:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


class Orca:
    """Orca run and read, for a test with the buses of AccessibilityBus."""

    def start_orca(self):
        """Starts Orca and waits until it listens.  Orca writes its debug file
        in blocks; it runs here with that one file opened line-buffered, so
        the test reads each line as Orca writes it."""
        log = self.scratch / "orca.log"
        home = self.scratch / "home"
        home.mkdir()
        env = dict(self.env, HOME=str(home))
        with open(self.scratch / "orca.out", "wb") as out:
            orca = subprocess.Popen([test_access.DEBIAN_PYTHON, "-c", LINE_BUFFERED_ORCA, str(log), ORCA,
                                     "--disable", "speech", "--disable", "braille",
                                     "--user-prefs", str(home / "prefs"), "--debug-file", str(log)],
                                    env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                    start_new_session=True)
        self.addCleanup(x11.end_process, orca)
        self.orca_log = log
        # Orca listens once it has started the registry's event loop.
        x11.wait_for(lambda: "ORCA: Starting registry" in self.orca_text(), "Orca to start",
                     seen=lambda: (self.scratch / "orca.out").read_text(errors="replace") + self.orca_text()[-2000:])

    def orca_text(self):
        return self.orca_log.read_text(errors="replace") if self.orca_log.exists() else ""

    def blocks(self):
        """Orca's processing of each object event, as text blocks."""
        text = self.orca_text()
        blocks = []
        for part in text.split("vvvvv PROCESS OBJECT EVENT")[1:]:
            blocks.append(part.split("^^^^^ PROCESS OBJECT EVENT", 1)[0])
        return blocks

    def key_echoed(self, key):
        """Whether Orca echoed the typed key as the line showed it."""
        return any(re.match(r" ATSPI_KEY_RELEASED_EVENT: '%s'.*TERMINAL: Presenting keyboard event %s"
                            r".*SPEECH OUTPUT: '%s ?'" % (key, key, key), part, re.S)
                   for part in self.orca_text().split("vvvvv PROCESS")[1:])

    def key_blocks(self):
        """Orca's handling of each key it took, as text blocks."""
        return [part.split("^^^^^ CONSUME", 1)[0] for part in self.orca_text().split("vvvvv CONSUME")[1:]]

    def presented(self, insertion, decision):
        """Whether Orca processed an insertion into the input line whose
        event line matches `insertion` and decided as `decision` says."""
        return any(re.search(r"OBJECT EVENT: object:text-changed:insert \(" + insertion, b)
                   and "name='Input'" in b and decision in b for b in self.blocks())

    def line_presented_and_typing_echoed(self, window, fifo):
        self.focus(window)
        # "locusOfFocus: [terminal | Input]" when the focus moves there; when
        # Orca starts beside the window it finds it there, and says
        # "Changing locusOfFocus from ... to [terminal | Input]".
        x11.wait_for(lambda: re.search(r"locusOfFocus(: | from .* to )\[terminal \| Input\]", self.orca_text()),
                     "Orca's focus on the input line",
                     seen=lambda: "\n".join(line for line in self.orca_text().splitlines() if "locusOfFocus" in line))
        with open(fifo, "w") as more:
            more.write("a line from the command\n")
            more.flush()
            x11.wait_for(lambda: self.presented(r"\d+, \d+, a line from the command",
                                                "TERMINAL: Insertion is believed to be due to terminal command"),
                         "Orca to present the line", seen=lambda: self.orca_text()[-3000:])
            self.type("q")
            x11.wait_for(lambda: self.key_echoed("q"),
                         "Orca to echo the typed character",
                         seen=lambda: self.orca_text()[-3000:])


@unittest.skipUnless(os.access(ORCA, os.X_OK), "needs orca")
class ScreenReaderTest(Orca, test_access.AccessibilityBus):

    def test_orca_presents_output_and_echoes_typing_while_the_input_line_has_the_focus(self):
        self.start_orca()
        fifo = self.scratch / "more"
        os.mkfifo(fifo)
        program = self.start(f"echo started; cat {fifo}; sleep 300")
        self.line_presented_and_typing_echoed(self.window_of(program), fifo)


    def test_orca_calls_the_find_field_by_its_name_and_hears_its_count(self):
        self.start_orca()
        program = self.start("echo hello; echo help; sleep 300")
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: text == "hello\nhelp\n", "the lines in the pane")
        self.focus(window)
        self.key("ctrl+shift+f")
        x11.wait_for(lambda: "SPEECH OUTPUT: 'Find entry.'" in self.orca_text(), "Orca to say the field's name",
                     seen=lambda: "\n".join(line for line in self.orca_text().splitlines() if "SPEECH" in line))
        # The count comes as the field's description, which Orca presents
        # for the object with the focus (with speech off it says nothing
        # more in its log than that it took the event for that object).
        self.type("hel")

        def count_taken():
            return any("object:property-change:accessible-description (0, 0, 1 of 2)" in b
                       and "name='Find'" in b and "locusOfFocus: [entry | Find]" in b
                       and "other than the locusOfFocus" not in b and "Old description" not in b
                       for b in self.blocks())
        x11.wait_for(count_taken, "Orca to take the count for the focused field", seen=lambda: self.orca_text()[-3000:])


    def test_orca_hears_keys_first_and_keeps_its_review_keys(self):
        self.start_orca()
        program = self.start("echo first line; echo second line; cat")
        window = self.window_of(program)
        self.focus(window)
        x11.wait_for(lambda: re.search(r"locusOfFocus(: | from .* to )\[terminal \| Input\]", self.orca_text()),
                     "Orca's focus on the input line")

        def output_ends(tail):
            return lambda t: (self.child(self.frame_of(t), "Output") or {}).get("text", "").endswith(tail)
        self.type("one")
        self.key("Return")
        self.tree_when(output_ends("second line\none\n"), "the line sent and echoed")
        # The keypad's 8 (Up, without Num Lock) reads the current line back;
        # Orca takes it, so the input line never hears an Up (which would
        # bring back the line sent).
        self.key("KP_Up")
        x11.wait_for(lambda: any(b.startswith(" ATSPI_KEY_PRESSED_EVENT: 'KP_Up'")
                                 and "Handler is Speak the current flat review line" in b for b in self.key_blocks()),
                     "Orca to take the key and review the current line", seen=lambda: self.orca_text()[-3000:])
        self.type("two")
        self.key("Return")
        self.tree_when(output_ends("second line\none\ntwo\n"), "the next line sent as typed")
        # Keys typed into a field that is no terminal are echoed as keys.
        self.key("ctrl+shift+f")
        x11.wait_for(lambda: "SPEECH OUTPUT: 'Find entry.'" in self.orca_text(), "Orca in the find field")
        self.type("w")
        x11.wait_for(lambda: re.search(r"SPEECH OUTPUT: 'w ?'", self.orca_text().split("'Find entry.'", 1)[1]),
                     "Orca to echo the key typed in the field", seen=lambda: self.orca_text()[-3000:])


@unittest.skipUnless(os.access(ORCA, os.X_OK), "needs orca")
class LateScreenReaderTest(Orca, test_access.AccessibilityBus):
    """Orca started after the window, with accessibility off until then
    (a launcher that names its bus on no X display, as under Wayland)."""

    launch_first = False

    def test_orca_started_after_the_window_reads_it(self):
        self.start_launcher(enabled=False, on_display=False)
        fifo = self.scratch / "more"
        os.mkfifo(fifo)
        program = self.start(f"echo started; cat {fifo}; sleep 300")
        window = self.window_of(program)
        self.assertFalse(self.bridge_loaded(program), "the bridge loaded before a screen reader ran")
        self.start_orca()
        self.line_presented_and_typing_echoed(window, fifo)

    def test_orca_started_while_a_menu_is_open_is_on_its_item(self):
        self.start_launcher(enabled=False, on_display=False)
        program = self.start("sleep 300")
        window = self.window_of(program)
        self.focus(window)
        self.key("shift+F10")
        x11.wait_for(lambda: len(self.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                                                check=False).stdout.split()) == 2, "the menu's window")
        self.key("Down")
        self.start_orca()
        # The first item there is (Copy is greyed with nothing selected).
        x11.wait_for(lambda: re.search(r"locusOfFocus(: | from .* to )\[menu item \| (Copy|Paste)\]",
                                       self.orca_text()),
                     "Orca's focus on the menu's item",
                     seen=lambda: "\n".join(line for line in self.orca_text().splitlines() if "locusOfFocus" in line))
        self.key("Down")
        x11.wait_for(lambda: re.search(r"locusOfFocus(: | from .* to )\[menu item \| (Paste|Select all)\]",
                                       self.orca_text()),
                     "Orca's focus on the next item",
                     seen=lambda: "\n".join(line for line in self.orca_text().splitlines() if "locusOfFocus" in line))


if __name__ == "__main__":
    unittest.main()
