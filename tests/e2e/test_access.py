"""The window as a screen reader sees it on the accessibility bus: the tree,
the texts and caret, the events when output comes and old lines go, and the
extents beside the window's own geometry.  Each case has a session bus and
an accessibility bus of its own, and reads them with Debian's own python3."""

import json
import os
import shutil
import signal
import subprocess
import unittest
from pathlib import Path

import x11

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
DEBIAN_PYTHON = "/usr/bin/python3"
PROBE = str(Path(__file__).resolve().parent / "atspi_probe.py")


def have_pyatspi():
    if not os.access(DEBIAN_PYTHON, os.X_OK):
        return False
    return subprocess.run([DEBIAN_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode == 0


@unittest.skipUnless(shutil.which("dbus-daemon") and os.access(LAUNCHER, os.X_OK) and have_pyatspi(),
                     "needs dbus, at-spi2-core and python3-pyatspi")
@x11.needs("Xvfb", "xdotool")
class AccessibilityBus(x11.X11TestCase):
    """A session bus and an accessibility bus of the test's own."""

    def setUp(self):
        super().setUp()
        reader, writer = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={writer}"],
                               pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(writer)
        self.addCleanup(x11.end_process, bus)
        with os.fdopen(reader, "rb") as addresses:
            address = addresses.readline().decode().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("NO_AT_BRIDGE", None)
        self.launcher = None
        if self.launch_first:
            self.start_launcher()

    launch_first = True  # the accessibility bus is there before the program

    def start_launcher(self, enabled=True, on_display=True):
        # The desktop's settings are the defaults, whatever this user's are.
        env = dict(self.env, GSETTINGS_BACKEND="memory")
        if not on_display:
            # A launcher that names its bus on no X display (as under
            # Wayland): only its status on the session bus says anything.
            del env["DISPLAY"]
            runtime = self.scratch / "runtime"
            runtime.mkdir(mode=0o700, exist_ok=True)
            env["XDG_RUNTIME_DIR"] = str(runtime)
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately", f"--a11y={int(enabled)}"], env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(x11.end_process, self.launcher)
        # The program asks the launcher whether accessibility is on as it
        # starts: the launcher must be on the bus by then.
        x11.wait_for(self.launcher_on_bus, "the accessibility bus's launcher on the session bus")

    def kill_accessibility_bus(self):
        """Kills the launcher's bus daemon; the launcher ends with it."""
        daemons = [pid for pid, argv in x11.descendants(self.launcher.pid)
                   if argv and argv[0].endswith("dbus-daemon")]
        self.assertTrue(daemons, "the launcher started no bus")
        for pid in daemons:
            os.kill(pid, signal.SIGKILL)
        x11.wait_for(lambda: all(x11.process_gone(pid) for pid in daemons), "the accessibility bus to end")
        self.launcher.wait(timeout=x11.TIMEOUT)
        x11.wait_for(lambda: not self.launcher_on_bus(), "the launcher off the session bus")

    @staticmethod
    def bridge_loaded(program):
        return "libpmaccess.so" in Path(f"/proc/{program.pid}/maps").read_text()

    def launcher_on_bus(self):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                 "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                                env=self.env, capture_output=True, timeout=x11.TIMEOUT)
        return b"boolean true" in result.stdout

    def probe_tree(self):
        result = subprocess.run([DEBIAN_PYTHON, PROBE, "tree", "mervolat"], env=self.env,
                                capture_output=True, timeout=x11.TIMEOUT)
        return json.loads(result.stdout or b"null")

    def tree_when(self, condition, what):
        seen = []

        def look():
            tree = self.probe_tree()
            seen[:] = [tree]
            return tree if tree and condition(tree) else None
        return x11.wait_for(look, what, seen=lambda: json.dumps(seen[0] if seen else None, indent=1))

    def listen(self):
        log = open(self.scratch / "events.log", "wb")
        listener = subprocess.Popen([DEBIAN_PYTHON, PROBE, "listen", "mervolat"], env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        self.addCleanup(x11.end_process, listener)
        self.addCleanup(log.close)
        x11.wait_for(lambda: (self.scratch / "events.log").read_text().startswith("listening"),
                     "the listener to listen")
        return listener

    def events(self):
        lines = (self.scratch / "events.log").read_text().splitlines()[1:]
        return [json.loads(line) for line in lines if line.startswith("{")]

    def press(self, button):
        """A push button's action through the bus; what doAction answered."""
        result = subprocess.run([DEBIAN_PYTHON, PROBE, "press", "mervolat", button], env=self.env,
                                capture_output=True, timeout=x11.TIMEOUT)
        return json.loads(result.stdout or b"null")

    @staticmethod
    def dialog_of(tree):
        return next((c for c in tree["children"] if c["role"] == "dialog"), None) if tree else None

    @staticmethod
    def frame_of(tree):
        return tree["children"][0] if tree and tree["children"] else None

    @staticmethod
    def child(frame, name):
        return next((c for c in frame["children"] if c["name"] == name), None)

    @staticmethod
    def menus(tree):
        """The open menu's levels, the menu first."""
        frame = AccessibilityBus.frame_of(tree)
        return [c for c in frame["children"] if c["role"] == "popup menu"] if frame else []

    @staticmethod
    def item(menu, name):
        return next((i for i in menu["children"] if i["name"] == name), None)

    @staticmethod
    def focused_items(tree):
        return [i for m in AccessibilityBus.menus(tree) for i in m["children"] if "focused" in i["states"]]


class AccessibilityTest(AccessibilityBus):

    def test_tree_texts_caret_and_extents(self):
        program = self.start("printf 'hello\\n\\377bad\\n'; sleep 300")
        window = self.window_of(program)

        # The text, the line's copy of it and the focus come to the bus
        # each in its own time: all are awaited before any is looked at.
        def ready(tree):
            frame = self.frame_of(tree)
            output, line = (self.child(frame, "Output"), self.child(frame, "Input")) if frame else (None, None)
            return (output and line and "bad\n" in output.get("text", "") and "bad\n" in line.get("text", "")
                    and "active" in frame["states"] and "focused" in line["states"])
        tree = self.tree_when(ready, "the pane's text and the focus on the bus")
        self.assertEqual(tree["role"], "application")
        frame = self.frame_of(tree)
        self.assertEqual(frame["role"], "frame")
        self.assertEqual(frame["name"], self.title(window))
        self.assertIn("active", frame["states"])
        output, line = self.child(frame, "Output"), self.child(frame, "Input")
        self.assertEqual(output["role"], "terminal")
        self.assertTrue({"read only", "multi line", "focusable", "showing"} <= set(output["states"]))
        self.assertNotIn("focused", output["states"])
        # The invalid byte arrives as U+FFFD, one character.
        self.assertEqual(output["text"], "hello\n\ufffdbad\n")
        self.assertEqual(output["count"], len("hello\n\ufffdbad\n"))
        self.assertEqual(output["line0"], ["hello\n", 0, 6])
        self.assertEqual(output["string0"], ["hello\n", 0, 6])
        self.assertEqual(line["role"], "terminal")
        self.assertTrue({"editable", "single line", "focusable", "focused"} <= set(line["states"]))
        # The line speaks the output: the pane's last lines, then what is typed.
        self.assertEqual(line["text"], output["text"])
        self.assertEqual(line["caret"], len(output["text"]))

        x, y, width, height = self.geometry(window)
        self.assertEqual(frame["extents"], [x, y, width, height])
        ox, oy, ow, oh = output["extents"]
        lx, ly, lw, lh = line["extents"]
        self.assertEqual((ox, oy, ow), (x, y, width))
        self.assertLess(oy + oh, ly + 1)
        self.assertEqual(ly + lh, y + height)
        cx, cy, cw, ch = output["char0"]
        self.assertTrue(ox <= cx < ox + ow and oy <= cy < oy + oh and cw > 0 and ch > 0, output["char0"])
        # The character there is the first, in the pane and in the line's
        # copy of it (a screen reader's mouse review asks either).
        self.assertEqual((output["offset_at_char0"], line["offset_at_char0"]), (0, 0))
        self.assertEqual(line["char0"], output["char0"])

        self.focus(window)
        self.type("ls")
        tree = self.tree_when(lambda t: self.child(self.frame_of(t), "Input")["text"].endswith("ls"),
                              "the typed line on the bus")
        line = self.child(self.frame_of(tree), "Input")
        self.assertEqual(line["text"], "hello\n\ufffdbad\nls")
        self.assertEqual(line["caret"], len(line["text"]))

    def test_output_and_trimming_come_as_text_events(self):
        fifo = self.scratch / "more"
        os.mkfifo(fifo)
        program = self.start(f"echo first; cat {fifo}; sleep 300")
        self.window_of(program)
        self.tree_when(lambda t: "first" in (self.child(self.frame_of(t), "Output") or {}).get("text", ""),
                       "the first line on the bus")
        self.listen()
        with open(fifo, "w") as more:
            more.write("second line\n")
            more.flush()

            def inserted(source, text):
                return any(e["type"].startswith("object:text-changed:insert") and e["source"] == source
                           and text in (e["data"] or "") for e in self.events())
            x11.wait_for(lambda: inserted("Output", "second line") and inserted("Input", "second line"),
                         "insert events of the new line", seen=self.events)
            # Enough to make the pane drop its oldest lines.
            more.write("".join(f"{n:07d}\n" for n in range(4000)))
            more.flush()
            x11.wait_for(lambda: any(e["type"].startswith("object:text-changed:delete") and e["source"] == "Output"
                                     and e["detail1"] == 0 and "first" in (e["data"] or "") for e in self.events()),
                         "the trimmed lines' delete event", seen=self.events)

    def test_the_context_menu_is_a_menu_of_items_while_it_is_open(self):
        program = self.start("sleep 300")
        window = self.window_of(program)
        self.tree_when(lambda t: self.child(self.frame_of(t), "Input") is not None, "the window on the bus")
        self.focus(window)
        self.key("shift+F10")
        tree = self.tree_when(lambda t: self.menus(t) and self.menus(t)[0]["children"] and
                              all("showing" in item["states"] for item in self.menus(t)[0]["children"]),
                              "the menu on the bus")
        menu = self.menus(tree)[0]
        items = menu["children"]
        self.assertTrue(all(item["role"] in ("menu item", "check menu item") for item in items), items)
        self.assertIn("Paste", [item["name"] for item in items])
        for item in items:
            self.assertTrue({"showing", "selectable"} <= set(item["states"]), item)
            self.assertEqual(item["actions"], ["click"], item)
        # Settings are check items whether they are on or off.
        sent, notify = self.item(menu, "Show sent lines"), self.item(menu, "Notify when done")
        self.assertEqual((sent["role"], notify["role"]), ("check menu item", "check menu item"))
        self.assertIn("checkable", sent["states"])
        self.assertNotIn("checked", sent["states"])
        self.assertIn("checked", notify["states"])
        self.assertEqual(self.item(menu, "Copy")["role"], "menu item")

        self.key("Down")
        tree = self.tree_when(lambda t: len(self.focused_items(t)) == 1, "one focused item")
        menu, (focused,) = self.menus(tree)[0], self.focused_items(tree)
        self.assertIn("selected", focused["states"])
        # A magnifier follows the item: it is inside its menu, on the screen.
        mx, my, mw, mh = menu["extents"]
        ix, iy, iw, ih = focused["extents"]
        self.assertTrue(mw > 0 and mh > 0 and iw > 0 and ih > 0, (menu["extents"], focused["extents"]))
        self.assertTrue(mx <= ix and ix + iw <= mx + mw and my <= iy and iy + ih <= my + mh,
                        (menu["extents"], focused["extents"]))

        # Clicked through the bus, a submenu opener opens its submenu on the
        # current choice, focused; the choices are radio items.
        self.assertTrue(self.press("Size"))

        def focused_in_submenu(tree):
            menus = self.menus(tree)
            return len(menus) == 2 and any("focused" in i["states"] for i in menus[1]["children"])
        tree = self.tree_when(focused_in_submenu, "the submenu, an item focused")
        sizes = self.menus(tree)[1]["children"]
        self.assertTrue(all(i["role"] == "radio menu item" and "checkable" in i["states"] for i in sizes), sizes)
        (current,) = [i for i in sizes if "checked" in i["states"]]
        self.assertEqual([i["name"] for i in self.focused_items(tree)], [current["name"]])
        self.key("Escape")
        self.tree_when(lambda t: len(self.menus(t)) == 1 and [i["name"] for i in self.focused_items(t)] == ["Size"],
                       "the submenu closed, the focus back on its opener")

        # A setting clicked through the bus is set, the menu closes, and the
        # item says so when the menu opens again.
        self.assertTrue(self.press("Show sent lines"))
        self.tree_when(lambda t: self.frame_of(t) and not self.menus(t), "the menu gone from the bus")
        self.key("shift+F10")
        self.tree_when(lambda t: self.menus(t) and "checked" in (self.item(self.menus(t)[0], "Show sent lines")
                                                                 or {"states": []})["states"],
                       "the setting checked in the menu opened again")
        self.key("Escape")
        tree = self.tree_when(lambda t: self.frame_of(t) and not self.menus(t), "the menu gone from the bus")
        self.assertIn("focused", self.child(self.frame_of(tree), "Input")["states"])
        # Set through the bus as from the keyboard: the line sent shows in the pane.
        self.type("seen")
        self.key("Return")
        self.pane_text_when(window, lambda text: "seen" in text, "the sent line shown in the pane")

    def test_the_find_bar_is_an_entry_with_buttons_and_the_input_line_stays_the_console(self):
        program = self.start("echo hello; sleep 300")
        window = self.window_of(program)
        self.tree_when(lambda t: "hello" in (self.child(self.frame_of(t), "Input") or {}).get("text", ""),
                       "the window and its line of output on the bus")
        self.focus(window)
        self.key("ctrl+shift+f")

        def roles(tree):
            frame = self.frame_of(tree)
            return [c["role"] for c in frame["children"]] if frame else []
        # Every control has a name to be called by: the field and the
        # close button ("×") show no words of their own.
        def bar(tree):
            frame = self.frame_of(tree)
            buttons = [c["name"] for c in frame["children"] if c["role"] == "push button"] if frame else []
            field = self.child(frame, "Find") if frame else None
            return buttons == ["Previous", "Next", "Close"] and field and "focused" in field["states"]
        tree = self.tree_when(bar, "the find bar on the bus, its field with the focus")
        frame = self.frame_of(tree)
        buttons = [c["name"] for c in frame["children"] if c["role"] == "push button"]
        for button in buttons:
            self.assertEqual(self.child(frame, button)["actions"], ["click"])
        field = self.child(frame, "Find")
        self.assertEqual(field["role"], "entry")
        self.assertTrue({"editable", "focused", "single line"} <= set(field["states"]), field["states"])
        self.assertIn("label", roles(tree))
        # What is found is said by the count and by the field itself, which
        # keeps the focus.
        self.type("hel")
        self.tree_when(lambda t: (self.child(self.frame_of(t), "Find") or {}).get("description") == "1 of 1"
                       and self.child(self.frame_of(t), "1 of 1") is not None,
                       "the count in its label and in the field's description")
        self.type("x")
        self.tree_when(lambda t: (self.child(self.frame_of(t), "Find") or {}).get("description") == "No matches",
                       "no matches said")
        # Only the input line speaks the pane's output.
        self.assertEqual([c["name"] for c in frame["children"] if c["role"] == "terminal"], ["Output", "Input"])
        self.assertEqual(self.child(frame, "Input")["text"], "hello\n")
        # Closed, the bar's controls leave the bus; opened again, they are back.
        self.key("Escape")
        # The focus moves in a step of its own: it is awaited, as a screen
        # reader's user waits to hear where it is.
        self.tree_when(lambda t: roles(t) == ["terminal", "terminal"] and
                       "focused" in self.child(self.frame_of(t), "Input")["states"],
                       "only the pane and the line left, the line with the focus")
        self.key("ctrl+shift+f")

        def entry(tree):
            frame = self.frame_of(tree)
            return next((c for c in frame["children"] if c["role"] == "entry"), None) if frame else None
        self.tree_when(lambda t: entry(t) and "focused" in entry(t)["states"],
                       "the find bar back on the bus, its field with the focus")

    def test_the_window_keeps_working_while_the_bus_is_gone_and_joins_it_when_it_comes_back(self):
        program = self.start("cat")
        window = self.window_of(program)
        self.tree_when(lambda t: self.child(self.frame_of(t), "Input") is not None, "the window on the bus")
        self.kill_accessibility_bus()
        self.focus(window)
        self.type("still here")
        self.key("Return")
        self.pane_text_when(window, lambda text: "still here\n" in text, "the line echoed in the pane")
        self.assertIsNone(program.poll())
        # A new bus: the window is on it with what it shows now, and what
        # comes next is told there.
        self.start_launcher()
        self.tree_when(lambda t: "still here\n" in (self.child(self.frame_of(t), "Output") or {}).get("text", ""),
                       "the window on the new bus")
        self.listen()
        self.type("and back")
        self.key("Return")
        x11.wait_for(lambda: any(e["type"].startswith("object:text-changed:insert") and e["source"] == "Output"
                                 and "and back" in (e["data"] or "") for e in self.events()),
                     "the new line told on the new bus", seen=self.events)
        self.assertIsNone(program.poll())


@x11.needs("openbox", "xwininfo")
class WindowManagerTest(AccessibilityBus):
    """Extents under a window manager, whose decorations lie around the
    window: what is on the bus is where the screen shows it."""

    def test_extents_are_where_the_window_and_its_menu_are_on_the_screen(self):
        self.start_window_manager()
        program = self.start("echo hello; sleep 300")
        window = self.window_of(program)
        self.focus(window)

        def ready(tree):
            frame = self.frame_of(tree)
            line = self.child(frame, "Input") if frame else None
            return line and "focused" in line["states"] and "hello" in line["text"]
        frame = self.frame_of(self.tree_when(ready, "the window on the bus, its line focused"))
        left, right, top, bottom = self.frame_extents(window)
        self.assertTrue(left or top, "openbox decorates the window")
        x, y, width, height = self.geometry(window)
        self.assertEqual(frame["extents"], [x, y, width, height])
        output, line = self.child(frame, "Output"), self.child(frame, "Input")
        self.assertEqual(output["extents"][:3], [x, y, width])
        lx, ly, lw, lh = line["extents"]
        self.assertEqual((lx, lw, ly + lh), (x, width, y + height))
        cx, cy, cw, ch = output["char0"]
        self.assertTrue(x <= cx < x + width and y <= cy < y + height and cw > 0 and ch > 0, output["char0"])

        # The menu is a window of its own beside the frame: its items are
        # inside it, a magnifier finds the focused one there.
        self.key("shift+F10", "Down")
        tree = self.tree_when(lambda t: self.focused_items(t), "the menu, an item focused")
        (menu_window,) = [w for w in self.run_tool("xdotool", "search", "--onlyvisible", "--pid",
                                                   str(program.pid)).stdout.decode().split() if w != window]
        self.assertEqual(self.menus(tree)[0]["extents"], list(self.geometry(menu_window)))
        mx, my, mw, mh = self.geometry(menu_window)
        ix, iy, iw, ih = self.focused_items(tree)[0]["extents"]
        self.assertTrue(mx <= ix and ix + iw <= mx + mw and my <= iy and iy + ih <= my + mh and iw > 0 and ih > 0,
                        (self.geometry(menu_window), (ix, iy, iw, ih)))


class HungScreenReaderTest(AccessibilityBus):

    def test_a_screen_reader_that_stops_reading_stops_nothing(self):
        program = self.start("sh", "-c", "'while read l; do [ \"$l\" = flood ] && seq 1 100000; echo \"got $l\"; done'")
        window = self.window_of(program)
        self.tree_when(lambda t: self.child(self.frame_of(t), "Input") is not None, "the window on the bus")
        listener = self.listen()
        # It takes every text event and reads none of them from now on.
        os.kill(listener.pid, signal.SIGSTOP)

        def go_on():
            try:
                os.kill(listener.pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        self.addCleanup(go_on)  # before the listener is ended
        self.focus(window)
        self.type("flood")
        self.key("Return")
        # Typed while the flood runs or just after it: echoed all the same.
        self.type("one")
        self.key("Return")
        self.pane_text_when(window, lambda text: text.endswith("100000\ngot flood\ngot one\n"),
                            "the flood and the line after it in the pane")
        self.assertIsNone(program.poll())
        # The bridge answers another reader meanwhile.
        self.tree_when(lambda t: (self.child(self.frame_of(t), "Output") or {}).get("text", "").endswith("got one\n"),
                       "the pane read by another reader")


class DialogTest(AccessibilityBus):
    """Dialogs as a screen reader's user meets them: a dialog of named
    fields and buttons that the bus can press."""

    def dialog_when(self, condition, what):
        return self.tree_when(lambda t: self.dialog_of(t) is not None and condition(self.dialog_of(t)), what)

    @staticmethod
    def roles_in(dialog):
        return [c["role"] for c in dialog["children"]]

    def test_the_save_dialog_is_a_dialog_whose_save_button_saves(self):
        program = self.start("echo hello; sleep 300")
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: text == "hello\n", "the line in the pane")
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height // 3)
        self.key("ctrl+s")
        tree = self.dialog_when(lambda d: "push button" in self.roles_in(d) and "entry" in self.roles_in(d),
                                "the save dialog on the bus")
        dialog = self.dialog_of(tree)
        self.assertEqual(dialog["name"], "Save output")
        self.assertTrue({"modal", "showing"} <= set(dialog["states"]), dialog["states"])
        # The console stays a frame beside it.
        self.assertEqual([c["role"] for c in tree["children"]].count("frame"), 1)
        field = next(c for c in dialog["children"] if c["role"] == "entry")
        self.assertEqual(field["name"], "Save the text of the output pane in the file:")
        self.assertTrue({"editable", "single line", "focused"} <= set(field["states"]), field["states"])
        self.assertTrue(field["text"].endswith(".txt"), field["text"])
        buttons = {c["name"]: c for c in dialog["children"] if c["role"] == "push button"}
        self.assertEqual(set(buttons), {"Save", "Cancel"})
        for button in buttons.values():
            self.assertEqual(button["actions"], ["click"])
            self.assertTrue({"focusable", "enabled"} <= set(button["states"]), button["states"])

        target = self.scratch / "saved.txt"
        self.key("ctrl+a", "BackSpace")
        self.type(str(target))
        self.dialog_when(lambda d: any(c["role"] == "entry" and c["text"] == str(target) for c in d["children"]),
                         "the typed name in the field")
        self.assertTrue(self.press("Save"))
        x11.wait_for(lambda: target.exists() and target.read_text() == "hello\n", "the pane saved by the press")
        self.tree_when(lambda t: self.dialog_of(t) is None and self.frame_of(t) is not None, "the dialog gone")
        self.assertIsNone(program.poll())

    def test_the_password_dialog_is_a_modal_dialog_that_tells_nothing_of_what_is_typed(self):
        program = self.start("--askpass", "Password for the test:")
        self.window_of(program)
        tree = self.dialog_when(lambda d: "modal" in d["states"] and "push button" in self.roles_in(d),
                                "the password dialog on the bus")
        dialog = self.dialog_of(tree)
        field = next(c for c in dialog["children"] if c["role"] == "entry")
        self.assertEqual(field["name"], "Password for the test:")
        self.assertIn("focused", field["states"])
        self.type("secret")
        self.dialog_when(lambda d: any(c["role"] == "entry" and c["caret"] == 0 for c in d["children"]),
                         "the field read")
        self.assertNotIn("secret", json.dumps(self.probe_tree()))
        self.assertEqual(sorted(c["name"] for c in dialog["children"] if c["role"] == "push button"),
                         ["Cancel", "OK"])
        self.assertTrue(self.press("Cancel"))
        self.assertEqual(program.wait(timeout=x11.TIMEOUT), 1)

    def test_a_long_prompt_keeps_its_start_and_the_question_at_its_end(self):
        cases = [  # (prompt, the label's start, its end)
            ("Password for the test:", "Password for the test:", "Password for the test:"),
            ("Host key of é€ " + "x" * 10000 + " ü€ Password for user@host:", "Host key of é€ xx",
             "x ü€ Password for user@host:"),
        ]
        for prompt, start, end in cases:
            with self.subTest(prompt=prompt[:20]):
                program = self.start("--askpass", prompt)
                self.window_of(program)
                tree = self.dialog_when(lambda d: any(c["role"] == "entry" for c in d["children"]),
                                        "the password dialog on the bus")
                name = next(c for c in self.dialog_of(tree)["children"] if c["role"] == "entry")["name"]
                self.assertTrue(name.startswith(start) and name.endswith(end), name)
                self.assertLessEqual(len(name), 1000, "the middle of a long prompt is left out")
                self.assertEqual("\u2026" in name, len(prompt) > 1000)
                self.key("Escape")
                self.assertEqual(program.wait(timeout=x11.TIMEOUT), 1)


class LateAccessibilityTest(AccessibilityBus):
    """Accessibility switched on after the window is up."""

    launch_first = False

    def check_found_later(self, switch_on):
        program = self.start("echo before; cat")
        window = self.window_of(program)
        self.pane_text_when(window, lambda text: "before\n" in text, "the first line in the pane")
        self.assertFalse(self.bridge_loaded(program), "the bridge loaded before anyone asked for it")
        switch_on()

        def ready(tree):
            frame = self.frame_of(tree)
            return frame and self.child(frame, "Input") and "before\n" in self.child(frame, "Output").get("text", "")
        tree = self.tree_when(ready, "the window on the bus")
        frame = self.frame_of(tree)
        self.assertEqual(frame["name"], self.title(window))
        self.assertEqual(self.child(frame, "Output")["text"], "before\n")
        line = self.child(frame, "Input")
        self.assertEqual(line["role"], "terminal")
        self.assertEqual(line["text"], "before\n")
        self.listen()
        self.focus(window)
        self.type("after")
        self.key("Return")
        # The typed line told on the line, the command's echo of it on the
        # pane; the line speaks the pane's lines, with the echo.
        x11.wait_for(lambda: any(e["type"].startswith("object:text-changed:insert") and e["source"] == "Output"
                                 and "after\n" in (e["data"] or "") for e in self.events()),
                     "the echoed line told", seen=self.events)
        typed = "".join(e["data"] or "" for e in self.events()
                        if e["type"].startswith("object:text-changed:insert") and e["source"] == "Input")
        self.assertTrue(typed.startswith("after"), self.events())
        self.tree_when(lambda t: self.child(self.frame_of(t), "Input")["text"] == "before\nafter\n",
                       "the echo in the line's text")

    def test_the_launcher_started_after_the_window(self):
        self.check_found_later(self.start_launcher)

    def test_a_dialog_open_when_the_launcher_starts_is_there_with_its_focus(self):
        program = self.start("--askpass", "Password for the test:")
        self.window_of(program)
        self.start_launcher()

        def focused_field(tree):
            dialog = self.dialog_of(tree)
            return dialog and any(c["role"] == "entry" and "focused" in c["states"] for c in dialog["children"])
        dialog = self.dialog_of(self.tree_when(focused_field, "the dialog on the bus, its field focused"))
        self.assertTrue({"modal", "active"} <= set(dialog["states"]), dialog["states"])
        self.assertEqual([(c["role"], c["name"]) for c in dialog["children"]],
                         [("label", "Password for the test:"), ("entry", "Password for the test:"),
                          ("push button", "OK"), ("push button", "Cancel")])

    def test_a_menu_open_when_the_launcher_starts_is_there_with_its_focus(self):
        program = self.start("sleep 300")
        window = self.window_of(program)
        self.focus(window)
        # The input line's menu (Notify when done is its own): a click puts
        # the focus there, where right after the start it may not be yet
        # (the pane's menu opened once, in a run of all the suites).
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height - 4)
        # The menu and its "Size" submenu ("i" its letter) open, on the
        # size after the current one.
        self.key("shift+F10")
        self.key("i")
        x11.wait_for(lambda: len(self.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                                                check=False).stdout.split()) == 3, "the menu's and submenu's windows")
        self.key("Down")
        self.start_launcher()
        tree = self.tree_when(lambda t: len(self.menus(t)) == 2 and self.focused_items(t), "the open menu on the bus")
        menu, submenu = self.menus(tree)
        sizes = submenu["children"]
        self.assertTrue(all(i["role"] == "radio menu item" for i in sizes), submenu)
        (current,) = [n for n, i in enumerate(sizes) if "checked" in i["states"]]
        self.assertEqual([i["name"] for i in self.focused_items(tree)], [sizes[current + 1]["name"]])
        self.assertIn("selected", self.item(menu, "Size")["states"])
        self.assertIn("checked", self.item(menu, "Notify when done")["states"])
        self.assertNotIn("focused", self.child(self.frame_of(tree), "Input")["states"])
        # And it goes on from there.
        self.listen()
        self.key("Down")
        x11.wait_for(lambda: any(e["type"] == "object:state-changed:focused" and e["detail1"] == 1
                                 and e["source"] == sizes[current + 2]["name"] for e in self.events()),
                     "the next item focused", seen=self.events)
        self.key("Escape", "Escape")
        self.tree_when(lambda t: not self.menus(t) and "focused" in self.child(self.frame_of(t), "Input")["states"],
                       "the menu gone and the focus back on the input line")

    def test_a_screen_reader_switched_on_after_the_window(self):
        self.start_launcher(enabled=False, on_display=False)

        def screen_reader_on():
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:ScreenReaderEnabled", "variant:boolean:true"],
                           env=self.env, check=True, capture_output=True, timeout=x11.TIMEOUT)
        self.check_found_later(screen_reader_on)


if __name__ == "__main__":
    unittest.main()
