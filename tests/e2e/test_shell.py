"""The input line as a shell user expects it: the editing keys, file-name
completion with Tab, every keyboard layout, and standard error shown as the
command writes it."""

import ctypes
import ctypes.util
import os
import time
import unittest

import x11

ECHO = "while IFS= read -r line; do echo \"got:[$line]\"; done"


def press_keys_in_group(display, group, keysyms):
    """Locks the keyboard's layout group, then presses and releases the keys
    that carry keysyms in the first layout, by their keycodes (XTEST), as a
    keyboard does; xdotool would pick keys by what they name in the group
    in use, or switch groups for them, and so hide a key looked up wrongly."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    connection = x.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f"cannot open {display}")
    try:
        codes = [x.XKeysymToKeycode(connection, x.XStringToKeysym(name.encode())) for name in keysyms]
        if 0 in codes:
            raise AssertionError(f"no key for one of {keysyms}")
        x.XkbLockGroup(connection, 0x100, group)  # XkbUseCoreKbd
        x.XSync(connection, 0)
        for code in codes:
            for down in (1, 0):
                xtst.XTestFakeKeyEvent(connection, code, down, 0)
                x.XSync(connection, 0)
                time.sleep(0.02)  # a key's press and release, apart as typed
    finally:
        x.XCloseDisplay(connection)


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

    def test_every_key_works_in_a_second_layout_group(self):
        # Return, BackSpace and the arrows have one group; with the second
        # layout in use they are named by the group XKB wraps to.
        window = self.echo_window()
        self.keyboard_layout("us,de")
        press_keys_in_group(self.display, 1, ["y", "z", "semicolon", "BackSpace", "semicolon", "Left", "a",
                                              "Return"])
        press_keys_in_group(self.display, 0, ["y", "Return"])
        shown = self.pane_text_when(window, lambda text: text.count("got:") == 2, "both lines echoed")
        self.assertEqual(shown, "got:[zyaö]\ngot:[y]\n")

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

    def test_tab_completes_in_the_directory_an_interactive_shell_went_to(self):
        files = self.scratch / "files"
        (files / "alpha").mkdir(parents=True)
        for name in ("alpha/one.txt", "alpha/two.txt", "beta file.txt"):
            (files / name).write_text("x\n")
        env = dict(self.env, PS1="$ ", HOME=str(self.scratch))
        program = self.start_with_env(env, "bash", "--norc", "-i")
        window = self.window_of(program)
        self.focus(window)
        self.type(f"cd {files}")
        self.key("Return")
        self.type("echo be")
        self.key("Tab")
        self.line_when(lambda line: line == "echo beta\\ file.txt", "one match completed")
        self.type(" al")
        self.key("Tab")  # one match: the directory and its slash
        self.line_when(lambda line: line.endswith(" alpha/"), "the directory completed")
        self.key("Tab")  # two in it, nothing in common: a beep
        self.key("Tab")  # the second lists them
        self.pane_text_when(window, lambda text: "[one.txt  two.txt]" in text, "the listing in the pane")
        self.focus(window)
        self.key("ctrl+e")
        self.type("o")
        self.key("Tab")
        self.line_when(lambda line: line.endswith(" alpha/one.txt"), "the file completed")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: "beta file.txt " in text, "the completed line echoed")
        self.assertIn("beta file.txt alpha/one.txt\n", shown)

    def line_when(self, condition, what):
        """Copies the input line (it has the focus) until condition holds of its text.
        Ctrl+Insert, not Ctrl+C: should a completion land between the selecting
        and the copying, Ctrl+C with nothing selected would interrupt the shell."""
        def copied():
            self.key("ctrl+a", "ctrl+Insert", "ctrl+e")
            line = self.clipboard()
            return line if line is not None and condition(line) else None
        return x11.wait_for(copied, what, interval=0.1)

    def start_with_env(self, env, *argv):
        saved, self.env = self.env, env
        try:
            return self.start(*argv)
        finally:
            self.env = saved


if __name__ == "__main__":
    unittest.main()
