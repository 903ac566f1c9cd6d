"""mervolat as a native Wayland client: in headless sway, as a user sees it."""

import json
import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import unittest

import wayland
from wayland import wait_for
from x11 import line_written, store_position

# The one-pixel row between the output pane and the input line.
SEPARATOR = 0xD6D6D6
# The title bar the window draws itself where the compositor draws none, while it is not active.
INACTIVE_TITLE_BAR = 0x6D7B8D


def echoing(path):
    """A command that writes each line it reads to path and echoes it."""
    return f'echo ready; while read -r l; do echo "$l" >> {path}; echo "got:$l"; done'


def stored_position(profile):
    """The window's stored place as (x, y, cx, cy), None while there is none."""
    if not os.path.exists(profile):
        return None
    with sqlite3.connect(profile) as db:
        row = db.execute("SELECT value FROM profile WHERE app = 'MERVOLAT' AND key = 'POSITION'").fetchone()
    if not row or len(row[0]) != 36:
        return None
    _, cy, cx, y, x = struct.unpack("<Iiiii", row[0][:20])
    return x, y, cx, cy


def separator_rows(shot, left, right, top, bottom):
    """The rows between top and bottom whose pixels from left to right are all the separator's grey."""
    return [y for y in range(top, bottom) if shot.row_is(y, left, right, SEPARATOR)]


@wayland.needs("sway", "swaymsg", "wtype", "wl-copy", "wl-paste", "grim", "setpriv")
class SwayTest(wayland.WaylandTestCase):

    def test_the_window_maps_with_its_title_and_a_typed_line_reaches_the_command(self):
        lines = self.scratch / "lines"
        program = self.start(echoing(lines))
        view = self.view_of(program)
        self.assertEqual(view["app_id"], "mervolat")
        self.assertEqual(view["shell"], "xdg_shell")
        self.assertEqual(view["name"], echoing(lines))
        self.focused_view(program)
        self.type("hello wayland ö")
        self.key("Return")
        self.assertEqual(wait_for(lambda: line_written(lines), "the line to reach the command"), "hello wayland ö\n")

    def test_a_held_key_repeats(self):
        lines = self.scratch / "lines"
        program = self.start(echoing(lines))
        self.view_of(program)
        self.focused_view(program)
        # Held two seconds, past the seat's delay (600 ms) at 25 a second.
        self.wtype("-P", "x", "-s", "2000", "-p", "x")
        self.key("Return")
        typed = wait_for(lambda: line_written(lines), "the line to reach the command")
        self.assertRegex(typed, r"^xxx+\n$")
        self.assertLessEqual(len(typed), 80, "repeats went on after the key came up")

    def test_a_command_ending_behind_another_window_asks_for_attention_until_focused(self):
        ends = self.scratch / "ends"
        program = self.start(f"echo first; while [ ! -e {ends} ]; do sleep 0.05; done; echo done")
        self.focused_view(program)
        other = self.start("echo other; exec cat")
        self.focused_view(other)

        def urgency(of):
            return next(view.get("urgent") for view in self.views() if view.get("pid") == of.pid)
        self.assertFalse(urgency(program))
        ends.touch()
        wait_for(lambda: urgency(program), "the window whose command ended to ask for attention",
                 seen=lambda: f"the windows {[(v.get('pid'), v.get('urgent')) for v in self.views()]}")
        self.assertFalse(urgency(other))
        self.run_tool("swaymsg", f"[pid={program.pid}] focus")
        wait_for(lambda: urgency(program) is False, "the attention asked for to end with the focus")

    def test_an_idle_window_keeps_one_buffer_and_its_picture(self):
        program = self.start("echo ready; exec cat > /dev/null")
        view = self.view_of(program)
        self.focused_view(program)
        left, _, width, _ = self.content(view)

        def buffers():
            with open(f"/proc/{program.pid}/maps") as maps:
                return sum("memfd:pm-window" in line for line in maps)
        shot_path = self.scratch / "idle.png"

        def separator(shot):
            rows = separator_rows(shot, left + 10, left + width - 30, 0, shot.height)
            return rows[0] if rows else None

        def idle_with_its_output():
            # Idle while its caret blinks on: the framebuffer and every buffer
            # but the one last shown are given back, once "ready" is drawn in
            # the first row of the pane.
            if buffers() != 1:
                return None
            shot = self.screenshot(shot_path)
            line = separator(shot)
            drawn = line and any(shot.pixel(x, y) != 0xFFFFFF for y in range(28, 46)
                                 for x in range(left + 2, left + 60))
            return shot if drawn and buffers() == 1 else None
        idle = wait_for(idle_with_its_output, "the idle window to keep one buffer and its picture",
                        seen=lambda: f"{buffers()} buffers mapped, the screen in {shot_path}")
        line = separator(idle)

        # Typed while idle: the few pixels go over the picture kept, the rest
        # stays (the caret blinks left of where the text is looked for).
        self.type("typed")
        typed_path = self.scratch / "typed.png"

        def ink_in_the_input_line():
            shot = self.screenshot(typed_path)
            changed = any(shot.pixel(x, y) != idle.pixel(x, y)
                          for y in range(line + 2, min(line + 20, shot.height)) for x in range(left + 8, left + 120))
            return shot if changed and separator(shot) == line else None
        typed = wait_for(ink_in_the_input_line, "the typed text over the idle picture",
                         seen=lambda: f"the screen in {typed_path}")
        self.assertTrue(all(typed.pixel(x, y) == idle.pixel(x, y)
                            for y in range(30, line - 2, 7) for x in range(left + 2, left + width - 30, 11)),
                        "the output pane as it was")

    def test_copy_and_paste_both_ways(self):
        lines = self.scratch / "lines"
        program = self.start(echoing(lines))
        self.view_of(program)
        self.focused_view(program)
        # In: another program's clipboard pasted into the input line.
        self.set_clipboard("from the other side")
        self.key("ctrl+v", "Return")
        self.assertEqual(wait_for(lambda: line_written(lines), "the pasted line"), "from the other side\n")
        # Out: the input line's text copied, read by another program.
        self.type("ours to copy")
        self.key("ctrl+a", "ctrl+c")
        wait_for(lambda: self.clipboard() == "ours to copy", "our text on the clipboard",
                 seen=lambda: f"the clipboard holds {self.clipboard()!r}")
        # The program still pastes what it offers itself.
        self.key("End", "ctrl+v", "Return")
        wait_for(lambda: lines.read_text().endswith("ours to copyours to copy\n"), "our own text pasted back",
                 seen=lambda: f"the command read {lines.read_text()!r}")

    def test_a_lost_compositor_is_told_and_ends_the_program_with_1(self):
        program = self.start("cat")
        self.view_of(program)
        self.server.send_signal(signal.SIGKILL)
        self.server.wait(timeout=wayland.TIMEOUT)
        try:
            code = program.wait(timeout=wayland.TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("mervolat still runs after its compositor went") from None
        self.assertEqual(code, 1)
        said = program.stderr.read().decode()
        self.assertIn("lost the connection to the compositor " + self.env["WAYLAND_DISPLAY"], said)


@wayland.needs("sway", "swaymsg", "wtype", "grim", "setpriv")
class FloatingTest(wayland.WaylandTestCase):
    floating = True
    borders = False  # a size set is then the window's own

    def test_the_stored_size_is_used_and_only_the_size_is_saved(self):
        profile = self.env["USER_INI"]
        store_position(profile, 123, 45, 640, 400)
        lines = self.scratch / "lines"
        program = self.start(echoing(lines))
        view = self.view_of(program)
        self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), (640, 400))
        self.run_tool("swaymsg", f"[pid={program.pid}]", "resize", "set", "720", "480")
        wait_for(lambda: (lambda r: (r["width"], r["height"]))(self.view_of(program)["window_rect"]) == (720, 480),
                 "the window to take its new size")
        # The compositor told the program before it passed on these keys, so
        # the program knows its new size once the line comes back.
        self.focused_view(program)
        self.type("resized")
        self.key("Return")
        wait_for(lambda: line_written(lines), "the line typed")
        # The close button: the compositor asks the window to close.
        self.run_tool("swaymsg", f"[pid={program.pid}]", "kill")
        self.assertEqual(program.wait(timeout=wayland.TIMEOUT), 0)
        self.assertEqual(stored_position(profile), (123, 45, 720, 480))


class ScreensTestCase(wayland.WaylandTestCase):
    """Helpers that find what changed on the screen, for a floating window without borders."""
    floating = True
    borders = False

    def changed_box(self, before, after):
        """(left, top, right, bottom) of what differs between two screenshots, beyond a blinking caret."""
        box = self.run_tool("convert", str(before), str(after), "-compose", "difference", "-composite",
                            "-threshold", "0", "-format", "%@", "info:").stdout.decode()
        size, _, place = box.partition("+")
        width, height = (int(n) for n in size.split("x"))
        left, top = (int(n) for n in place.split("+"))
        return (left, top, left + width, top + height) if width > 20 and height > 20 else None

    @staticmethod
    def shows_dark_text(png, left, top, width, height):
        """Whether the box holds a pixel dark enough to be text on the light pane."""
        def dark(colour):
            return (colour >> 16) + (colour >> 8 & 0xFF) + (colour & 0xFF) < 100
        return any(dark(png.pixel(x, y)) for y in range(top, top + height) for x in range(left, left + width))

    def settled_screen(self, save_as):
        """Waits until two screenshots in a row differ in no more than the caret; saves the last."""
        earlier = self.scratch / "earlier.png"
        self.screenshot(earlier)

        def settled():
            self.screenshot(save_as)
            if self.changed_box(earlier, save_as) is None:
                return True
            shutil.copy(save_as, earlier)
            return None
        wait_for(settled, "the window to be painted", seen=lambda: f"the screen in {save_as}")

    def change_from(self, before, save_as, what):
        """Waits until the screen differs from the screenshot before; returns the box that changed."""
        return wait_for(lambda: self.changed_box(before, self.screenshot(save_as) and save_as), what,
                        seen=lambda: f"the screen in {save_as}")

    def text_bands(self, png, left, right, top, bottom):
        """(top, bottom) of each line of dark text between left and right: runs of rows holding some."""
        bands, start = [], None
        for y in range(top, bottom):
            inked = self.shows_dark_text(png, left, y, right - left, 1)
            if inked and start is None:
                start = y
            elif not inked and start is not None:
                bands.append((start, y))
                start = None
        # A descender apart from its letters' bodies is of their line.
        lines = []
        for band in bands:
            if lines and band[0] - lines[-1][1] < 3:
                lines[-1] = (lines[-1][0], band[1])
            else:
                lines.append(band)
        return lines


@wayland.needs("sway", "swaymsg", "wtype", "wl-paste", "grim", "setpriv")
class PopupTest(ScreensTestCase):

    def test_the_context_menu_is_a_popup_on_the_output_and_its_submenu_opens_beside_it(self):
        # A window lower than the menu: the menu can only be whole beyond it.
        store_position(self.env["USER_INI"], 0, 0, 480, 200)
        program = self.start("echo ready; cat")
        left, top, window_width, window_height = self.content(self.view_of(program))
        self.focused_view(program)
        bare = self.scratch / "bare.png"
        # Two equal screenshots taken before the window is drawn would be the
        # bare screen: the window's line of output is awaited first.
        wait_for(lambda: self.shows_dark_text(self.screenshot(bare), left, top, 100, 30),
                 "the window to show its line of output", seen=lambda: f"the screen in {bare}")
        self.settled_screen(bare)
        width, height = wayland.Png(bare).width, wayland.Png(bare).height
        # From the keyboard, at the input line's caret: the line is the
        # screen's last, so the compositor moves the menu up to keep it whole.
        self.key("shift+F10")
        shown = self.scratch / "menu.png"
        self.change_from(bare, shown, "the context menu to open")
        # The first picture with a change may hold a menu still being drawn.
        self.settled_screen(shown)
        menu = self.changed_box(bare, shown)
        self.assertTrue(0 <= menu[0] and menu[2] <= width and 0 <= menu[1] and menu[3] <= height, menu)
        self.assertGreater(menu[3] - menu[1], 300, f"the menu {menu} is cut short")
        self.assertTrue(menu[1] < top or menu[3] > top + window_height, f"the menu {menu} within the window")
        # The second usable item (Font or Size, by what the empty line allows)
        # opens its submenu right of the menu, beside it and not over it.
        # The highlight moving within the menu may come first: what is awaited
        # is a change reaching beyond the menu's right edge.
        self.key("Home", "Down", "Right")
        submenu = self.scratch / "submenu.png"

        def submenu_beside():
            box = self.changed_box(shown, self.screenshot(submenu) and submenu)
            return box if box is not None and box[2] >= menu[2] + 40 else None
        both = wait_for(submenu_beside, "the submenu to open right of the menu",
                        seen=lambda: f"the screen in {submenu}, the menu alone {menu}")
        self.assertLessEqual(both[0], menu[2], f"the submenu {both} stands apart from its menu {menu}")
        # Escape closes the submenu, Escape again the menu.
        self.key("Escape", "Escape")
        wait_for(lambda: self.changed_box(bare, self.screenshot(self.scratch / "closed.png") and
                                          self.scratch / "closed.png") is None, "the menu to close")
        # An item chosen from the keyboard: Copy, the first, of the line's text selected.
        self.type("menu text")
        self.key("ctrl+a", "shift+F10", "Home", "Return")
        self.assertEqual(wait_for(self.clipboard, "the menu's Copy to reach the clipboard"), "menu text")
        self.assertIsNone(program.poll())


@wayland.needs("sway", "swaymsg", "wtype", "wl-paste", "grim", "setpriv")
class PointerTest(ScreensTestCase):
    """Menus and selection with a pointer: our virtual pointer is the seat's
    only one, made before the program starts so that it binds it at once."""

    def test_a_right_click_opens_the_menu_at_the_pointer_and_a_click_chooses_or_dismisses_it(self):
        pointer = wayland.VirtualPointer(self, *self.resolution)
        # Screenshots show the pointer: it is parked in the screen's corner,
        # away from the window, for each one compared.
        park = (0, 0)
        store_position(self.env["USER_INI"], 0, 0, 480, 200)
        program = self.start("echo ready; echo pointer words here; cat")
        left, top, width, height = self.content(self.view_of(program))
        self.focused_view(program)
        pointer.move(*park)
        bare = self.scratch / "bare.png"
        wait_for(lambda: len(self.text_bands(self.screenshot(bare), left + 2, left + 200, top, top + 60)) >= 2,
                 "the window to show its two lines", seen=lambda: f"the screen in {bare}")
        self.settled_screen(bare)
        lines = self.text_bands(wayland.Png(bare), left + 2, left + 200, top, top + 60)
        second = (lines[1][0] + lines[1][1]) // 2
        # The second line dragged over, from before its first letter to past its end.
        pointer.drag((left + 1, second), (left + 300, second))
        pointer.move(*park)
        selected = self.scratch / "selected.png"
        self.change_from(bare, selected, "the line to show selected")
        self.settled_screen(selected)
        # A right click opens the pane's menu where the pointer is.
        at = (left + 60, second)
        pointer.click(*at, button=3)
        pointer.move(*park)
        shown = self.scratch / "menu.png"
        self.change_from(selected, shown, "the context menu to open")
        self.settled_screen(shown)
        menu = self.changed_box(selected, shown)
        self.assertTrue(abs(menu[0] - at[0]) <= 8 and abs(menu[1] - at[1]) <= 8,
                        f"the menu {menu} is not at the pointer {at}")
        # Its first item, Copy, clicked.
        items = self.text_bands(wayland.Png(shown), menu[0] + 4, menu[2] - 4, menu[1], menu[3])
        self.assertGreater(len(items), 4, f"the menu {menu} shows {items} rows of items")
        pointer.click(menu[0] + 30, (items[0][0] + items[0][1]) // 2)
        pointer.move(*park)
        self.assertEqual(wait_for(self.clipboard, "Copy to reach the clipboard"), "pointer words here")
        closed = self.scratch / "closed.png"
        wait_for(lambda: self.changed_box(selected, self.screenshot(closed) and closed) is None, "the menu to close",
                 seen=lambda: f"the screen in {closed}")
        # Opened again, a click beyond the window (the compositor's to tell) closes it.
        pointer.click(*at, button=3)
        pointer.move(*park)
        self.change_from(selected, shown, "the context menu to open again")
        pointer.click(self.resolution[0] - 20, self.resolution[1] - 20)
        pointer.move(*park)
        wait_for(lambda: self.changed_box(selected, self.screenshot(closed) and closed) is None, "the menu to close",
                 seen=lambda: f"the screen in {closed}")
        self.assertIsNone(program.poll())


    def test_the_wheel_scrolls_the_pane_and_a_middle_click_pastes_the_selection(self):
        pointer = wayland.VirtualPointer(self, *self.resolution)
        park = (0, 0)
        store_position(self.env["USER_INI"], 0, 0, 480, 200)
        lines = self.scratch / "lines"
        program = self.start(f"seq 1 200; echo ready; {echoing(lines)}")
        left, top, width, height = self.content(self.view_of(program))
        self.focused_view(program)
        pointer.move(*park)
        bottom = self.scratch / "bottom.png"
        wait_for(lambda: self.text_bands(self.screenshot(bottom), left + 2, left + 200, top, top + height - 30),
                 "the window to show its output", seen=lambda: f"the screen in {bottom}")
        self.settled_screen(bottom)
        # Over the pane the wheel scrolls it up, and back down to where it was.
        pointer.move(left + 100, top + 40)
        pointer.wheel(-5)
        pointer.move(*park)
        scrolled = self.scratch / "scrolled.png"
        self.change_from(bottom, scrolled, "the pane to scroll up")
        pointer.move(left + 100, top + 40)
        pointer.wheel(5)
        pointer.move(*park)
        back = self.scratch / "back.png"
        wait_for(lambda: self.changed_box(bottom, self.screenshot(back) and back) is None,
                 "the pane to scroll back down", seen=lambda: f"the screen in {back}")
        # The last line dragged over is the primary selection; a middle click
        # on the input line pastes it there, and Return sends it.
        text = self.text_bands(wayland.Png(bottom), left + 2, left + 200, top, top + height - 30)
        last = (text[-1][0] + text[-1][1]) // 2
        pointer.drag((left + 1, last), (left + 300, last))
        wait_for(lambda: self.clipboard(primary=True) == "ready", "the selection to be the primary one",
                 seen=lambda: f"the primary selection holds {self.clipboard(primary=True)!r}")
        pointer.click(left + 100, top + height - 8, button=2)
        self.key("Return")
        self.assertEqual(wait_for(lambda: line_written(lines), "the pasted line to reach the command"), "ready\n")


@wayland.needs("sway", "swaymsg", "wtype", "grim", "setpriv")
class InputMethodTest(ScreensTestCase):
    """An input method composes into the input line: sway relays our
    input method client's text to the window's text input."""

    @staticmethod
    def dark_runs(png, left, right, y):
        """The lengths of the runs of dark pixels along row y."""
        runs, length = [], 0
        for x in range(left, right):
            colour = png.pixel(x, y)
            if (colour >> 16) + (colour >> 8 & 0xFF) + (colour & 0xFF) < 300:
                length += 1
            elif length:
                runs.append(length)
                length = 0
        return runs + ([length] if length else [])

    def underline(self, png, left, right, top, bottom):
        """The rows between top and bottom that hold an unbroken dark line 30 pixels long or more."""
        return [y for y in range(top, bottom) if max(self.dark_runs(png, left, right, y), default=0) >= 30]

    def test_the_composition_is_shown_underlined_and_the_commit_reaches_the_command(self):
        method = wayland.InputMethod(self)
        lines = self.scratch / "lines"
        program = self.start(echoing(lines))
        left, top, width, height = self.content(self.view_of(program))
        self.focused_view(program)
        method.wait_active()
        # The input line: the window's bottom rows, below the separator.
        bare = self.scratch / "bare.png"
        wait_for(lambda: separator_rows(self.screenshot(bare), left + 10, left + width - 30, top, top + height),
                 "the window to be drawn", seen=lambda: f"the screen in {bare}")
        self.settled_screen(bare)
        rule = separator_rows(wayland.Png(bare), left + 10, left + width - 30, top, top + height)[-1]
        self.assertEqual(self.underline(wayland.Png(bare), left + 2, left + width - 2, rule + 2, top + height), [])
        # Signs of upright strokes alone (no serif, no bar): a long level run can only be the underline.
        method.preedit("!!!!!!!!!!!!")
        composing = self.scratch / "composing.png"
        under = wait_for(lambda: self.underline(self.screenshot(composing), left + 2, left + width - 2, rule + 2,
                                                top + height),
                         "the composition to show underlined", seen=lambda: f"the screen in {composing}")
        self.assertLessEqual(len(under), 3, f"rows {under} of the input line are dark lines")
        # Committed, it is the line's text: no underline, and Return sends it.
        method.commit("composed")
        committed = self.scratch / "committed.png"

        def shown_plain():
            png = self.screenshot(committed)
            return (not self.underline(png, left + 2, left + width - 2, rule + 2, top + height)
                    and self.text_bands(png, left + 2, left + 80, rule + 2, top + height))
        wait_for(shown_plain,
                 "the composition to go and the text to show", seen=lambda: f"the screen in {committed}")
        self.key("Return")
        self.assertEqual(wait_for(lambda: line_written(lines), "the line to reach the command"), "composed\n")


@wayland.needs("sway", "swaymsg", "wtype", "setpriv")
class AskPassTest(wayland.WaylandTestCase):
    """The askpass dialog is another process: it is told its console's
    toplevel by the handle the compositor exported, and imports it as its
    parent.  Sway floats a dialog with a parent over the tiled window; a
    window of its own, without one, would be tiled beside the console."""

    def floating_pids(self):
        tree = json.loads(self.run_tool("swaymsg", "-t", "get_tree", "-r").stdout)
        found, todo = set(), [tree]
        while todo:
            node = todo.pop()
            found.update(each.get("pid") for each in node.get("floating_nodes", []))
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def test_the_askpass_dialog_stands_over_its_console_as_its_dialog(self):
        for inherited in ("SSH_ASKPASS", "WINDOWID", "MERVOLAT_PARENT_WINDOW"):
            self.env.pop(inherited, None)
        answer = self.scratch / "answer"
        program = self.start(f'echo ready; a=$("$SSH_ASKPASS" "Password:"); echo "answer=$a" > {answer}')
        console = self.view_of(program)

        def dialog():
            return next((view for view in self.views() if view.get("pid") not in (None, program.pid)
                         and view.get("app_id", "").startswith("mervolat") and view.get("visible")
                         and view.get("focused")),
                        None)
        shown = wait_for(dialog, "the askpass dialog to show with the focus",
                         seen=lambda: f"the windows {[(v.get('pid'), v.get('name'), v.get('visible'), v.get('focused'), v.get('rect')) for v in self.views()]}, floating {self.floating_pids()}")
        self.assertIn(shown["pid"], self.floating_pids(), "the dialog is tiled: it has no parent")
        self.assertNotIn(program.pid, self.floating_pids())
        x, y, width, height = self.content(shown)
        cx, cy, cwidth, cheight = self.content(self.view_of(program))
        self.assertTrue(cx <= x and x + width <= cx + cwidth and cy <= y and y + height <= cy + cheight,
                        f"the dialog {shown['rect']} is not over its console {console['rect']}")
        self.type("hunter2")
        self.key("Return")
        self.assertEqual(wait_for(lambda: line_written(answer), "the answer to reach the command"),
                         "answer=hunter2\n")


@wayland.needs("sway", "swaymsg", "grim", "setpriv")
class ScaledTest(wayland.WaylandTestCase):
    scale = 1.5
    # 800 x 500 logical: the window, alone and borderless, starts and ends on whole pixels.
    resolution = (1200, 750)
    borders = False

    def test_text_is_drawn_at_the_exact_scale(self):
        program = self.start("echo crisp at one and a half")
        view = self.view_of(program)
        self.assertEqual(self.content(view), (0, 0, 800, 500))
        shot_path = self.scratch / "scaled.png"

        def separated():
            shot = self.screenshot(shot_path)
            rows = separator_rows(shot, 0, 1200, 600, 750)
            return (shot, rows) if rows else None
        shot, rows = wait_for(separated, "the window to be painted",
                              seen=lambda: f"no row of {SEPARATOR:06X} across the window (see {shot_path})")
        self.assertEqual((shot.width, shot.height), (1200, 750))
        # Drawn at 1.5 and not scaled up: the one-pixel line between the pane
        # and the input line is one row of the screen, its neighbours untouched.
        self.assertEqual(len(rows), 1, f"separator rows {rows}")
        self.assertNotIn(shot.pixel(600, rows[0] - 1), (SEPARATOR,))
        self.assertEqual(shot.pixel(600, rows[0] + 1), 0xFFFFFF)


@wayland.needs("weston", "weston-screenshooter", "setpriv")
class WestonTest(wayland.WaylandTestCase):
    """weston offers no decorations, no activation and, headless, no seat."""
    compositor = "weston"

    def test_the_window_is_drawn_with_a_title_bar_of_its_own(self):
        program = self.start("echo drawn")
        shot_path = self.scratch / "weston.png"

        def drawn():
            if program.poll() is not None and program.returncode != 0:
                raise AssertionError(f"mervolat exited with {program.returncode}")
            shot = self.screenshot(shot_path)
            # The separator's grey, a stretch of it, and our title bar's colour above the window.
            separated = any(shot.row_is(y, left, left + 200, SEPARATOR)
                            for y in range(shot.height) for left in range(0, shot.width - 200, 100))
            bar = next(((y, left) for y in range(shot.height) for left in range(0, shot.width - 100, 50)
                        if shot.row_is(y, left, left + 100, INACTIVE_TITLE_BAR)), None)
            return (shot, bar) if separated and bar else None
        shot, (top, left) = wait_for(drawn, "the window and its title bar to be drawn",
                                     seen=lambda: f"the screen in {shot_path}")
        # The bar is 24 pixels high at a scale of 1, wherever its text leaves it bare.
        heights = []
        for x in range(left, left + 100):
            rows = 0
            while top + rows < shot.height and shot.pixel(x, top + rows) == INACTIVE_TITLE_BAR:
                rows += 1
            heights.append(rows)
        self.assertEqual(max(heights), 24)

if __name__ == "__main__":
    unittest.main()
