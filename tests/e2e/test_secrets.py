"""Secrets: a password prompt hides the input line and the line sent from it
is kept nowhere; programs that want a terminal ask through the askpass
dialog instead, answered by typing into it."""

import os
import sqlite3
import subprocess
import unittest

import x11

# A channel below this is ink: text, bullets, the lock.
DARK = 0x60


def dark(colour):
    return all(((colour >> shift) & 255) < DARK for shift in (16, 8, 0))


@x11.needs("Xvfb", "xdotool", "xclip", "import", "xprop", "xwininfo", "openbox")
class SecretsTest(x11.X11TestCase):

    def setUp(self):
        super().setUp()
        self.start_window_manager()

    def ink_at_the_right_of_the_input_line(self, window):
        """How many pixels of ink the right end of the input line (the
        window's bottom rows) holds: the lock sign's, and whatever the
        window manager draws there."""
        x, y, width, height = self.client_rect(window)
        screen = self.screenshot()
        return sum(dark(screen.pixel(px, py))
                   for py in range(y + height - 14, y + height - 1)
                   for px in range(x + width - 26, x + width - 2))

    def client_rect(self, window):
        """(x, y, width, height) of the window on the screen, as the server has it
        (under a window manager xdotool's position can be the frame's)."""
        said = self.run_tool("xwininfo", "-id", window).stdout.decode()
        values = dict(line.strip().split(":", 1) for line in said.splitlines() if ":" in line)
        return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def profile_holds(self, text):
        """Whether any value of any table of the user profile holds text."""
        wanted = text.encode()
        with sqlite3.connect(f"file:{self.env['USER_INI']}?mode=ro", uri=True) as db:
            tables = [row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
            for table in tables:
                for row in db.execute(f'SELECT * FROM "{table}"'):
                    for value in row:
                        raw = value if isinstance(value, bytes) else str(value).encode()
                        if wanted in raw:
                            return True
        return False

    def dialogs(self):
        """The askpass dialogs shown: (window, pid of its process) for each
        window titled "mervolat".  A window id can come again in the next
        process, so the pid tells one dialog from the next."""
        shown = []
        for window in self.run_tool("xdotool", "search", "--onlyvisible", "--name", "^mervolat$",
                                    check=False).stdout.split():
            pid = self.run_tool("xdotool", "getwindowpid", window.decode(), check=False).stdout.strip()
            shown.append((window.decode(), pid.decode()))
        return shown

    def dialog(self, console):
        """Waits for an askpass dialog with the focus and returns (window, pid)."""
        def found():
            focus = self.run_tool("xdotool", "getwindowfocus", check=False).stdout.decode().split()
            for window, pid in self.dialogs():
                if window != console and focus == [window]:
                    return window, pid
            return None
        return x11.wait_for(found, "the askpass dialog to show with the focus")

    def dialog_gone(self, dialog):
        x11.wait_for(lambda: dialog not in self.dialogs(), "the dialog to go")

    def transient_for(self, window):
        said = self.run_tool("xprop", "-id", window, "WM_TRANSIENT_FOR").stdout.decode()
        return int(said.rsplit("#", 1)[1], 16) if "#" in said else None

    def test_a_password_prompt_hides_the_line_and_nothing_keeps_it(self):
        # At the bottom of the screen the window manager's frame puts the
        # input line below it: the window opens higher up, where it was last.
        # (Moved there once shown, it could be moved back by the program
        # still placing itself as the frame asks.)
        x11.store_position(self.env["USER_INI"], 100, 500, 500, 300)
        program = self.start('printf "Password: "; read -r p; echo "got ${#p}"; read -r q; echo "then $q"')
        window = self.window_of(program)
        x11.wait_for(lambda: self.geometry(window)[1] < 400, "the window at its stored place",
                     seen=lambda: f"the window at {self.geometry(window)}")
        self.focus(window)
        # The input line's menu: a click puts the focus there first (right
        # after the start it may not be there yet, and the pane's menu has
        # End of input where this one has Show sent lines).
        x, y, width, height = self.client_rect(window)
        self.click(x + width // 2, y + height - 4)
        # Show sent lines on (one item above the last, Notify when done), so a line sent would show.
        self.key("shift+F10", "End", "Up", "Return")
        # The prompt came at once: the lock shows from the start, and goes when the line is sent.
        self.pane_text_when(window, lambda text: text == "Password: ", "the prompt")
        # The input line is painted in its own time after the pane has the
        # prompt: the lock is awaited (some 85 pixels of ink at this size),
        # not taken from whatever picture comes first.
        def lock_drawn():
            ink = self.ink_at_the_right_of_the_input_line(window)
            return ink if ink > 40 else None
        with_lock = x11.wait_for(lock_drawn, "the lock at the right of the input line",
                                 seen=lambda: f"{self.ink_at_the_right_of_the_input_line(window)} pixels of ink")
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"before", env=self.env,
                       timeout=x11.TIMEOUT, check=True)
        x11.wait_for(lambda: self.clipboard() == "before", "xclip to offer its text")
        self.focus(window)
        self.type("hunter2")
        self.key("ctrl+a", "ctrl+c", "End")
        self.key("Return")
        # The line is sent (the lock goes), after the copy, which gave nothing.
        x11.wait_for(lambda: self.ink_at_the_right_of_the_input_line(window) < with_lock - 20,
                     "the lock to go", seen=lambda: f"{self.ink_at_the_right_of_the_input_line(window)} pixels of ink "
                                                   f"against {with_lock} with the lock")
        self.assertEqual(self.clipboard(), "before")
        self.assertNotEqual(self.selection("primary"), "hunter2")
        shown = self.pane_text_when(window, lambda text: "got" in text, "the command to read the line")
        self.assertEqual(shown, "Password: got 7\n")
        # The next line is an ordinary one: shown as sent, kept, and saved.
        self.focus(window)
        self.type("visible")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "the command to end")
        self.assertEqual(shown, "Password: got 7\nvisible\nthen visible\n[exited with status 0]\n")
        self.assertEqual(self.close_by_signal(program), 0)
        self.assertTrue(self.profile_holds("visible"))
        self.assertFalse(self.profile_holds("hunter2"))

    def test_ssh_add_asks_for_the_passphrase_in_the_dialog(self):
        key = self.scratch / "id_ed25519"
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "pass phrase 1", "-C", "e2e", "-f", str(key)],
                       check=True, timeout=x11.TIMEOUT, stdin=subprocess.DEVNULL)
        self.env.pop("SSH_AUTH_SOCK", None)
        self.env.pop("SSH_ASKPASS", None)
        program = self.start(f"ssh-agent sh -c 'ssh-add {key} </dev/null; echo added=$?; ssh-add -l'")
        window = self.window_of(program)
        dialog, _ = self.dialog(window)
        self.assertEqual(self.transient_for(dialog), int(window))
        self.type("pass phrase 1")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "ssh-add to end")
        self.assertIn("added=0\n256 SHA256:", shown)
        self.assertIn("e2e (ED25519)", shown)

    def test_git_asks_for_the_user_in_the_open_and_the_password_hidden(self):
        self.env.update(HOME=str(self.scratch), XDG_CONFIG_HOME=str(self.scratch), GIT_CONFIG_NOSYSTEM="1")
        self.env.pop("GIT_ASKPASS", None)
        self.env.pop("SSH_ASKPASS", None)
        program = self.start("printf 'protocol=https\\nhost=example.org\\n\\n' | git credential fill; echo rc=$?")
        window = self.window_of(program)
        self.type_into(self.dialog(window), "user")
        self.type_into(self.dialog(window), "s3cret")
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "git to end")
        self.assertEqual(shown, "protocol=https\nhost=example.org\nusername=user\npassword=s3cret\nrc=0\n"
                                "[exited with status 0]\n")

    def type_into(self, dialog, text):
        self.type(text)
        self.key("Return")
        self.dialog_gone(dialog)

    def test_a_yes_no_question_is_answered_with_its_buttons(self):
        question = "Are you sure you want to continue connecting (yes/no/[fingerprint])? "
        program = self.start(f'for i in 1 2 3; do "$SSH_ASKPASS" "{question}"; echo "rc=$?"; done')
        window = self.window_of(program)
        # No is the default; Tab goes to Yes.
        for keys in (("Tab", "Return"), ("Return",), ("Escape",)):
            dialog = self.dialog(window)
            self.key(*keys)
            self.dialog_gone(dialog)
        shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "the three answers")
        self.assertEqual(shown, "yes\nrc=0\nno\nrc=0\nrc=1\n[exited with status 0]\n")


@x11.needs("Xvfb", "xdotool")
class AskPassBadInputTest(x11.X11TestCase):

    def run_askpass(self, *argv, env=None, timeout=x11.TIMEOUT):
        return subprocess.run([x11.program_path(), *argv], env=env or self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)

    def test_no_prompt_and_no_display_say_why_and_end_with_1(self):
        done = self.run_askpass("--askpass")
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr, b"mervolat: the askpass mode needs the prompt as its argument\n")
        link = self.scratch / "mervolat-askpass"
        link.symlink_to(x11.program_path())
        done = subprocess.run([str(link)], env=self.env, capture_output=True, timeout=x11.TIMEOUT)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertIn(b"needs the prompt", done.stderr)
        no_display = {key: value for key, value in self.env.items() if key != "DISPLAY"}
        done = self.run_askpass("--askpass", "Password:", env=no_display)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertTrue(done.stderr.startswith(b"mervolat: cannot open a window: "), done.stderr)

    def test_a_huge_prompt_with_control_characters_and_bad_utf8_is_shown_safely(self):
        prompt = (b"\x1b[31m\x07Pass\x01word\x7f \xc2\x85 \xff\xfe\xc3( " + "é€😀 ".encode() * 40
                  + b"x" * 10000 + b":")
        askpass = subprocess.Popen([x11.program_path(), "--askpass", prompt], env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(x11.end_process, askpass)
        dialog = self.window_of(askpass)
        x, y, width, height = self.geometry(dialog)
        self.assertLessEqual(width, x11.SCREEN_WIDTH)
        self.assertLessEqual(height, x11.SCREEN_HEIGHT // 2)
        self.focus(dialog)
        self.type("answer")
        self.key("Return")
        out, err = askpass.communicate(timeout=x11.TIMEOUT)
        self.assertEqual((askpass.returncode, out, err), (0, b"answer\n", b""))


if __name__ == "__main__":
    unittest.main()
