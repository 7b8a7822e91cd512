#!/usr/bin/env python3
"""Draws the three picture buttons of the main window (search.gif, clear.gif, browse.gif).

Standard library only: the images are drawn pixel by pixel on a 16-colour palette and written
as GIF89a with our own LZW encoder. Run it from anywhere; it writes beside itself.
"""
import os
import struct

W, H = 89, 25

PALETTE = [
    (192, 192, 192),  # 0 face
    (255, 255, 255),  # 1 highlight
    (128, 128, 128),  # 2 shadow
    (0, 0, 0),        # 3 text and outlines
    (170, 215, 255),  # 4 lens
    (250, 200, 40),   # 5 folder
    (180, 130, 20),   # 6 folder edge
    (255, 150, 175),  # 7 eraser
    (50, 90, 200),    # 8 eraser sleeve
    (110, 70, 30),    # 9 handle
    (255, 232, 140),  # 10 folder front
    (64, 64, 64),     # 11 dark
    (220, 235, 255),  # 12 lens glint
    (0, 0, 0), (0, 0, 0), (0, 0, 0),
]

GLYPHS = {
    "G": [".####.", "#....#", "#.....", "#.....", "#..###", "#....#", "#....#", "#...##",
          ".###.#"],
    "C": [".####.", "#....#", "#.....", "#.....", "#.....", "#.....", "#.....", "#....#",
          ".####."],
    "B": ["#####.", "#....#", "#....#", "#....#", "#####.", "#....#", "#....#", "#....#",
          "#####."],
    "l": ["##.", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "o": ["......"] * 3 + [".####.", "#....#", "#....#", "#....#", "#....#", ".####."],
    "e": ["......"] * 3 + [".####.", "#....#", "######", "#.....", "#....#", ".####."],
    "a": ["......"] * 3 + [".####.", ".....#", ".#####", "#....#", "#...##", ".###.#"],
    "r": ["......"] * 3 + ["#.###.", "##...#", "#.....", "#.....", "#.....", "#....."],
    "s": ["......"] * 3 + [".####.", "#....#", ".##...", "...##.", "#....#", ".####."],
    "w": ["......."] * 3 + ["#.....#", "#.....#", "#..#..#", "#..#..#", "#.#.#.#", ".#...#."],
    ".": [".."] * 7 + ["##", "##"],
}


class Canvas:
    def __init__(self):
        self.px = [[0] * W for _ in range(H)]

    def set(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def polygon(self, points, fill, outline):
        """Fills a convex polygon and draws its edges."""
        def inside(px, py):
            sign = 0
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
                if cross != 0:
                    s = 1 if cross > 0 else -1
                    if sign and s != sign:
                        return False
                    sign = s
            return True
        for y in range(H):
            for x in range(W):
                if inside(x + 0.5, y + 0.5):
                    self.set(x, y, fill)
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            self.line(ax, ay, bx, by, outline)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.set(int(round(x - width / 2 + 0.5 + dx)) if width > 1 else int(round(x)),
                             int(round(y - width / 2 + 0.5 + dy)) if width > 1 else int(round(y)),
                             c)

    def text(self, x, y, s):
        """Bold text: every glyph is drawn twice, one pixel apart."""
        for ch in s:
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        self.set(x + gx, y + gy, 3)
                        self.set(x + gx + 1, y + gy, 3)
            x += len(rows[0]) + 2
        return x

    def bevel(self):
        """A raised button face."""
        self.rect(0, 0, W - 1, 0, 1)
        self.rect(0, 0, 0, H - 1, 1)
        self.rect(0, H - 1, W - 1, H - 1, 3)
        self.rect(W - 1, 0, W - 1, H - 1, 3)
        self.rect(1, H - 2, W - 2, H - 2, 2)
        self.rect(W - 2, 1, W - 2, H - 2, 2)


def text_width(s):
    return sum(len(GLYPHS[ch][0]) + 2 for ch in s) - 1


def button(icon, label):
    c = Canvas()
    c.bevel()
    icon(c)
    left = 25
    c.text(left + max(0, (W - 4 - left - text_width(label)) // 2), 8, label)
    return c


def magnifier(c):
    cx, cy, r = 11.5, 10.5, 6.2
    for y in range(H):
        for x in range(W):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= r - 1.6:
                c.set(x, y, 4)
            elif d <= r + 0.4:
                c.set(x, y, 3)
    c.set(9, 7, 12)
    c.set(10, 7, 12)
    c.set(9, 8, 12)
    c.line(16.5, 15.5, 21.5, 20.5, 9, width=3)
    c.line(16, 15, 21, 20, 11)


def eraser(c):
    # A block lying at a slant: the rubber end below left, the sleeve above right.
    c.polygon([(5, 15), (11, 9), (15, 13), (9, 19)], 7, 3)
    c.polygon([(11, 9), (17, 3), (21, 7), (15, 13)], 8, 3)
    c.line(11, 9, 15, 13, 3)
    c.line(4, 21, 20, 21, 2)


def folder(c):
    c.rect(4, 6, 10, 8, 6)     # the tab
    c.rect(4, 8, 21, 19, 5)    # the back
    c.rect(4, 8, 21, 8, 6)
    c.polygon([(4, 19), (7, 11), (23, 11), (20, 19)], 10, 6)
    c.line(4, 6, 4, 19, 6)
    c.line(4, 19, 20, 19, 11)


def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = fresh()
    emit(clear, size)
    run = ()
    for p in indices:
        longer = run + (p,)
        if longer in table:
            run = longer
            continue
        emit(table[run], size)
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            # The decoder adds its entries one code later, so it widens one code later too.
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = fresh()
        run = (p,)
    emit(table[run], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(canvas):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", W, H, 0xF3, 0, 0)  # global table of 16 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0)
    data += b"\x04"
    packed = lzw([v for row in canvas.px for v in row], 4)
    for i in range(0, len(packed), 255):
        chunk = packed[i:i + 255]
        data += bytes((len(chunk),)) + chunk
    data += b"\x00\x3b"
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, icon, label in (("search.gif", magnifier, "Go"),
                              ("clear.gif", eraser, "Clear"),
                              ("browse.gif", folder, "Browse...")):
        with open(os.path.join(here, name), "wb") as f:
            f.write(gif(button(icon, label)))


if __name__ == "__main__":
    main()
