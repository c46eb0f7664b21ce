"""A log-log line plot written as a PNG with the standard library alone.

Used by whole_process.py for the growth of the rewrite with the list's
length; no plotting package is needed on the machine. The labels use a small
bitmap font of its own (5 x 7 pixels, drawn twice as large).
"""

import math
import struct
import zlib

# 5 x 7 glyphs, one string of five characters per row, "#" set.
_FONT_ROWS = {
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "####.....#....#.###.....#....#####.",
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    "a": "...........###.....#.#####...#.####", "b": "#....#....####.#...##...##...#####.",
    "c": "...........####.#....#....#.....###", "d": "....#....#.#####...##...##...#.####",
    "e": "...........###.#...######.....####.", "f": "..##..#..#.###...#....#....#....#..",
    "g": "......####.#...#.####....#.###.....", "h": "#....#....####.#...##...##...##...#",
    "i": "..#.........##....#....#....#...###", "k": "#....#..#.#.#..##...#.#..#..#.#...#",
    "l": ".##....#....#....#....#....#...###.", "m": "..........##.#.#.#.##.#.##...##...#",
    "n": "..........####.#...##...##...##...#", "o": "...........###.#...##...##...#.###.",
    "p": "..........####.#...#####.#....#....", "r": "..........#.##.##...#....#....#....",
    "s": "...........####.#.....###.....####.", "t": ".#....#...###..#....#....#..#...##.",
    "u": "..........#...##...##...##..##.##.#",
    "v": "..........#...##...##...#.#.#...#..", "w": "..........#...##...##.#.##.#.#.#.#.",
    "x": "..........#...#.#.#...#...#.#.#...#", "y": "..........#...##...#.####....#.###.",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "+": "........#....#..#####..#....#......", "-": "...............#####...............",
    ".": "..............................##...", ",": "...........................#...#...",
    "(": "...#...#...#....#....#.....#.....#.", ")": ".#.....#.....#....#....#...#...#...",
    " ": "." * 35, "/": "....#...#...#...#...#...#...#......",
}
_SCALE = 2


def _glyph(ch):
    rows = _FONT_ROWS.get(ch, _FONT_ROWS[" "])
    return [rows[r * 5:(r + 1) * 5] for r in range(7)]


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray(b"\xff" * (width * height * 3))

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.pixels[i:i + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, colour, thick=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            x = round(x0 + (x1 - x0) * s / steps)
            y = round(y0 + (y1 - y0) * s / steps)
            for dx in range(-(thick // 2), thick - thick // 2):
                for dy in range(-(thick // 2), thick - thick // 2):
                    self.dot(x + dx, y + dy, colour)

    def text(self, x, y, text, colour=(0, 0, 0)):
        """Draws text with its top left at x, y; returns the width drawn."""
        for k, ch in enumerate(text):
            for r, row in enumerate(_glyph(ch)):
                for c, bit in enumerate(row):
                    if bit == "#":
                        for sy in range(_SCALE):
                            for sx in range(_SCALE):
                                self.dot(x + (k * 6 + c) * _SCALE + sx, y + r * _SCALE + sy, colour)
        return len(text) * 6 * _SCALE

    def png(self):
        raw = b"".join(b"\x00" + bytes(self.pixels[y * self.width * 3:(y + 1) * self.width * 3])
                       for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _label(value, unit):
    for size, suffix in ((1e6, "M"), (1e3, "k")):
        if value >= size:
            return f"{value / size:g}{suffix}{unit}"
    return f"{value:g}{unit}"


def plot(path, xs, series, x_title, y_title):
    """Writes a log-log plot of `series` (name -> (colour, ys)) over xs."""
    width, height = 720, 460
    left, right, top, bottom = 90, 50, 40, 90
    canvas = Canvas(width, height)
    ys = [y for _, values in series.values() for y in values if y > 0]
    x_lo, x_hi = math.floor(math.log10(min(xs))), math.ceil(math.log10(max(xs)))
    y_lo, y_hi = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))

    def px(x):
        return round(left + (math.log10(x) - x_lo) / (x_hi - x_lo) * (width - left - right))

    def py(y):
        return round(height - bottom - (math.log10(y) - y_lo) / (y_hi - y_lo) *
                     (height - top - bottom))

    grey, black = (215, 215, 215), (0, 0, 0)
    for e in range(x_lo, x_hi + 1):
        x = px(10 ** e)
        canvas.line(x, top, x, height - bottom, grey)
        label = _label(10 ** e, "")
        canvas.text(x - len(label) * 6, height - bottom + 8, label)
    for e in range(y_lo, y_hi + 1):
        y = py(10 ** e)
        canvas.line(left, y, width - right, y, grey)
        label = f"{10 ** e:g}" if e >= 0 else f"{10 ** e:.{-e}f}"
        canvas.text(left - 8 - len(label) * 12, y - 7, label)
    canvas.line(left, top, left, height - bottom, black)
    canvas.line(left, height - bottom, width - right, height - bottom, black)
    canvas.text(left + (width - left - right) // 2 - len(x_title) * 6, height - bottom + 30,
                x_title)
    canvas.text(8, top - 24, y_title)
    legend_y = height - 28
    legend_x = left
    for name, (colour, values) in series.items():
        points = [(px(x), py(y)) for x, y in zip(xs, values) if y > 0]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            canvas.line(x0, y0, x1, y1, colour, thick=3)
        for x, y in points:
            for d in range(-4, 5):
                canvas.line(x - 4, y + d, x + 4, y + d, colour)
        canvas.line(legend_x, legend_y + 7, legend_x + 24, legend_y + 7, colour, thick=3)
        legend_x += 32 + canvas.text(legend_x + 30, legend_y, name, colour) + 24
    with open(path, "wb") as f:
        f.write(canvas.png())
