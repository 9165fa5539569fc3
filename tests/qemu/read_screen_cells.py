#!/usr/bin/env python3
"""Reads the console's 80x25 cells back from a screenshot of the framebuffer:
each 8x16 block of the picture centred on the screen is matched against the
glyphs of the font the image paints with. Prints 2000 cells, one a line, in
hex as the PC holds them ("0741": attribute high, character low).

The background must be black, as the console's cells have it; the
attribute's foreground comes from the lit pixels' colour (7 for a block with
none). A block that is no glyph in one of the 16 colours prints "????".

usage: read_screen_cells.py FONT.bin SCREENSHOT.png|.ppm
"""
import struct
import sys
import zlib

COLUMNS, ROWS, WIDTH, HEIGHT = 80, 25, 8, 16
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(data):
    """8-bit RGB or RGBA, not interlaced, as QEMU's screendump writes it."""
    position, idat = 8, b""
    while position < len(data):
        (length,) = struct.unpack_from(">I", data, position)
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit("read_screen_cells.py: only 8-bit RGB(A) PNGs without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            upper_left = previous[x - channels] if x >= channels else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, upper_left))[kind]
            line[x] = (line[x] + predictor) & 0xFF
        rows.append(line)
        previous = line
    return width, height, [[tuple(row[x * channels:x * channels + 3]) for x in range(width)] for row in rows]


def read_ppm(data):
    magic, size, _, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font = open(sys.argv[1], "rb").read()
    data = open(sys.argv[2], "rb").read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_ppm(data)
    # Printable codes first, so a blank reads as a space and not as 0x00.
    glyphs = {}
    for code in list(range(0x20, 0x100)) + list(range(0x20)):
        glyphs.setdefault(font[code * HEIGHT:(code + 1) * HEIGHT], code)
    colours = {rgb: index for index, rgb in enumerate(PALETTE)}
    left, top = (width - COLUMNS * WIDTH) // 2, (height - ROWS * HEIGHT) // 2
    if left < 0 or top < 0:
        sys.exit(f"read_screen_cells.py: a {width}x{height} screen cannot hold 80x25 cells")
    for row in range(ROWS):
        for column in range(COLUMNS):
            lit, bitmap = set(), bytearray()
            for y in range(HEIGHT):
                bits = 0
                for x in range(WIDTH):
                    rgb = pixels[top + row * HEIGHT + y][left + column * WIDTH + x]
                    if rgb != PALETTE[0]:
                        bits |= 0x80 >> x
                        lit.add(rgb)
                bitmap.append(bits)
            code = glyphs.get(bytes(bitmap))
            foreground = colours.get(next(iter(lit)), None) if len(lit) == 1 else 7 if not lit else None
            print("????" if code is None or foreground is None else f"{foreground:02x}{code:02x}")


if __name__ == "__main__":
    main()
