#!/usr/bin/env python3
"""Draws the Orvale mark (a dew drop) and writes the logo, the page icon and
the application icons. Standard library only; the outputs are committed, so
this runs only when the drawing changes:

    python3 tools/make_brand_images.py
"""

import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

TOP = (0x5B, 0x8D, 0xEF)
BOTTOM = (0x2F, 0x5F, 0xC4)
TILE = (0xEE, 0xF3, 0xFD)


def png_bytes(width, height, pixels):
    """pixels: bytearray of RGBA rows, top to bottom."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride : (y + 1) * stride]
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


class Drop:
    """A circle with a cone rising to a rounded tip, in pixel coordinates."""

    def __init__(self, cx, cy, radius, tip_y, tip_radius):
        self.cx, self.cy, self.r1, self.r2 = cx, cy, radius, tip_radius
        self.h = cy - tip_y - tip_radius
        self.b = (self.r1 - self.r2) / self.h
        self.a = math.sqrt(1 - self.b * self.b)

    def distance(self, x, y):
        px, py = abs(x - self.cx), self.cy - y
        k = -self.b * px + self.a * py
        if k < 0:
            return math.hypot(px, py) - self.r1
        if k > self.a * self.h:
            return math.hypot(px, py - self.h) - self.r2
        return self.a * px + self.b * py - self.r1

    def svg_path(self):
        a, b = self.a, self.b
        big_l = (self.cx - self.r1 * a, self.cy - self.r1 * b)
        big_r = (self.cx + self.r1 * a, self.cy - self.r1 * b)
        tip_cy = self.cy - self.h
        small_l = (self.cx - self.r2 * a, tip_cy - self.r2 * b)
        small_r = (self.cx + self.r2 * a, tip_cy - self.r2 * b)
        f = lambda p: f"{p[0]:.2f} {p[1]:.2f}"
        return (
            f"M{f(big_l)}L{f(small_l)}A{self.r2:.2f} {self.r2:.2f} 0 0 1 {f(small_r)}"
            f"L{f(big_r)}A{self.r1:.2f} {self.r1:.2f} 0 1 1 {f(big_l)}Z"
        )


def ellipse_distance(x, y, cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u, v = dx * c + dy * s, -dx * s + dy * c
    n = math.hypot(u / rx, v / ry)
    return (n - 1) * min(rx, ry)


def coverage(distance):
    return min(1.0, max(0.0, 0.5 - distance))


def blend(under, over, alpha):
    """Source-over of a straight-alpha colour onto a straight-alpha pixel."""
    ur, ug, ub, ua = under
    out_a = alpha + ua * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda o, u: (o * alpha + u * ua * (1 - alpha)) / out_a
    return (mix(over[0], ur), mix(over[1], ug), mix(over[2], ub), out_a)


def draw(width, height, drop, tile_radius=None):
    highlight = (
        drop.cx - drop.r1 * 0.42,
        drop.cy - drop.r1 * 0.02,
        drop.r1 * 0.15,
        drop.r1 * 0.34,
        math.radians(20),
    )
    top_y, bottom_y = drop.cy - drop.h - drop.r2, drop.cy + drop.r1
    pixels = bytearray(width * height * 4)
    for y in range(height):
        t = min(1.0, max(0.0, (y - top_y) / (bottom_y - top_y)))
        fill = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            pixel = (0.0, 0.0, 0.0, 0.0)
            if tile_radius is not None:
                pixel = blend(pixel, TILE, coverage(rounded_square_distance(px, py, width, tile_radius)))
            pixel = blend(pixel, fill, coverage(drop.distance(px, py)))
            shine = coverage(ellipse_distance(px, py, *highlight)) * 0.55
            shine *= coverage(drop.distance(px, py))
            pixel = blend(pixel, (255, 255, 255), shine)
            o = (y * width + x) * 4
            pixels[o : o + 4] = bytes(round(max(0, min(255, c))) for c in pixel[:3]) + bytes(
                [round(pixel[3] * 255)]
            )
    return png_bytes(width, height, pixels)


def rounded_square_distance(x, y, size, radius):
    half = size / 2
    qx, qy = abs(x - half) - (half - radius), abs(y - half) - (half - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def icon_drop(size):
    return Drop(size * 0.5, size * 0.62, size * 0.25, size * 0.14, max(0.6, size * 0.008))


def icon_png(size):
    return draw(size, size, icon_drop(size), tile_radius=size * 0.22)


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f"wrote {path.relative_to(ROOT)} ({len(data)} bytes)")


def ico(sizes):
    images = [icon_png(s) for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in zip(sizes, images):
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return header + entries + blobs


def icns(kinds):
    body = b""
    for kind, size in kinds:
        data = icon_png(size)
        body += kind + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def svg_icon():
    size = 64
    drop = icon_drop(size)
    r = size * 0.22
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">'
        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#5b8def"/><stop offset="1" stop-color="#2f5fc4"/>'
        "</linearGradient></defs>"
        f'<rect width="{size}" height="{size}" rx="{r:.2f}" fill="#eef3fd"/>'
        f'<path d="{drop.svg_path()}" fill="url(#g)"/>'
        f'<ellipse cx="{drop.cx - drop.r1 * 0.42:.2f}" cy="{drop.cy - drop.r1 * 0.02:.2f}" '
        f'rx="{drop.r1 * 0.15:.2f}" ry="{drop.r1 * 0.34:.2f}" fill="#fff" fill-opacity=".55" '
        f'transform="rotate(20 {drop.cx - drop.r1 * 0.42:.2f} {drop.cy - drop.r1 * 0.02:.2f})"/>'
        "</svg>\n"
    ).encode()


def main():
    logo = Drop(227.5, 436, 196, 34, 5)
    write(ROOT / "web/src/assets/orvale-logo-interno.png", draw(455, 661, logo))
    write(ROOT / "web/public/orvale-icon.svg", svg_icon())
    write(ROOT / "icons/32x32.png", icon_png(32))
    write(ROOT / "icons/128x128.png", icon_png(128))
    write(ROOT / "icons/128x128@2x.png", icon_png(256))
    write(ROOT / "icons/icon.ico", ico([16, 32, 48, 256]))
    write(ROOT / "icons/icon.icns", icns([(b"icp4", 16), (b"icp5", 32), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)]))


if __name__ == "__main__":
    main()
