#!/usr/bin/env python3
"""Draws the toolbar icons (16 and 26 pixels): a server folder with an arrow out of it (open)
or into it (save). Run it to remake package/icons/*.png."""
import os, struct, zlib

def png(path, size, pixels):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

def draw(size, up):
    s = size / 26.0
    img = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for py in range(size):
        for px in range(size):
            x, y = (px + 0.5) / s, (py + 0.5) / s
            c = None
            if 2 <= x <= 24 and 10 <= y <= 23 or 2 <= x <= 10 and 8 <= y <= 10:
                edge = x < 3 or x > 23 or y > 22 or (y < 11 and x > 10) or (y < 9)
                c = (138, 100, 24, 255) if edge else (232, 184, 72, 255)
                if 5 <= x <= 21 and (13 <= y <= 15 or 17 <= y <= 19):
                    c = (138, 100, 24, 255)
            # the arrow: a shaft and a head, pointing up (open) or down (save)
            ay = y if up else 12 - y
            if 11 <= x <= 15 and 5 <= ay <= 11 or (0.5 <= ay <= 6 and abs(x - 13) <= (ay - 0.5) + 0.5):
                c = (42, 114, 200, 255) if up else (42, 154, 72, 255)
            if c:
                img[py][px] = c
    return img

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "package", "icons")
os.makedirs(out, exist_ok=True)
for name, up in (("open", True), ("save", False)):
    png(os.path.join(out, name + ".png"), 16, draw(16, up))
    png(os.path.join(out, name + "_26.png"), 26, draw(26, up))
