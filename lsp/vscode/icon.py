#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The extension's icon, icon.png (128 x 128): lines of a source, a region between two directives
faded, as the extension shows it. python3 lsp/vscode/icon.py lsp/vscode/icon.png writes the same bytes
every time."""
import struct
import sys
import zlib

SIZE = 128
BACK = (35, 57, 93)
DIRECTIVE = (240, 176, 64)
TEXT = (236, 239, 244)
# (row, first column, last column, colour, opacity): the directives, two faded lines, two kept lines.
BARS = [(22, 20, 70, DIRECTIVE, 1.0), (42, 32, 100, TEXT, 0.3), (62, 32, 86, TEXT, 0.3),
        (82, 20, 62, DIRECTIVE, 1.0), (102, 20, 108, TEXT, 1.0)]
BAR_HEIGHT = 10
RADIUS = 20


def inside_rounded(x, y):
    cx = min(max(x, RADIUS), SIZE - 1 - RADIUS)
    cy = min(max(y, RADIUS), SIZE - 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def pixel(x, y):
    if not inside_rounded(x, y):
        return (0, 0, 0, 0)
    for row, first, last, colour, opacity in BARS:
        if row <= y < row + BAR_HEIGHT and first <= x <= last:
            return tuple(round(c * opacity + b * (1 - opacity)) for c, b in zip(colour, BACK)) + (255,)
    return BACK + (255,)


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(png(SIZE, SIZE, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]))
