#!/usr/bin/env python3
"""Saves an X window as X draws it, native widgets and all, as a PNG.

usage: window_shot.py <window id> <out.png> [RRGGBB ...]
For each colour given, prints the share of the window's pixels that are exactly it.
"""
import ctypes
import struct
import sys
import zlib


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int)] + [("rest", ctypes.c_byte * 256)]


def main():
    win, out = int(sys.argv[1]), sys.argv[2]
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    attrs = XWindowAttributes()
    x11.XGetWindowAttributes(ctypes.c_void_p(display), ctypes.c_ulong(win), ctypes.byref(attrs))
    w, h = attrs.width, attrs.height
    image = x11.XGetImage(display, win, 0, 0, w, h, 0xFFFFFFFF, 2).contents  # ZPixmap
    if image.bits_per_pixel != 32:
        sys.exit(f"unexpected {image.bits_per_pixel} bits per pixel")
    raw = ctypes.string_at(image.data, image.bytes_per_line * h)
    rows = []
    # BGR in memory, as the server keeps a 24-bit screen.
    wanted = [bytes([int(c[4:6], 16), int(c[2:4], 16), int(c[0:2], 16)]) for c in sys.argv[3:]]
    same = [0] * len(wanted)
    for y in range(h):
        line = raw[y * image.bytes_per_line: y * image.bytes_per_line + w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        for k, want in enumerate(wanted):
            same[k] += sum(1 for i in range(0, len(line), 4) if line[i:i + 3] == want)
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))
    for count in same:
        print(count / (w * h))


main()
