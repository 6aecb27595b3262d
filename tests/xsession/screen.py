"""What the screen shows: Xvfb keeps its framebuffer in an XWD file (-fbdir); this reads
it as RGB rows and writes PNG pictures, without any imaging package."""

import struct
import zlib


class Picture:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        return Picture(x1 - x0, y1 - y0, [r[3 * x0:3 * x1] for r in self.rows[y0:y1]])

    def ink(self, threshold=400):
        """The set of dark pixels (text), relative to the picture's origin."""
        dark = set()
        for y, row in enumerate(self.rows):
            for x in range(self.width):
                if row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < threshold:
                    dark.add((x, y))
        return dark

    def save_png(self, path):
        raw = b"".join(b"\x00" + bytes(r) for r in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR",
                            struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_xwd(path, region=None):
    """The framebuffer, or its (x, y, width, height) region, as a Picture."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if (pixmap_format, bits_per_pixel, depth, byte_order, masks) != (
            2, 32, 24, 0, (0xFF0000, 0xFF00, 0xFF)):
        raise AssertionError("unexpected framebuffer format %r" % (fields[:17],))
    x, y, w, h = region or (0, 0, width, height)
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    start = header_size + 12 * ncolors
    rows = []
    for line_y in range(y0, y1):
        offset = start + line_y * bytes_per_line
        line = data[offset + 4 * x0:offset + 4 * x1]
        row = bytearray(3 * (x1 - x0))
        row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(row)
    return Picture(x1 - x0, y1 - y0, rows)
