"""`cmake --install` into a scratch prefix: the files are where the desktop
and man look for them, each of them is sound, and the installed program
finds its installed command processor."""

import configparser
import gzip
import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from installed import (ICON_FILES, ICON_SIZES, INSTALLED_FILES, INSTALLED_LINKS, SVG_ICON_FILE, build_dir, fit_icon,
                       read_icon_source, read_png, read_svg_squares, run_tool, run_until_command_wrote, setting, source_dir,
                       main_exit_77_when_all_skipped)

MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "CONTEXT MENU", "PASSWORDS", "ENVIRONMENT", "FILES",
                   "EXIT STATUS", "EXAMPLES", "SEE ALSO"]

ENVIRONMENT_VARIABLES = ["PM_HOST", "USER_INI", "XDG_CONFIG_HOME", "HOME", "COMSPEC", "PATH", "SHELL", "TERM",
                         "DISPLAY", "XMODIFIERS"]


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="mervolat-install-"))
        cls.prefix = cls.scratch / "prefix"
        try:
            run_tool([setting("CMAKE_COMMAND"), "--install", str(build_dir()), "--prefix", str(cls.prefix)])
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_the_prefix_holds_the_programs_and_the_desktop_files_and_nothing_else(self):
        found = {str(path.relative_to(self.prefix)) for path in self.prefix.rglob("*") if not path.is_dir()}
        self.assertEqual(found, set(INSTALLED_FILES) | set(INSTALLED_LINKS))
        for name, target in INSTALLED_LINKS.items():
            with self.subTest(link=name):
                self.assertEqual(os.readlink(self.prefix / name), target)
        for name, is_program in INSTALLED_FILES.items():
            with self.subTest(file=name):
                mode = (self.prefix / name).stat().st_mode & 0o777
                self.assertEqual(mode, 0o755 if is_program else 0o644)

    def test_the_manual_page_renders_without_warnings_and_has_every_section(self):
        source = gzip.decompress((self.prefix / "share/man/man1/mervolat.1.gz").read_bytes()).decode()
        self.assertNotIn("@", source, "a placeholder the build did not fill in")
        if shutil.which("groff") is None:
            self.skipTest("not installed: groff (groff-base)")
        # -P-cbou: plain text, neither escape sequences nor overstriking for bold.
        rendered = run_tool(["groff", "-man", "-Tutf8", "-ww", "-P-cbou"], input=source)
        self.assertEqual(rendered.stderr, "")
        text = rendered.stdout
        headings = [line for line in text.splitlines() if re.fullmatch(r"[A-Z][A-Z ]+", line)]
        self.assertEqual(headings, MANUAL_SECTIONS)
        self.assertIn(f"mervolat {setting('MERVOLAT_VERSION')}", text)
        environment = text[text.index("\nENVIRONMENT\n"):text.index("\nFILES\n")]
        for variable in ENVIRONMENT_VARIABLES:
            self.assertRegex(environment, rf"\b{variable}\b")

    def test_man_finds_the_page_by_name_in_the_prefix(self):
        if shutil.which("man") is None:
            self.skipTest("not installed: man (man-db)")
        environment = dict(os.environ, MANPATH=str(self.prefix / "share/man"), MANWIDTH="80", MANPAGER="cat",
                           PAGER="cat", LC_ALL="C.UTF-8")
        shown = run_tool(["man", "1", "mervolat"], env=environment)
        self.assertIn("run a command in a console window of its own", shown.stdout)
        if shutil.which("lexgrog"):
            # What mandb and whatis read from the NAME section.
            summary = run_tool(["lexgrog", str(self.prefix / "share/man/man1/mervolat.1.gz")])
            self.assertIn("mervolat - run a command in a console window of its own", summary.stdout)

    def test_a_user_install_as_the_readme_says_is_found_by_name_and_by_man(self):
        # cmake --install build --prefix ~/.local, then ~/.local/bin on PATH
        # (and MANPATH unset): the program and its page are found by name.
        home = self.scratch / "home"
        home.mkdir()
        local = home / ".local"
        run_tool([setting("CMAKE_COMMAND"), "--install", str(build_dir()), "--prefix", str(local)])
        environment = {key: value for key, value in os.environ.items() if key != "MANPATH"}
        environment.update(HOME=str(home), PATH=f"{local / 'bin'}:/usr/bin:/bin", LC_ALL="C.UTF-8")
        version = run_tool(["mervolat", "--version"], env=environment)
        self.assertTrue(version.stdout.startswith("mervolat "), version.stdout)
        if shutil.which("man") is None:
            self.skipTest("not installed: man (man-db)")
        found = run_tool(["man", "-w", "mervolat"], env=environment)
        self.assertEqual(found.stdout.strip(), str(local / "share/man/man1/mervolat.1.gz"))

    def test_the_menu_entry_starts_the_installed_program_with_its_icon(self):
        path = self.prefix / "share/applications/mervolat.desktop"
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str  # keys are case-sensitive
        entry.read(path)
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Type"], "Application")
        self.assertEqual(desktop["Exec"], "mervolat")  # no command: the user's shell
        self.assertEqual(desktop["Terminal"], "false")
        self.assertEqual(desktop["Icon"], "mervolat")
        self.assertEqual(desktop["Categories"], "System;")  # one main category: listed once
        # The icon name is a file of the hicolor theme, the program is on PATH.
        self.assertTrue((self.prefix / f"share/icons/hicolor/32x32/apps/{desktop['Icon']}.png").is_file())
        self.assertEqual(shutil.which(desktop["TryExec"], path=str(self.prefix / "bin")),
                         str(self.prefix / "bin/mervolat"))

    def test_the_icons_are_the_windows_icon_at_every_size(self):
        source = read_icon_source(source_dir() / "resources/console.icon")
        for size, name in zip(ICON_SIZES, ICON_FILES, strict=True):
            with self.subTest(size=size):
                width, height, rows = read_png((self.prefix / name).read_bytes())
                self.assertEqual((width, height), (size, size))
                wrong = [y for y, row in enumerate(fit_icon(source, size)) if rows[y] != row]
                self.assertEqual(wrong, [], "rows from the top that differ")
        with self.subTest(size="scalable"):
            width, height, rows = read_svg_squares((self.prefix / SVG_ICON_FILE).read_text())
            self.assertEqual((width, height), (len(source[0]), len(source)))
            self.assertEqual(rows, source)

    def test_the_installed_program_finds_the_installed_command_processor(self):
        processor = self.prefix / "libexec/mervolat/cmdproc"
        # Called through a link too, as a package manager's or stow's link
        # farm does: the program looks beside the file it really is.
        links = self.scratch / "links"
        links.mkdir(exist_ok=True)
        link = links / "mervolat"
        if not link.exists():
            link.symlink_to(self.prefix / "bin/mervolat")
        for program in [self.prefix / "bin/mervolat", link]:
            with self.subTest(program=str(program)), tempfile.TemporaryDirectory(prefix="run-",
                                                                                 dir=self.scratch) as workdir:
                comspec, status, stderr = run_until_command_wrote(program, workdir)
                self.assertEqual(comspec, str(processor))
                self.assertEqual((status, stderr), (0, ""))


if __name__ == "__main__":
    main_exit_77_when_all_skipped()
