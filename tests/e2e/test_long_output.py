"""The output of a long job: more of it kept on request, saved to a file,
cleared, and scrolled from the input line, bare and under a window manager."""

import os
import re
import stat
import subprocess
import unittest
from pathlib import Path

import test_access
import x11

# What "Keep more output" keeps; older whole lines are dropped.
KEPT_MORE = 4 * 1024 * 1024
LINES = 200000


def flood_line(number):
    return f"{number:06d}: compiling source file {number:06d} of a long and noisy build\n"


def open_save_dialog(test, window):
    """Ctrl+S in the pane of test.program's window; waits for the dialog, a
    window of the program's own whose field has the focus."""
    x, y, width, height = test.geometry(window)
    test.click(x + width // 2, y + height // 3)
    test.key("ctrl+s")
    x11.wait_for(lambda: len(test.run_tool("xdotool", "search", "--onlyvisible", "--pid",
                                           str(test.program.pid), check=False).stdout.split()) >= 2,
                 "the save dialog to show")


@x11.needs("Xvfb", "xdotool", "xclip", "openbox")
class LongOutputTest(x11.X11TestCase):

    def start_ready(self, script):
        """Starts a shell running script, which first prints "ready", and
        waits for the pane to show that."""
        program = self.start("sh", "-c", f"'echo ready; {script}'")
        window = self.window_of(program)
        self.focus(window)
        self.pane_text_when(window, lambda text: text.startswith("ready\n"), "the pane to show ready")
        return program, window

    def pane_menu(self, window, *keys):
        """Opens the pane's context menu and chooses the item keys lead to.
        The command still runs, so its three items (Interrupt, End of input,
        Kill) close the menu and none is grey."""
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height // 3)
        self.key("shift+F10", "End", *keys, "Return")

    def save_output(self, window, path):
        """Ctrl+S in the pane, the dialog's name replaced by path, Enter; waits for the file."""
        open_save_dialog(self, window)
        self.key("ctrl+a", "BackSpace")
        self.type(str(path))
        self.key("Return")
        return x11.wait_for(lambda: path.exists() and path.read_bytes(), f"{path} to be written", interval=0.1)

    def keeps_more_of_a_flood_and_saves_it(self):
        go = self.scratch / "go"
        flood = self.scratch / "flood.awk"
        flood.write_text(f'BEGIN {{ for (i = 1; i <= {LINES}; i++) '
                         'printf "%06d: compiling source file %06d of a long and noisy build\\n", i, i }\n')
        self.program, window = self.start_ready(
            f"while [ ! -e {go} ]; do sleep 0.05; done; awk -f {flood}; exec sleep 1000")
        # Keep more output: the sixth item from the end.
        self.pane_menu(window, "Up", "Up", "Up", "Up", "Up")
        # A copy made after the menu's keys is served after the choice was made.
        self.pane_text_when(window, lambda text: text == "ready\n", "the pane to copy after the choice")
        go.touch()
        last = flood_line(LINES)
        pane = self.pane_text_when(window, lambda text: text.endswith(last), "the flood's last line in the pane")

        written = "ready\n" + "".join(flood_line(n) for n in range(1, LINES + 1))
        self.assertLessEqual(len(pane.encode()), KEPT_MORE)
        self.assertGreater(len(pane.encode()), KEPT_MORE - len(last), "the pane keeps less than it may")
        self.assertTrue(written.endswith(pane), "the pane is not the end of the output, in order")
        dropped = written[:-len(pane)]
        self.assertTrue(dropped.endswith("\n"), "the pane starts inside a line")
        line_before = dropped[dropped.rindex("\n", 0, len(dropped) - 1) + 1:]
        self.assertGreater(len(pane) + len(line_before), KEPT_MORE)

        # Saved, the file holds the same bytes.
        saved = self.save_output(window, self.scratch / "saved output.txt")
        self.assertEqual(saved, pane.encode())

    def test_keep_more_output_bare(self):
        self.keeps_more_of_a_flood_and_saves_it()

    def test_keep_more_output_under_a_window_manager(self):
        self.start_window_manager()
        self.keeps_more_of_a_flood_and_saves_it()

    def scrolls_and_clears_from_the_input_line(self):
        # cat gives back each line sent, so a line sent shows where the pane's end is.
        self.program, window = self.start_ready("seq 2 300; exec cat")
        self.pane_text_when(window, lambda text: text.endswith("\n300\n"), "the last line")
        x, y, width, height = self.geometry(window)
        # The pane is the window less the input line; looked at well above its bottom.
        left, top, right, bottom = x, y, x + width, y + height // 2

        def pane_pixels():
            shot = self.screenshot()
            return b"".join(shot.pixels[(row * shot.width + left) * 3:(row * shot.width + right) * 3]
                            for row in range(top, bottom))
        # The focus in the input line (the pane's caret and selection drawn
        # as they are without it), the pane as it is at its end: the same in
        # two looks one after the other.
        self.click(x + width // 2, y + height - 8)
        looks = [pane_pixels()]

        def settled():
            looks.append(pane_pixels())
            return looks[-1] == looks[-2]
        x11.wait_for(settled, "the pane to be drawn the same twice")
        at_end = looks[-1]
        # Shift+PageUp scrolls the pane; what is typed next still goes into the input line.
        self.key("shift+Prior")
        x11.wait_for(lambda: pane_pixels() != at_end, "Shift+PageUp to scroll the pane up")
        self.key("shift+End")
        x11.wait_for(lambda: pane_pixels() == at_end, "Shift+End to bring the pane back to its end")
        self.key("shift+Prior", "shift+Prior")
        x11.wait_for(lambda: pane_pixels() != at_end, "Shift+PageUp to scroll the pane up again")
        self.type("sent")
        self.key("Return")
        # The line sent brings the pane back to its end, where it shows.
        self.pane_text_when(window, lambda text: text.endswith("\n300\nsent\n"), "the line sent in the pane")

        # Ctrl+L in the empty input line empties the pane; the command goes on.
        self.click(x + width // 2, y + height - 8)
        self.key("ctrl+l")
        self.type("after")
        self.key("Return")
        self.assertEqual(self.pane_text_when(window, lambda text: "after" in text, "the line sent after Ctrl+L"),
                         "after\n")
        # Clear output from the pane's menu: the seventh item from the end.
        self.pane_menu(window, "Up", "Up", "Up", "Up", "Up", "Up")
        self.click(x + width // 2, y + height - 8)
        self.type("again")
        self.key("Return")
        self.assertEqual(self.pane_text_when(window, lambda text: "again" in text, "the line sent after Clear"),
                         "again\n")
        self.assertIsNone(self.program.poll(), "the window stays open")

    def test_scroll_and_clear_bare(self):
        self.scrolls_and_clears_from_the_input_line()

    def test_scroll_and_clear_under_a_window_manager(self):
        self.start_window_manager()
        self.scrolls_and_clears_from_the_input_line()

    def pane_look(self, window):
        """The pane's upper two thirds once drawn the same twice: the screen
        rows with ink in them, and how many pixels of each find colour."""
        x, y, width, height = self.geometry(window)
        left, right = x + 8, x + width - 24
        looks = [None]

        def look():
            shot = self.screenshot()
            inked, found, current = 0, 0, 0
            for row in range(y + 2, y + height * 2 // 3):
                line = shot.pixels[(row * shot.width + left) * 3:(row * shot.width + right) * 3]
                if any(value < 0x60 for value in line):
                    inked += 1
                found += line.count(bytes((0xFF, 0xE3, 0x5B)))
                current += line.count(bytes((0xFF, 0x96, 0x32)))
            return inked, found, current

        def settled():
            looks.append(look())
            return looks[-1] if looks[-1] == looks[-2] else None
        return x11.wait_for(settled, "the pane to be drawn the same twice")

    def wraps_long_lines(self):
        words = " ".join(f"word{n:03d}" for n in range(60))
        script = f"echo {words}; echo tail; exec cat"
        text = "ready\n" + words + "\ntail\n"
        self.program, window = self.start_ready(script)
        self.pane_text_when(window, lambda copied: copied == text, "the long line in the pane")
        unwrapped, _, _ = self.pane_look(window)

        # Wrap long lines: the fifth item from the end.  The long line takes
        # rows of its own; copied, it is the line as written.
        self.pane_menu(window, "Up", "Up", "Up", "Up")
        x11.wait_for(lambda: self.pane_look(window)[0] >= unwrapped * 2, "the long line to wrap into rows")
        self.assertEqual(self.pane_text_when(window, lambda copied: copied is not None, "a copy"), text)
        wrapped, _, _ = self.pane_look(window)

        # Found words are highlighted on their rows: all of them, the current
        # one in its own colour.  A click first, so that no selection (the
        # copy's) is drawn over them.
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height * 3 // 4)
        self.key("ctrl+f")
        self.type("word0")
        x11.wait_for(lambda: self.pane_look(window)[1] > 0 and self.pane_look(window)[2] > 0,
                     "the matches highlighted")
        _, found, current = self.pane_look(window)
        self.assertGreater(found, current * 20, "sixty matches, one current")
        self.key("Escape")
        x11.wait_for(lambda: self.pane_look(window)[1:] == (0, 0), "the highlights gone with the find bar")

        # Remembered for the command: its next window wraps from the start.
        x11.end_process(self.program)
        self.program, window = self.start_ready(script)
        self.pane_text_when(window, lambda copied: copied == text, "the long line in the new window")
        self.assertGreaterEqual(self.pane_look(window)[0], unwrapped * 2)
        # Turned off, one row a line again.
        self.pane_menu(window, "Up", "Up", "Up", "Up")
        x11.wait_for(lambda: self.pane_look(window)[0] <= wrapped // 2, "the long line in one row again")

    def test_wrap_long_lines_bare(self):
        self.wraps_long_lines()

    def test_wrap_long_lines_under_a_window_manager(self):
        self.start_window_manager()
        self.wraps_long_lines()


@x11.needs("xclip")
class FindCountTest(test_access.AccessibilityBus):
    """The find bar's count as a screen reader reads it: the label beside the field."""

    def count_when(self, pattern):
        """Waits for the count to read as pattern (a regular expression) says; returns its numbers."""
        def count(tree):
            frame = self.frame_of(tree)
            labels = [c["name"] or "" for c in frame["children"] if c["role"] == "label"] if frame else []
            return next((re.fullmatch(pattern, name) for name in labels if re.fullmatch(pattern, name)), None)
        found = count(self.tree_when(count, f"the find bar to count {pattern!r}"))
        return tuple(int(n) for n in found.groups())

    def test_the_count_follows_output_and_trimming(self):
        go, more = self.scratch / "go", self.scratch / "more"
        # Seventeen lines with the word among others; then three more; then
        # so much output that the first twenty are trimmed away, five after it.
        script = self.scratch / "write.sh"
        script.write_text(
            "for i in $(seq 17); do echo \"line $i\"; echo \"a Needle in line $i\"; done\n"
            f"while [ ! -e {go} ]; do sleep 0.05; done\n"
            "for i in 1 2 3; do echo \"one more needle $i\"; done\n"
            f"while [ ! -e {more} ]; do sleep 0.05; done\n"
            "seq 100000 104000\n"
            "for i in 1 2 3 4 5; do echo \"late needle $i\"; done\n"
            "exec sleep 1000\n")
        program = self.start("sh", str(script))
        window = self.window_of(program)
        self.tree_when(lambda t: "Needle in line 17" in (self.child(self.frame_of(t), "Input") or {}).get("text", ""),
                       "the first lines on the bus")
        self.focus(window)
        self.key("ctrl+shift+f")
        self.type("needle")
        # Case does not matter while the text typed has no capital.
        (current,) = self.count_when(r"(\d+) of 17")
        # Enter goes to the next match, Shift+Enter to the one before, round the ends.
        self.key("Return", "Return")
        self.count_when(f"{(current + 1) % 17 + 1} of 17")
        self.key("shift+Return")
        self.count_when(f"{current % 17 + 1} of 17")
        # Typed with a capital, the search minds case.
        self.key("ctrl+a")
        self.type("NEEDLE")
        self.count_when("No matches")
        self.key("ctrl+a")
        self.type("needle")
        self.count_when(r"\d+ of 17")
        # The count follows the output as it comes ...
        go.touch()
        self.count_when(r"\d+ of 20")
        # ... and as old lines are trimmed: their matches go with them.
        more.touch()
        self.count_when(r"\d+ of 5")
        self.key("shift+Return")
        self.count_when(r"\d+ of 5")
        # Escape closes the bar and gives the focus back to the input line:
        # what is typed next goes there, not into the bar's field.
        self.key("Escape")
        self.type("back")
        self.key("ctrl+a", "ctrl+c")
        x11.wait_for(lambda: self.clipboard() == "back", "the text typed after Escape in the input line",
                     seen=lambda: f"{self.clipboard()!r} in the clipboard")


if __name__ == "__main__":
    unittest.main()


class SaveFailureTest(test_access.AccessibilityBus):
    """Save output's dialog where saving cannot be done: what it says, read as
    a screen reader reads it, and that nothing is left half-written.  The
    window runs in a mount namespace of its own with a full file system and a
    read-only one (so a root user is refused too); both go with it."""

    def labels(self, node):
        found = [node.get("name") or ""] if node.get("role") == "label" else []
        for child in node.get("children") or []:
            found += self.labels(child)
        return found

    def texts(self, node):
        found = [node.get("text") or ""]
        for child in node.get("children") or []:
            found += self.texts(child)
        return found

    def says(self, text):
        self.tree_when(lambda tree: text in self.labels(tree), f"the dialog to say {text!r}")

    def seen_by_program(self, path):
        """The names in a folder as the window sees it, in its own mount namespace."""
        return sorted(os.listdir(f"/proc/{self.program.pid}/root{path}"))

    @staticmethod
    def namespaced(script):
        """argv that runs the shell script in a mount namespace of its own.
        Root makes one as it is; anyone else in a user namespace of their own,
        as its root (who may mount there), and the program then as themselves
        again in one more inside it: the session bus checks the user a
        client says it is against the one the kernel gives, so a program
        that took itself for root would not get on the accessibility bus."""
        mount = ["unshare", "--mount", "--propagation", "private"]
        if os.geteuid() == 0:
            return [*mount, "sh", "-c", script]
        back = f"unshare --user --map-user={os.geteuid()} --map-group={os.getegid()}"
        return ["unshare", "--user", "--map-root-user", *mount[1:], "sh", "-c", script.replace("exec ", f"exec {back} ", 1)]

    def test_the_dialog_says_why_and_nothing_is_left_half_written(self):
        full, read_only = self.scratch / "full", self.scratch / "read-only"
        full.mkdir()
        read_only.mkdir()
        # seq's last 16484 bytes of lines need five pages; the full file system has four.
        mounts = (f"mount -t tmpfs -o size=16k tmpfs {full} && "
                  f"mount -t tmpfs -o ro,size=16k tmpfs {read_only} && "
                  f"exec {x11.program_path()} 'seq 1 20000; exec sleep 1000'")
        probe = subprocess.run(self.namespaced(f"mount -t tmpfs -o size=16k tmpfs {full} && exec true"),
                               capture_output=True, timeout=x11.TIMEOUT)
        if probe.returncode != 0:
            self.skipTest("no mount namespace can be made here: " + probe.stderr.decode().strip())
        log = open(self.scratch / "mervolat.log", "wb")
        self.addCleanup(log.close)
        self.program = subprocess.Popen(self.namespaced(mounts),
                                        env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(x11.end_process, self.program)
        window = self.window_of(self.program)
        self.focus(window)
        self.tree_when(lambda tree: any("\n20000\n" in text for text in self.texts(tree)), "the output on the bus")

        open_save_dialog(self, window)
        cases = [
            (self.scratch, "That is a folder: give a file name in it."),
            (full / "out.txt", "Not saved: the disk is full."),
            (read_only / "out.txt", "Not saved: there is no permission to write there."),
            (Path("/dev/full"), "That is a device, not a file: give another name."),
        ]
        for path, message in cases:
            with self.subTest(path=str(path)):
                self.key("ctrl+a", "BackSpace")
                self.type(str(path))
                self.key("Return")
                self.says(message)
        self.assertNotEqual(os.stat(f"/proc/{self.program.pid}/root{full}").st_dev, os.stat(full).st_dev,
                            "the window sees the full file system there, this side does not")
        for folder in (full, read_only):
            self.assertEqual(self.seen_by_program(folder), [], f"nothing left behind in {folder}")
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode), "/dev/full is still a device")
        # A name that can be written: the dialog goes and the file holds the pane.
        self.key("ctrl+a", "BackSpace")
        self.type(str(self.scratch / "saved.txt"))
        self.key("Return")
        saved = x11.wait_for(lambda: (self.scratch / "saved.txt").exists() and (self.scratch / "saved.txt").read_text(),
                             "the file to be written", interval=0.1)
        self.assertTrue(saved.endswith("\n19999\n20000\n"))
        self.assertEqual(sorted(p.name for p in self.scratch.iterdir() if p.name.startswith(".")), [],
                         "no temporary file beside it")
