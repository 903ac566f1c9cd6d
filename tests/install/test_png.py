"""The PNG writer behind pmpng, read back with zlib (which checks the
Adler-32 too): sizes around the 64 KB limit of a stored deflate block, and
every channel in its place."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from installed import read_png, setting

# (width, height): one pixel; an icon; rows of 257 bytes filling exactly one
# stored block (255 rows), and one row more; data over several blocks.
SIZES = [(1, 1), (32, 32), (64, 255), (64, 256), (300, 200)]


def expected_row(width, y):
    """Row y of the probe's pattern (png_probe.cpp), as (r, g, b, a)."""
    return [(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, (7 * x + 3 * y) & 0xFF) for x in range(width)]


class PngWriter(unittest.TestCase):
    def test_images_read_back_pixel_for_pixel(self):
        with tempfile.TemporaryDirectory(prefix="mervolat-png-") as scratch:
            for width, height in SIZES:
                with self.subTest(size=f"{width}x{height}"):
                    path = Path(scratch) / f"{width}x{height}.png"
                    subprocess.run([setting("PNG_PROBE"), str(width), str(height), str(path)], check=True,
                                   timeout=60)
                    read_width, read_height, rows = read_png(path.read_bytes())
                    self.assertEqual((read_width, read_height), (width, height))
                    wrong = [y for y, row in enumerate(rows) if row != expected_row(width, y)]
                    self.assertEqual(wrong, [], "rows that differ from the pattern")


if __name__ == "__main__":
    unittest.main(verbosity=2)
