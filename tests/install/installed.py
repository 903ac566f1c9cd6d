"""What the installation and packaging tests share: where the build is, the
files an installation holds, reading PNG files, and running an installed
mervolat headless.

Nothing here sleeps a fixed time: waits poll a condition under a deadline,
and every process started here is ended and reaped before the call returns.
"""

import os
import re
import shlex
import signal
import struct
import subprocess
import sys
import time
import unittest
import zlib
from pathlib import Path
from xml.etree import ElementTree

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import waiting  # noqa: E402
from waiting import line_written  # noqa: E402,F401

# Generous on purpose: CI machines are slow and may be busy with other suites.
TIMEOUT = 30.0

# Installing runs no compiler, packaging runs dpkg-shlibdeps and strip.
INSTALL_TIMEOUT = 300.0

# Every file an installation holds, under its prefix, and whether it is a program.
INSTALLED_FILES = {
    "bin/mervolat": True,
    "libexec/mervolat/cmdproc": True,
    "lib/mervolat/libpmaccess.so": False,  # the accessibility bridge, loaded on demand
    "share/man/man1/mervolat.1.gz": False,
    "share/doc/mervolat/copyright": False,
    "share/doc/mervolat/changelog.gz": False,
    "share/applications/mervolat.desktop": False,
    "share/metainfo/org.mervolat.mervolat.metainfo.xml": False,
}
# Every symbolic link, and what it points to.
INSTALLED_LINKS = {
    "bin/mervolat-askpass": "mervolat",
}
# The hicolor theme's sizes of the menu icon, and its scalable drawing.
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
ICON_FILES = [f"share/icons/hicolor/{size}x{size}/apps/mervolat.png" for size in ICON_SIZES]
SVG_ICON_FILE = "share/icons/hicolor/scalable/apps/mervolat.svg"
INSTALLED_FILES.update({name: False for name in ICON_FILES + [SVG_ICON_FILE]})

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def setting(name):
    """A value CTest hands the tests (see CMakeLists.txt)."""
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the test through ctest")
    return value


def build_dir():
    return Path(setting("MERVOLAT_BUILD_DIR"))


def source_dir():
    return Path(setting("MERVOLAT_SOURCE_DIR"))


def run_tool(command, timeout=INSTALL_TIMEOUT, **options):
    """Runs a tool to its end; its output goes into the failure message."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)
    if done.returncode != 0:
        raise AssertionError(
            f"{shlex.join(map(str, command))} exited {done.returncode}\n"
            f"--- stdout\n{done.stdout}--- stderr\n{done.stderr}")
    return done


def wait_for(condition, what, timeout=TIMEOUT, interval=0.02):
    """Polls condition() until it gives something true, and returns that."""
    return waiting.wait_for(condition, what, timeout, interval)


# ---------------------------------------------------------------- PNG files

def read_png(data):
    """(width, height, rows) of an 8-bit RGBA PNG, each row a list of
    (r, g, b, a).  Checks every chunk's CRC, the chunk order and, through
    zlib, the Adler-32 of the pixel data; raises ValueError on any fault."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    chunks = []
    offset = 8
    while offset < len(data):
        if offset + 12 > len(data):
            raise ValueError(f"truncated chunk at byte {offset}")
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        crc_bytes = data[offset + 8 + length:offset + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ValueError(f"chunk {kind!r} runs past the end")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc_bytes)[0]:
            raise ValueError(f"chunk {kind!r} has a wrong CRC")
        chunks.append((kind, body))
        offset += 12 + length
    kinds = [kind for kind, _ in chunks]
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        raise ValueError(f"chunks out of order: {kinds}")
    if chunks[-1][1]:
        raise ValueError("IEND is not empty")
    header = chunks[0][1]
    if len(header) != 13:
        raise ValueError("IHDR is not 13 bytes")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", header)
    if (depth, colour, compression, filtering, interlace) != (8, 6, 0, 0, 0):
        raise ValueError(f"not 8-bit RGBA without interlace: {depth=} {colour=} {interlace=}")
    try:
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as error:
        raise ValueError(f"pixel data: {error}") from None
    stride = 1 + 4 * width
    if len(raw) != height * stride:
        raise ValueError(f"{len(raw)} bytes of pixel data for {width} x {height}")
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            raise ValueError(f"row {y} uses filter {line[0]}; the writer uses none")
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def read_icon_source(path):
    """The pixels of an icon source file (resources/*.icon), top row first:
    (r, g, b, 255) for a colour key, (0, 0, 0, 0) for '.'."""
    palette = {}
    rows = []
    in_pixels = False
    for line in Path(path).read_text().splitlines():
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        if not in_pixels:
            words = text.split()
            if words == ["pixels"]:
                in_pixels = True
            elif words[0] == "colour":
                rgb = int(words[2], 16)
                palette[words[1]] = (rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, 255)
            continue
        rows.append([(0, 0, 0, 0) if key == "." else palette[key] for key in text])
    return rows


def fit_icon(rows, size):
    """rows on a size x size transparent canvas, centred: grown by the
    largest whole factor that fits, or shrunk by the smallest whole divisor
    that fits, taking the middle pixel of each block."""
    longest = max(len(rows), len(rows[0]))
    factor, divisor = (size // longest, 1) if longest <= size else (1, -(-longest // size))
    height, width = len(rows) * factor // divisor, len(rows[0]) * factor // divisor
    top, left = (size - height) // 2, (size - width) // 2
    canvas = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(height):
        for x in range(width):
            canvas[top + y][left + x] = rows[(y * divisor + divisor // 2) // factor][(x * divisor + divisor // 2) // factor]
    return canvas


def read_svg_squares(text):
    """(width, height, rows) of an SVG that draws pixels as unit squares
    ("Mx yh1v1h-1z" in paths with a fill colour and, optionally, an
    opacity); raises ValueError on anything else in the drawing."""
    svg = ElementTree.fromstring(text)
    if svg.tag != "{http://www.w3.org/2000/svg}svg":
        raise ValueError(f"root element {svg.tag}")
    width, height = int(svg.get("width")), int(svg.get("height"))
    if svg.get("viewBox") != f"0 0 {width} {height}":
        raise ValueError(f"view box {svg.get('viewBox')!r} for {width} x {height}")
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for path in svg:
        if path.tag != "{http://www.w3.org/2000/svg}path":
            raise ValueError(f"element {path.tag}")
        rgb = int(path.get("fill").removeprefix("#"), 16)
        colour = (rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, round(float(path.get("fill-opacity", "1")) * 255))
        squares = re.findall(r"M(\d+) (\d+)h1v1h-1z", path.get("d"))
        if "".join(f"M{x} {y}h1v1h-1z" for x, y in squares) != path.get("d"):
            raise ValueError(f"path data other than unit squares: {path.get('d')[:80]!r}")
        for x, y in squares:
            rows[int(y)][int(x)] = colour
    return width, height, rows


# ------------------------------------------------------- running the program

def headless_environment(workdir):
    """The environment of a test run: headless, a profile of its own, and no
    COMSPEC, so the program must find its own command processor."""
    environment = {key: value for key, value in os.environ.items() if key != "COMSPEC"}
    environment["PM_HOST"] = "headless"
    environment["USER_INI"] = str(Path(workdir) / "user.ini")
    return environment


def run_until_command_wrote(program, workdir):
    """Starts program headless with a command that writes the COMSPEC it was
    given into a file, waits for that line, closes the program with SIGTERM
    as a user's session would, and returns (line, exit status, stderr)."""
    report = Path(workdir) / "comspec.txt"
    command = f"printf '%s\\n' \"$COMSPEC\" > {shlex.quote(str(report))}"
    stderr_path = Path(workdir) / "stderr.txt"
    with open(stderr_path, "wb") as stderr:
        # The working directory holds no cmd.exe, which would come before PATH.
        process = subprocess.Popen([str(program), command], cwd=workdir, env=headless_environment(workdir),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        line = wait_for(lambda: line_written(report) or process.poll() is not None and "exited",
                        f"{program} to run its command")
        if line == "exited":
            raise AssertionError(f"{program} exited {process.returncode} before its command ran: "
                                 f"{stderr_path.read_text()!r}")
        process.send_signal(signal.SIGTERM)
        status = process.wait(timeout=TIMEOUT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return line.rstrip("\n"), status, stderr_path.read_text()


def main_exit_77_when_all_skipped():
    """unittest.main(), but exits 77 (CTest's SKIP_RETURN_CODE) when every
    test was skipped, so ctest reports a skip rather than a pass."""
    program = unittest.main(module="__main__", exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(77)
    sys.exit(0)
