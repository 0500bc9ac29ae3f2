#!/usr/bin/env python3
"""Writes the tree image strip (bitmaps/129.bmp) and the start page (html/132.htm).

Both files are committed; run this again after changing a drawing or the page text:
    python3 res/tools/make_resources.py
"""
import pathlib
import struct

RES = pathlib.Path(__file__).resolve().parent.parent

# The 16 colours of the classic 4-bit palette, in its usual order (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# Letters of the drawings; '.' is teal, the transparent colour.
INK = {'.': 6, 'k': 0, 'n': 4, 'w': 15, 's': 7, 'g': 8, 'r': 9, 'G': 2, 'b': 12, 'y': 11, 'o': 3}

# Image 0: a window holding a small tree diagram with coloured nodes.
PAGE_TREE = [
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".knnnnnnnnnnsnk.",
    ".kwwwwwwwwwwwwk.",
    ".kwrrwwwwwwwwwk.",
    ".kwrrwwwwwwwwwk.",
    ".kwwgwwwwwwwwwk.",
    ".kwwggggGGwwwwk.",
    ".kwwgwwwGGwwwwk.",
    ".kwwgwwwwwwwwwk.",
    ".kwwggggbbwwwwk.",
    ".kwwwwwwbbwwwwk.",
    ".kwwwwwwwwwwwwk.",
    ".kkkkkkkkkkkkkk.",
    "................",
]
# Image 1: a window with a yellow gear.
GEAR = [
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".knnnnnnnnnnsnk.",
    ".kwwwwwwwwwwwwk.",
    ".kwwwwywwywwwwk.",
    ".kwwwyyyyyywwwk.",
    ".kwwyyyooyyywwk.",
    ".kwwwyowwoywwwk.",
    ".kwwwyowwoywwwk.",
    ".kwwyyyooyyywwk.",
    ".kwwwyyyyyywwwk.",
    ".kwwwwywwywwwwk.",
    ".kwwwwwwwwwwwwk.",
    ".kkkkkkkkkkkkkk.",
    "................",
]


def write_bitmap(path, images):
    height = len(images[0])
    rows = ["".join(image[y] for image in images) for y in range(height)]
    width = len(rows[0])
    assert all(len(row) == width for row in rows) and width % 8 == 0
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up, as the format stores them
        for x in range(0, width, 2):
            pixels.append(INK[row[x]] << 4 | INK[row[x + 1]])
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    path.write_bytes(header + info + palette + bytes(pixels))


START_PAGE = """<html>
<head>
<title>Corvelle</title>
</head>
<body>
<p><b><font size="4">Corvelle</font></b></p>
<p>Corvelle downloads the flash files of web pages and the flash files kept in the temporary Internet
files, and saves them to disk. Every flash file (.swf) can be previewed in the built-in viewer before you
keep it: select an item in the list and click the save button.</p>
<p><a href="https://corvelle.example.org/">https://corvelle.example.org/</a></p>
<p>Email: support@corvelle.example.org</p>
<p></p>
</body>
</html>
"""


def write_start_page(path):
    text = START_PAGE.replace("\n", "\r\n")
    path.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    write_bitmap(RES / "bitmaps" / "129.bmp", [PAGE_TREE, GEAR])
    write_start_page(RES / "html" / "132.htm")
