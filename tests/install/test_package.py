"""`cpack -G DEB`: the package holds the installation under /usr, declares
what it needs, and the program unpacked from it runs and finds its command
processor."""

import gzip
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path
from xml.etree import ElementTree

from installed import (ICON_FILES, ICON_SIZES, INSTALL_TIMEOUT, INSTALLED_FILES, INSTALLED_LINKS, SVG_ICON_FILE,
                       build_dir, read_png, read_svg_squares, run_tool, run_until_command_wrote,
                       setting, source_dir, main_exit_77_when_all_skipped)

# Packages the program needs whatever the build machine: the libraries it
# links (the desktop's one depends on the host driver built) and the fonts it
# starts with.
DESKTOP_PACKAGE = {"x11": "libx11-6", "sdl": "libsdl2-2.0-0"}
REQUIRED_PACKAGES = ["libfreetype6", "libfontconfig1", "libsqlite3-0", "libharfbuzz0b", "libdbus-1-3",
                     "fonts-dejavu-core"]


@unittest.skipIf(shutil.which("dpkg-deb") is None, "not installed: dpkg-deb (dpkg)")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="mervolat-deb-"))
        try:
            # -B keeps the package and CPack's staging out of the build tree.
            run_tool([setting("CPACK_COMMAND"), "-G", "DEB", "--config", str(build_dir() / "CPackConfig.cmake"),
                      "-B", str(cls.scratch / "out")])
            packages = sorted((cls.scratch / "out").glob("mervolat_*.deb"))
            if len(packages) != 1:
                raise AssertionError(f"cpack made {[p.name for p in packages]}, not one mervolat_*.deb")
            cls.package = packages[0]
            cls.root = cls.scratch / "root"
            run_tool(["dpkg-deb", "-x", str(cls.package), str(cls.root)])
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run_tool(["dpkg-deb", "-f", str(self.package), name]).stdout.strip()

    def test_the_file_name_and_fields_name_the_package(self):
        version = setting("MERVOLAT_VERSION")
        architecture = self.field("Architecture")
        self.assertEqual(self.package.name, f"mervolat_{version}_{architecture}.deb")
        self.assertEqual(self.field("Package"), "mervolat")
        self.assertEqual(self.field("Version"), version)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>\s]+>$")
        description = self.field("Description").splitlines()
        self.assertTrue(description and description[0], "no summary line")
        self.assertGreater(len(description), 1, "no long description")

    def test_the_program_tells_the_version_the_package_carries(self):
        shown = run_tool([str(self.root / "usr/bin/mervolat"), "--version"], timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual((shown.stdout, shown.stderr), (f"mervolat {self.field('Version')}\n", ""))

    def test_depends_names_the_libraries_and_the_fonts(self):
        depends = self.field("Depends")
        # "a (>= 1), b | c" -> {"a", "b", "c"}
        names = {re.sub(r"\s*\(.*\)", "", alternative).strip()
                 for clause in depends.split(",") for alternative in clause.split("|")}
        required = REQUIRED_PACKAGES + [DESKTOP_PACKAGE[setting("MERVOLAT_HOST")]]
        missing = [package for package in required if package not in names]
        self.assertEqual(missing, [], f"Depends: {depends}")

    def test_the_contents_are_the_installation_under_usr(self):
        listing = run_tool(["dpkg-deb", "-c", str(self.package)]).stdout.splitlines()
        files = {}
        for line in listing:
            # drwxr-xr-x root/root 0 2024-01-01 00:00 ./usr/bin/
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[path] = mode
        expected = {f"./usr/{name}": "-rwxr-xr-x" if is_program else "-rw-r--r--"
                    for name, is_program in INSTALLED_FILES.items()}
        expected.update({f"./usr/{name} -> {target}": "lrwxrwxrwx" for name, target in INSTALLED_LINKS.items()})
        self.assertEqual(files, expected)

    def test_the_icons_have_their_sizes(self):
        for size, name in zip(ICON_SIZES, ICON_FILES, strict=True):
            width, height, _ = read_png((self.root / "usr" / name).read_bytes())
            self.assertEqual((width, height), (size, size), name)
        width, height, _ = read_svg_squares((self.root / "usr" / SVG_ICON_FILE).read_text())
        self.assertEqual((width, height), (32, 32))

    def test_the_programs_are_stripped(self):
        if shutil.which("file") is None:
            self.skipTest("not installed: file")
        for name, is_program in INSTALLED_FILES.items():
            if is_program:
                with self.subTest(program=name):
                    described = run_tool(["file", "-b", str(self.root / "usr" / name)]).stdout
                    self.assertRegex(described, r"\bELF\b.*, stripped$")

    def test_the_manual_page_and_changelog_are_gzipped_as_debian_asks(self):
        changelog = None
        for name in ["share/man/man1/mervolat.1.gz", "share/doc/mervolat/changelog.gz"]:
            with self.subTest(file=name):
                data = (self.root / "usr" / name).read_bytes()
                text = gzip.decompress(data).decode()
                # RFC 1952 header: flags without FNAME and no time stamp, as
                # `gzip -n` writes them; extra flags 2, the best compression.
                flags, mtime, extra_flags = data[3], struct.unpack("<I", data[4:8])[0], data[8]
                self.assertEqual((data[:2], flags & 0x08, mtime, extra_flags), (b"\x1f\x8b", 0, 0, 2))
                if name.endswith("changelog.gz"):
                    changelog = text
        # The newest entry is the version the package carries.
        self.assertRegex(changelog.splitlines()[0],
                         rf"^mervolat \({re.escape(setting('MERVOLAT_VERSION'))}\) \w+; urgency=\w+$")

    def test_the_copyright_file_is_machine_readable_and_holds_the_licence(self):
        copyright_text = (self.root / "usr/share/doc/mervolat/copyright").read_text()
        paragraphs = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", paragraph, re.MULTILINE))
                      for paragraph in copyright_text.split("\n\n")]
        self.assertEqual(paragraphs[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(paragraphs[0]["Upstream-Name"], "mervolat")
        files = paragraphs[1]
        self.assertEqual((files["Files"], files["License"]), ("*", "Expat"))
        self.assertIn("mervolat developers", files["Copyright"])
        # The licence text is LICENSE's, folded into the field's continuation lines.
        licence_lines = [line[1:] for line in copyright_text.split("License: Expat\n", 1)[1].splitlines()]
        licence = "\n".join("" if line == "." else line for line in licence_lines)
        self.assertIn(licence.strip(), (source_dir() / "LICENSE").read_text())

    def test_the_menu_entry_validates_without_a_hint(self):
        if shutil.which("desktop-file-validate") is None:
            self.skipTest("not installed: desktop-file-validate (desktop-file-utils)")
        checked = subprocess.run(["desktop-file-validate", str(self.root / "usr/share/applications/mervolat.desktop")],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

    def test_the_metainfo_describes_the_menu_entry_and_validates(self):
        path = self.root / "usr/share/metainfo/org.mervolat.mervolat.metainfo.xml"
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), "org.mervolat.mervolat")
        launchable = component.findtext("launchable[@type='desktop-id']")
        self.assertTrue((self.root / "usr/share/applications" / launchable).is_file(), launchable)
        self.assertTrue(component.findtext("summary"))
        self.assertTrue(component.findall("description/p"))
        self.assertRegex(component.findtext("screenshots/screenshot[@type='default']/image"),
                         r"^https://\S+/docs/screenshot\.png$")
        self.assertEqual(component.find("releases/release").get("version"), setting("MERVOLAT_VERSION"))
        if shutil.which("appstreamcli") is None:
            self.skipTest("not installed: appstreamcli (appstream)")
        checked = subprocess.run(["appstreamcli", "validate", "--no-net", str(path)], capture_output=True, text=True,
                                 timeout=120)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_lintian_reports_no_error(self):
        if shutil.which("lintian") is None:
            self.skipTest("not installed: lintian")
        checked = subprocess.run(["lintian", "--no-cfg", str(self.package)], capture_output=True, text=True,
                                 timeout=INSTALL_TIMEOUT)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout + checked.stderr)

    def test_the_unpacked_program_runs_with_the_unpacked_processor(self):
        root = self.root
        with tempfile.TemporaryDirectory(prefix="run-", dir=self.scratch) as workdir:
            comspec, status, stderr = run_until_command_wrote(root / "usr/bin/mervolat", workdir)
        self.assertEqual(comspec, str(root / "usr/libexec/mervolat/cmdproc"))
        self.assertEqual((status, stderr), (0, ""))


if __name__ == "__main__":
    main_exit_77_when_all_skipped()
