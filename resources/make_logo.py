#!/usr/bin/env python3
"""Draws the vendor mark tamsel-b.png: a light, upright mark on a transparent ground.

The mark is a tall "T" whose crossbar is a pair of swept wings, above a small diamond. It is
built from signed distances to a few line segments so the edges are anti-aliased by coverage
(4 x 4 samples per pixel). Standard library only: run `python3 make_logo.py` in this folder.
"""
import math
import struct
import zlib

WIDTH, HEIGHT = 90, 240
INK = (0xEE, 0xEE, 0xF1)
SAMPLES = 4


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


# (ax, ay, bx, by, half stroke width)
STROKES = [
    (12.0, 44.0, 45.0, 30.0, 6.0),   # left wing, swept upwards to the centre
    (45.0, 30.0, 78.0, 44.0, 6.0),   # right wing
    (45.0, 30.0, 45.0, 178.0, 6.5),  # stem
    (24.0, 64.0, 45.0, 56.0, 3.0),   # inner feather, left
    (45.0, 56.0, 66.0, 64.0, 3.0),   # inner feather, right
]
DIAMOND_CENTRE, DIAMOND_RADIUS = (45.0, 208.0), 12.0


def inside(x, y):
    for ax, ay, bx, by, half in STROKES:
        if segment_distance(x, y, ax, ay, bx, by) <= half:
            return True
    cx, cy = DIAMOND_CENTRE
    return abs(x - cx) + abs(y - cy) <= DIAMOND_RADIUS


def coverage(px, py):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type: none
        for x in range(WIDTH):
            alpha = round(coverage(x, y) * 255)
            rows.extend((*INK, alpha) if alpha else (0, 0, 0, 0))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
           + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))
    with open("tamsel-b.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
