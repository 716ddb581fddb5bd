#!/usr/bin/env python3
"""Draws default_sign_screen_cursor.png: a dark arrow pointer on a transparent background.

One 32 x 32 RGBA PNG. The arrow's tip is the image's top-left corner, because the picture is painted
with that corner at the pointer's position. A thin light rim keeps the arrow visible on dark screens.
Only the standard library is used: python3 make_cursor.py [out.png]
"""
import math
import struct
import sys
import zlib

SIZE = 32
SUPER = 4  # samples per pixel side, for smooth edges

# The classic pointer: a tall wedge with a tail, tip at the origin.
ARROW = [(0.0, 0.0), (0.0, 24.0), (5.6, 18.6), (9.8, 28.0), (13.6, 26.4), (9.5, 17.2), (17.0, 17.0)]
RIM = 0.8  # width of the light rim, in pixels

FILL = (28, 28, 32)
EDGE = (250, 250, 250)


def inside(x, y):
    """Even-odd test against the arrow's outline."""
    result = False
    count = len(ARROW)
    for i in range(count):
        x1, y1 = ARROW[i]
        x2, y2 = ARROW[(i + 1) % count]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def edge_distance(x, y):
    best = math.inf
    count = len(ARROW)
    for i in range(count):
        x1, y1 = ARROW[i]
        x2, y2 = ARROW[(i + 1) % count]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)))
    return best


def sample(x, y):
    if not inside(x, y):
        return None
    # The tip itself stays dark: the rim would turn the very point light.
    if edge_distance(x, y) < RIM and math.hypot(x, y) > 2.5:
        return EDGE
    return FILL


def render():
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = covered = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    colour = sample(px + (sx + 0.5) / SUPER, py + (sy + 0.5) / SUPER)
                    if colour is not None:
                        r, g, b = r + colour[0], g + colour[1], b + colour[2]
                        covered += 1
            if covered:
                alpha = round(255 * covered / (SUPER * SUPER))
                row.append((r // covered, g // covered, b // covered, alpha))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def encode(rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'default_sign_screen_cursor.png'
    data = encode(render())
    with open(out, 'wb') as f:
        f.write(data)
    print(f'{out}: {len(data)} bytes')


if __name__ == '__main__':
    main()
