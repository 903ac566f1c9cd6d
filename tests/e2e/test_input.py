"""Lines typed into the input line reach the command's standard input."""

import unittest

import x11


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


if __name__ == "__main__":
    unittest.main()
