#!/usr/bin/env python3
"""Draws the flags of the View > Language menu and writes Languages/Icons.xml.

Each flag is a 16 x 16 bitmap: a framed 14 x 10 flag in the middle, and
around it the key colour of the top-left pixel, which the menu shows as
transparent. The bitmap is stored as hexadecimal text, two digits a byte.

Run it again after changing a drawing:
    python3 resources/flags/drawflags.py
"""
import math
import os
import struct

SIZE = 16
TOP = 2          # first row of the frame
HEIGHT = 12      # rows of the frame, flag inside
KEY = (255, 0, 255)
FRAME = (96, 96, 96)


WHITE = (255, 255, 255)
FRENCH_BLUE = (0, 35, 149)
FRENCH_RED = (237, 41, 57)
UNION_BLUE = (1, 33, 105)
UNION_RED = (200, 16, 46)


def french(u, v):
    """Three upright bands; u, v in 0..1."""
    if u < 1 / 3:
        return FRENCH_BLUE
    if u < 2 / 3:
        return WHITE
    return FRENCH_RED


def union(u, v):
    """Crosses and saltires on blue; u, v in 0..1 over the flag, whose inner
    field is 14 x 10 pixels: the thresholds are in pixels."""
    x, y = u * 14, v * 10
    if abs(x - 7) < 1 or abs(y - 5) < 1:
        return UNION_RED
    if abs(x - 7) < 2 or abs(y - 5) < 2:
        return WHITE
    norm = math.hypot(10, 14)
    d1 = (10 * x - 14 * y) / norm        # signed distance to the falling diagonal
    d2 = (10 * x + 14 * y - 140) / norm  # and to the rising one
    # The red saltire lies beside the middle of the white one, turned
    # clockwise around the centre.
    left = x < 7
    if abs(d1) < 0.85:
        return UNION_RED if (d1 < 0) == left else WHITE
    if abs(d2) < 0.85:
        return UNION_RED if (d2 > 0) == left else WHITE
    return UNION_BLUE


def draw(flag):
    """Rows of (r, g, b), top row first."""
    rows = [[KEY] * SIZE for _ in range(SIZE)]
    for y in range(TOP, TOP + HEIGHT):
        for x in range(SIZE):
            if y in (TOP, TOP + HEIGHT - 1) or x in (0, SIZE - 1):
                rows[y][x] = FRAME
                continue
            # One sample at the pixel's centre: crisp pixels at this size.
            u = (x - 1 + 0.5) / (SIZE - 2)
            v = (y - TOP - 1 + 0.5) / (HEIGHT - 2)
            rows[y][x] = flag(u, v)
    return rows


def bitmap(rows):
    """A 24-bit bitmap file, rows stored bottom-up."""
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    header = struct.pack('<IiiHHIIiiII', 40, width, len(rows), 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + bytes(pixels)


FLAGS = [('English', union), ('French', french)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, '..', 'folder', 'Languages', 'Icons.xml')
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- The flags of the language menu, written by resources/flags/drawflags.py. -->',
             '<Icons>']
    for name, flag in FLAGS:
        lines.append('  <%s>%s</%s>' % (name, bitmap(draw(flag)).hex().upper(), name))
    lines.append('</Icons>')
    with open(target, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
