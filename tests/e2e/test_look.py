"""The window on a current desktop under openbox: the context menu as a
pop-up of its own beyond a small frame, the frame's decorations on the
screen at the default place, the scale followed live from the settings
manager (xsettingsd), and a desktop notification (dunst on a private
session bus) when a long command ends in the background."""

import json
import os
import shutil
import signal
import subprocess
import unittest

import x11


def dark(colour):
    """Ink: every channel below 0x60."""
    return all(((colour >> shift) & 255) < 0x60 for shift in (16, 8, 0))


@x11.needs("Xvfb", "xdotool", "xprop", "xwininfo", "openbox", "import")
class LookTest(x11.X11TestCase):

    def setUp(self):
        super().setUp()
        self.start_window_manager()

    def windows_of(self, program):
        out = self.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).stdout
        return [w.decode() for w in out.split()]

    def override_redirect(self, window):
        return "Override Redirect State: yes" in self.run_tool("xwininfo", "-id", window).stdout.decode()

    def test_the_menu_is_a_pop_up_beyond_a_small_frame_and_its_submenu_stands_beside_it(self):
        program = self.start("cat")
        window = self.window_of(program)
        self.run_tool("xdotool", "windowsize", window, "200", "120")
        x11.wait_for(lambda: self.geometry(window)[2:] == (200, 120), "the window to be small")
        x, y, width, height = self.geometry(window)
        self.click(x + width // 2, y + height - 4)
        self.run_tool("xdotool", "click", "3")
        menu = x11.wait_for(lambda: [w for w in self.windows_of(program) if w != window], "the menu's window")[0]
        self.assertTrue(self.override_redirect(menu))
        mx, my, mwidth, mheight = self.geometry(menu)
        self.assertGreater(mx + mwidth, x + width, "the menu reaches beyond the frame")
        self.assertGreater(mheight, height, "taller than the frame: one column, not split")
        # Resting on an item that opens a submenu (Font, Size, ...) opens it
        # beside the menu.  Such an item bears its mark at the menu's right
        # edge, where no label reaches: the pointer goes to the first.
        def first_opener():
            screen = self.screenshot()
            marked = {row for row in range(my + 2, my + mheight - 2)
                      if any(dark(screen.pixel(column, row)) for column in range(mx + mwidth - 24, mx + mwidth - 3))}
            if not marked:
                return None
            top = bottom = min(marked)
            while bottom + 1 in marked:
                bottom += 1
            return (top + bottom) // 2
        row = x11.wait_for(first_opener, "the menu to be drawn with an item that opens a submenu")
        self.run_tool("xdotool", "mousemove", str(mx + mwidth // 2), str(row))

        def submenu():
            others = [w for w in self.windows_of(program) if w not in (window, menu)]
            return others[0] if others else None
        found = x11.wait_for(submenu, "the submenu to open")
        sx, sy, swidth, sheight = self.geometry(found)
        self.assertTrue(sx >= mx + mwidth - 2 or sx + swidth <= mx + 2, "beside the menu, not over it")
        self.key("Escape")
        self.key("Escape")
        x11.wait_for(lambda: self.windows_of(program) == [window], "the menu to close")

    def test_the_first_window_shows_its_whole_frame_in_the_bottom_left_corner(self):
        window = self.window_of(self.start("cat"))
        def framed():
            left, right, top, bottom = self.frame_extents(window)
            x, y, width, height = self.geometry(window)
            return (left or bottom) and (x - left, y + height + bottom) == (0, x11.SCREEN_HEIGHT)
        x11.wait_for(framed, "the frame's outer corner at the screen's bottom-left",
                     seen=lambda: f"the client at {self.geometry(window)}, decorations {self.frame_extents(window)}")

    @unittest.skipUnless(shutil.which("xsettingsd"), "needs xsettingsd")
    def test_a_new_scale_from_the_settings_manager_is_applied_at_once(self):
        config = self.scratch / "xsettingsd.conf"
        config.write_text("Gdk/WindowScalingFactor 1\n")
        manager = subprocess.Popen(["xsettingsd", "-c", str(config)], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(x11.end_process, manager)
        x11.wait_for(lambda: x11.selection_owner(self.display, "_XSETTINGS_S0"), "the settings manager")
        window = self.window_of(self.start("cat"))

        def bar_width():
            # The vertical bar's track: the run of one colour at the pane's right edge.
            x, y, width, height = self.geometry(window)
            screen = self.screenshot()
            row = y + height // 3
            edge = screen.pixel(x + width - 1, row)
            run = 0
            while run < width // 2 and screen.pixel(x + width - 1 - run, row) == edge:
                run += 1
            return run
        x11.wait_for(lambda: bar_width() == 14, "a bar 14 pixels wide", seen=lambda: f"{bar_width()} pixels")
        config.write_text("Gdk/WindowScalingFactor 2\n")
        manager.send_signal(signal.SIGHUP)
        x11.wait_for(lambda: bar_width() == 28, "a bar 28 pixels wide", seen=lambda: f"{bar_width()} pixels")

    @unittest.skipUnless(shutil.which("dunst") and shutil.which("dbus-daemon"), "needs dunst and dbus-daemon")
    def test_a_long_command_ending_in_the_background_is_told_and_show_raises_it(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        self.addCleanup(x11.end_process, bus)
        self.addCleanup(bus.stdout.close)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        server = subprocess.Popen(["dunst"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(x11.end_process, server)
        x11.wait_for(lambda: self.run_tool("dunstctl", "count", check=False).returncode == 0, "dunst on the bus")
        command = "sleep 11; exit 3"
        long_one = self.start(command)
        first = self.window_of(long_one)
        other = self.window_of(self.start("cat"))
        x11.wait_for(lambda: self.run_tool("xdotool", "getactivewindow").stdout.split() == [other.encode()],
                     "the other window to be active")
        x11.wait_for(lambda: b"Currently displayed: 1" in self.run_tool("dunstctl", "count").stdout,
                     "the notification", timeout=60)
        self.run_tool("dunstctl", "action", "0")
        x11.wait_for(lambda: self.run_tool("xdotool", "getactivewindow").stdout.split() == [first.encode()],
                     "Show to activate the window")
        self.run_tool("dunstctl", "close-all")
        history = json.loads(self.run_tool("dunstctl", "history").stdout)
        told = [(n["summary"]["data"], n["body"]["data"]) for n in history["data"][0]]
        self.assertEqual(told, [(command, "[exited with status 3]")])


if __name__ == "__main__":
    unittest.main()
