#!/usr/bin/env python3
"""Draws favicon.ico: a red quill pen on a transparent background.

One 128 x 128 image at 32 bits per pixel, stored as a bottom-up BGRA bitmap
followed by its AND mask (67,646 bytes in all). Only the standard library is
used, so the icon can be redrawn anywhere: python3 make_favicon.py [out.ico]
"""
import math
import struct
import sys

SIZE = 128
SUPER = 4  # samples per pixel side, for smooth edges

# The quill runs from the nib tip (lower left) to the top of the feather.
TIP = (18.0, 112.0)
TOP = (114.0, 12.0)
VANE_START = 0.30  # where the feather begins, as a share of the quill's length
NIB_END = 0.20

VANE = (214, 32, 44)
VANE_DARK = (160, 18, 30)
SHAFT = (120, 12, 22)
NIB = (70, 16, 20)


def axis_frame(x, y):
    """Returns (t, s): position along the quill (0 tip .. 1 top) and signed distance across it."""
    ax, ay = TOP[0] - TIP[0], TOP[1] - TIP[1]
    length = math.hypot(ax, ay)
    ux, uy = ax / length, ay / length
    dx, dy = x - TIP[0], y - TIP[1]
    t = (dx * ux + dy * uy) / length
    s = dx * -uy + dy * ux
    return t, s, length


def vane_half_width(t, side):
    if t < VANE_START or t > 1.0:
        return 0.0
    u = (t - VANE_START) / (1.0 - VANE_START)
    # A feather is fuller on one side and swells towards its upper third.
    full = 17.0 if side > 0 else 12.0
    return full * math.sin(math.pi * u) ** 0.7 * (1.0 - 0.25 * u)


def sample(x, y):
    """Colour and coverage (0 or 1) of one sub-pixel sample."""
    t, s, length = axis_frame(x, y)
    # Shaft: a thin line along the whole quill above the nib.
    if NIB_END <= t <= 1.02 and abs(s) <= 1.3 - 0.6 * t:
        return SHAFT
    # Nib: a narrow wedge at the tip with a slit down its middle.
    if 0.0 <= t < NIB_END:
        half = 3.8 * (t / NIB_END) ** 0.8
        if abs(s) <= half:
            if abs(s) < 0.45 and t > 0.04:
                return None
            return NIB
        return None
    half = vane_half_width(t, s)
    if half <= 0.0 or abs(s) > half:
        return None
    # Notches cut into the vane where barbs part.
    for notch_t, notch_side in ((0.52, 1), (0.71, -1), (0.84, 1)):
        along = (t - notch_t) * length
        if s * notch_side > 0 and abs(along - 0.35 * abs(s)) < 0.9 and abs(s) > 0.45 * half:
            return None
    # Barbs: fine darker stripes slanting back towards the shaft.
    stripe = (t * length - 0.55 * abs(s)) % 5.0
    return VANE_DARK if stripe < 1.0 or abs(s) > half - 1.2 else VANE


def render():
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = covered = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    colour = sample(px + (sx + 0.5) / SUPER, py + (sy + 0.5) / SUPER)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered:
                alpha = round(255 * covered / (SUPER * SUPER))
                row.append((r // covered, g // covered, b // covered, alpha))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def encode(pixels):
    mask_stride = ((SIZE + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'favicon.ico'
    data = encode(render())
    with open(out, 'wb') as f:
        f.write(data)
    print(f'{out}: {len(data)} bytes')


if __name__ == '__main__':
    main()
