"""The command's life as the user steers and sees it: interrupting it, ending
its input, the line that tells how it ended, and the program's own options."""

import os
import signal
import subprocess
import unittest

import x11


class OptionsTest(unittest.TestCase):
    """--help and --version answer on standard output, with no window."""

    def test_help_and_version(self):
        env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        for option, expected in (("--help", "usage: mervolat"), ("--version", "mervolat ")):
            with self.subTest(option):
                result = subprocess.run([x11.program_path(), option], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=x11.TIMEOUT)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.decode().startswith(expected), result.stdout)
                self.assertEqual(result.stderr, b"")
        version = subprocess.run([x11.program_path(), "--version"], capture_output=True,
                                 timeout=x11.TIMEOUT).stdout.decode()
        self.assertRegex(version, r"^mervolat \d+\.\d+\.\d+\n$")


@x11.needs("Xvfb", "xdotool", "xclip")
class KeysToTheCommandTest(x11.X11TestCase):

    def click_input_line(self, window):
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height - 4)

    def start_ready(self, command):
        """Starts command, which says "ready" first, and waits until the window
        shows that: by then the window takes the keys the command's life needs."""
        program = self.start(command)
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: text.startswith("ready\n"), "the command to start")
        self.click_input_line(window)
        return program, window

    def test_ctrl_c_interrupts_and_the_signal_is_shown(self):
        program, window = self.start_ready("echo ready; sleep 100")
        self.key("ctrl+c")
        self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
                         "ready\n[killed by signal 2 (SIGINT)]\n")
        self.assertIsNone(program.poll(), "the window stays open")

    def test_ctrl_c_interrupts_a_repl_that_goes_on_taking_lines(self):
        script = self.scratch / "repl.py"
        script.write_text("import sys\n"
                          "print('ready')\n"
                          "while True:\n"
                          "    try:\n"
                          "        line = sys.stdin.readline()\n"
                          "    except KeyboardInterrupt:\n"
                          "        print('interrupted')\n"
                          "        continue\n"
                          "    if not line:\n"
                          "        break\n"
                          "    print('got', line.strip())\n")
        program, window = self.start_ready(f"python3 -u {script}; echo repl done")
        self.key("ctrl+c")
        self.pane_text_when(window, lambda text: "interrupted\n" in text, "the interrupt to reach the REPL")
        self.click_input_line(window)
        self.type("more")
        self.key("Return")
        self.key("ctrl+d")
        self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
                         "ready\ninterrupted\ngot more\nrepl done\n[exited with status 0]\n")

    def test_ctrl_d_ends_the_input_and_later_lines_are_refused(self):
        program, window = self.start_ready("echo ready; cat; echo cat is done")
        self.type("one")
        self.key("Return")
        self.key("ctrl+d")
        self.assertEqual(
            self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
            "ready\none\ncat is done\n[exited with status 0]\n")
        self.click_input_line(window)
        self.type("two")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: "[not sent" in text, "the refusal")
        self.assertTrue(shown.endswith("[exited with status 0]\n[not sent: the command has ended]\n"), shown)
        # The line stays in the field: copied from there, it is still whole.
        self.click_input_line(window)
        self.key("ctrl+a", "ctrl+c")
        x11.wait_for(lambda: self.clipboard() == "two", "the refused line to be in the field")


    def test_lines_typed_after_the_command_closed_its_input_are_refused(self):
        program, window = self.start_ready("exec 0<&-; echo ready; exec sleep 1000")
        self.type("lost")
        self.key("Return")
        shown = self.pane_text_when(window, lambda text: "[not sent" in text, "the refusal")
        self.assertEqual(shown, "ready\n[not sent: the command has closed its input]\n")
        # The line stays in the field: copied from there, it is still whole.
        self.click_input_line(window)
        self.key("ctrl+a", "ctrl+c")
        x11.wait_for(lambda: self.clipboard() == "lost", "the refused line to be in the field")

    def test_the_context_menus_interrupt_end_the_input_of_and_kill_the_command(self):
        # Shift+F10 or the Menu key opens a control's menu; the command's
        # items end it, the last, Kill, first from the end (Clear history,
        # grey with no history, is passed over in the input line's).
        cases = (
            ("pane", "shift+F10", "Interrupt", "echo ready; sleep 100", ("End", "Up", "Up"),
             "ready\n[killed by signal 2 (SIGINT)]\n"),
            ("pane", "Menu", "Kill", "echo ready; sleep 100", ("End",), "ready\n[killed by signal 9 (SIGKILL)]\n"),
            ("input line", "shift+F10", "End of input", "echo ready; cat; echo cat is done", ("End", "Up", "Up", "Up"),
             "ready\ncat is done\n[exited with status 0]\n"),
        )
        for control, menu_key, item, command, keys, shown in cases:
            with self.subTest(f"{item} from the {control}'s menu, opened by {menu_key}"):
                program, window = self.start_ready(command)
                if control == "pane":
                    x, y, width, height = self.geometry(window)
                    self.click(x + width // 2, y + height // 3)
                self.key(menu_key, *keys, "Return")
                self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
                                 shown)
                self.assertIsNone(program.poll(), "the window stays open")
                self.close_by_signal(program)


    @staticmethod
    def real_end(keys):
        """The end line for how python3 -i really ends on keys, run on pipes of our own."""
        repl = subprocess.Popen(["python3", "-i", "-c", "print('ready')"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        seen = [b""]
        os.set_blocking(repl.stdout.fileno(), False)

        def shows(marker, count=1):
            def more():
                seen[0] += repl.stdout.read() or b""
                return seen[0].count(marker) >= count
            x11.wait_for(more, f"python3 to say {marker!r}")
        interrupts = 0
        shows(b"ready")
        shows(b">>> ")
        for key in keys:
            if key == "SLEEP":
                repl.stdin.write(b"print('sleeping'); import time; time.sleep(60)\n")
                repl.stdin.flush()
                shows(b"sleeping\n")
            elif key == "^C":
                repl.send_signal(signal.SIGINT)
                interrupts += 1
                shows(b"KeyboardInterrupt", interrupts)
                x11.wait_for(lambda: (shows(b"KeyboardInterrupt", interrupts), seen[0].endswith(b">>> "))[1],
                             "python3's prompt again")
            elif key == "^D":
                repl.stdin.close()
            else:
                repl.stdin.write(key.encode() + b"\n")
                repl.stdin.flush()
        status = repl.wait(timeout=x11.TIMEOUT)
        if not repl.stdin.closed:
            repl.stdin.close()
        repl.stdout.close()
        return f"[exited with status {status}]" if status >= 0 else f"[killed by signal {-status} (SIGINT)]"

    def test_the_end_line_of_a_repl_gives_its_real_status_after_interrupts(self):
        # Each case: what is typed (a string is a line, "^C" an interrupt,
        # "^D" the end of input).  The window's end line says what python3,
        # driven the same way on plain pipes, really ends with (a REPL whose
        # statement was interrupted ends by SIGINT itself at the end of input).
        cases = (
            ("Ctrl+C at the prompt, then Ctrl+D", ["^C", "^D"]),
            ("Ctrl+C at the prompt twice, then Ctrl+D", ["^C", "^C", "^D"]),
            ("Ctrl+C during a statement, then Ctrl+D", ["SLEEP", "^C", "^D"]),
            ("Ctrl+C twice during a statement, then Ctrl+D", ["SLEEP", "^C", "^C", "^D"]),
            ("Ctrl+C during a statement, then exit(3)", ["SLEEP", "^C", "exit(3)"]),
            ("Ctrl+C at the prompt, then exit(3)", ["^C", "exit(3)"]),
        )
        for name, keys in cases:
            with self.subTest(name):
                end = self.real_end(keys)
                program, window = self.start_ready("python3 -i -c \"print('ready')\"")
                # An interrupt before the prompt is one the REPL did not take:
                # python3 then ends by SIGINT.  Keys wait for the prompt.
                self.pane_text_when(window, lambda text: text.endswith(">>> "), "the prompt")
                self.click_input_line(window)
                interrupts = 0
                for key in keys:
                    if key == "SLEEP":
                        self.type("print('sleeping'); import time; time.sleep(60)")
                        self.key("Return")
                        self.pane_text_when(window, lambda text: "sleeping\n" in text, "the statement to run")
                        self.click_input_line(window)
                    elif key == "^C":
                        self.key("ctrl+c")
                        interrupts += 1
                        self.pane_text_when(window, lambda text: text.count("KeyboardInterrupt") >= interrupts and
                                            text.endswith(">>> "), "the interrupt to reach the REPL")
                        self.click_input_line(window)
                    elif key == "^D":
                        self.key("ctrl+d")
                    else:
                        self.type(key)
                        self.key("Return")
                shown = self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line")
                self.assertEqual(shown.splitlines()[-1], end, shown)
                self.close_by_signal(program)

    def test_interrupt_and_kill_reach_what_the_command_left_running(self):
        # The shell ends at once; what it started runs on in a session of its
        # own, adopted by the window.  A shell's background job ignores
        # SIGINT, so the one to interrupt takes it back; Kill needs nothing.
        takes_interrupts = self.scratch / "takes_interrupts.py"
        takes_interrupts.write_text(
            "import os, signal, sys, time\n"
            "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
            "open(sys.argv[1], 'w').write(f'{os.getpid()}\\n')\n"
            "while True:\n    print('tick', flush=True)\n    time.sleep(1)\n")
        cases = (
            ("Interrupt", ("End", "Up", "Up"), f"python3 {takes_interrupts} PIDFILE"),
            ("Kill", ("End",), "sh -c 'echo $$ > PIDFILE; while :; do echo tick; sleep 1; done'"),
        )
        for item, keys, left in cases:
            with self.subTest(item):
                pid_file = self.scratch / f"orphan-{item}"
                program, window = self.start_ready(f"echo ready; setsid {left.replace('PIDFILE', str(pid_file))} & exit 0")
                self.pane_text_when(window, lambda text: "[exited with status 0]\n" in text, "the end line")
                x11.wait_for(lambda: pid_file.exists() and pid_file.read_text().endswith("\n"), "the orphan's pid")
                orphan = int(pid_file.read_text())
                self.assertFalse(x11.process_gone(orphan), "the orphan runs on")
                x, y, width, height = self.geometry(window)
                self.click(x + width // 2, y + height // 3)
                self.key("shift+F10", *keys, "Return")
                x11.wait_for(lambda: x11.process_gone(orphan), f"{item} to end what the command left running")
                self.assertIsNone(program.poll(), "the window stays open")
                self.close_by_signal(program)

@x11.needs("Xvfb", "xdotool", "xclip", "xprop", "openbox")
class KeysUnderOpenboxTest(KeysToTheCommandTest):
    """The same under a real window manager, which places and frames the window."""

    def setUp(self):
        super().setUp()
        self.start_window_manager()


@x11.needs("Xvfb", "xdotool", "xclip")
class CommandEndTest(x11.X11TestCase):

    def test_exit_status_is_shown_though_a_background_child_keeps_the_output_open(self):
        program = self.start("sh", "-c", "'sleep 100 & exit 3'")
        window = self.window_of(program)
        self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
                         "[exited with status 3]\n")

    def test_command_text_beginning_with_a_dash_is_the_command(self):
        tools = self.scratch / "bin"
        tools.mkdir()
        script = tools / "-greet"
        script.write_text("#!/bin/sh\necho greeted\n")
        script.chmod(0o755)
        self.env["PATH"] = f"{tools}:{self.env['PATH']}"
        program = self.start("-greet")
        window = self.window_of(program)
        self.assertEqual(self.pane_text_when(window, lambda text: text.endswith("]\n"), "the end line"),
                         "greeted\n[exited with status 0]\n")


if __name__ == "__main__":
    unittest.main()
