#!/usr/bin/env python3
"""Draws the pictures of the description and exit buttons (32 x 32 PNG) into icons/.
Shapes are in a 32-unit square, rendered with 4 x 4 supersampling; only the standard
library is needed. The application icon is drawn elsewhere: icons/norvex.svg is its one
source, rendered at every size by the build."""

import os
import struct
import zlib

SIZE = 32
SUB = 4


class Canvas:
    def __init__(self):
        n = SIZE * SUB
        self.n = n
        self.px = [[(0, 0, 0, 0)] * n for _ in range(n)]

    def fill(self, inside, colour):
        """Paints every subpixel whose centre (in icon units) satisfies inside(x, y)."""
        for j in range(self.n):
            y = (j + 0.5) / SUB
            row = self.px[j]
            for i in range(self.n):
                if inside((i + 0.5) / SUB, y):
                    row[i] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def circle(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            result = False
            for k in range(len(points)):
                (ax, ay), (bx, by) = points[k], points[k - 1]
                if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                    result = not result
            return result

        self.fill(inside, colour)

    def png(self):
        raw = bytearray()
        area = SUB * SUB
        for j in range(SIZE):
            raw.append(0)
            for i in range(SIZE):
                r = g = b = a = 0
                for sj in range(SUB):
                    for si in range(SUB):
                        pr, pg, pb, pa = self.px[j * SUB + sj][i * SUB + si]
                        r, g, b, a = r + pr * pa, g + pg * pa, b + pb * pa, a + pa
                if a:
                    raw += bytes((r // a, g // a, b // a, a // area))
                else:
                    raw += bytes(4)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


BLACK = (0, 0, 0, 255)
NAVY = (20, 50, 120, 255)
BLUE = (40, 110, 200, 255)
GREEN = (30, 150, 60, 255)
GREY = (110, 110, 110, 255)
PAPER = (250, 248, 235, 255)
BROWN = (140, 85, 40, 255)
DARK_BROWN = (90, 50, 20, 255)
GOLD = (235, 190, 40, 255)


def description():
    """A page of notes with a question mark."""
    c = Canvas()
    c.polygon([(5, 2), (21, 2), (27, 8), (27, 30), (5, 30)], GREY)
    c.polygon([(6, 3), (20.5, 3), (26, 8.5), (26, 29), (6, 29)], PAPER)
    c.polygon([(20.5, 3), (26, 8.5), (20.5, 8.5)], GREY)
    for y in (12, 15, 18, 21, 24):
        c.rect(9, y, 15, y + 1, NAVY)
    # The question mark: an arc open at its lower left, a stem and a dot.
    c.fill(lambda x, y: 2.4 ** 2 <= (x - 21) ** 2 + (y - 13) ** 2 <= 4.2 ** 2
           and (y < 13 or x > 21), BLUE)
    c.rect(20, 16, 22, 21, BLUE)
    c.circle(21, 24, 1.3, BLUE)
    return c


def exit_door():
    """An open door with an arrow leading out."""
    c = Canvas()
    c.rect(6, 3, 24, 30, DARK_BROWN)
    c.rect(8, 5, 22, 30, BLACK)
    c.polygon([(8, 5), (17, 8), (17, 31), (8, 30)], BROWN)
    c.circle(15, 18, 1, GOLD)
    c.polygon([(18, 17), (25, 17), (25, 13), (31, 19), (25, 25), (25, 21), (18, 21)], GREEN)
    return c


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    for name, draw in (("description", description), ("exit", exit_door)):
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(draw().png())


if __name__ == "__main__":
    main()
