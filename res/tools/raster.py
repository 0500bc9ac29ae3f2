"""A small raster for drawing the program's art from shapes: an RGB canvas, coverage by sampling, PNG out.

Pure Python (zlib for PNG), so that the art can be drawn again on any machine.
"""
import math
import pathlib
import struct
import zlib


def mix(under, over, amount):
    """over laid on under with amount (0..1) of coverage."""
    return tuple(round(u + (o - u) * amount) for u, o in zip(under, over))


def lerp_colour(first, second, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(first, second))


def hex_colour(text):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0)):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def get(self, x, y):
        return self.rows[y][x]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def fill(self, colour_at):
        """Sets every pixel to colour_at(x, y)."""
        for y in range(self.height):
            row = self.rows[y]
            for x in range(self.width):
                row[x] = colour_at(x, y)

    def paint(self, inside, colour, box=None, samples=4):
        """Lays colour over the pixels by how much of each the shape inside(x, y) covers (sampled)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, math.floor(x0)), max(0, math.floor(y0))
        x1, y1 = min(self.width, math.ceil(x1)), min(self.height, math.ceil(y1))
        offsets = [(i + 0.5) / samples for i in range(samples)]
        total = samples * samples
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = sum(1 for sy in offsets for sx in offsets if inside(x + sx, y + sy))
                if hits:
                    pixel_colour = colour(x, y) if callable(colour) else colour
                    self.rows[y][x] = mix(self.rows[y][x], pixel_colour, hits / total)

    def crop(self, x, y, width, height):
        part = Canvas(width, height)
        for row in range(height):
            part.rows[row] = list(self.rows[y + row][x:x + width])
        return part

    def paste(self, other, x, y):
        for row in range(other.height):
            for column in range(other.width):
                self.set(x + column, y + row, other.rows[row][column])

    def scaled_down(self, factor):
        """Every factor x factor block averaged into one pixel."""
        small = Canvas(self.width // factor, self.height // factor)
        area = factor * factor
        for y in range(small.height):
            for x in range(small.width):
                block = [self.rows[y * factor + j][x * factor + i] for j in range(factor) for i in range(factor)]
                small.rows[y][x] = tuple(round(sum(p[c] for p in block) / area) for c in range(len(block[0])))
        return small


def write_png(path, canvas, alpha=False):
    """RGB, or RGBA when alpha (the canvas then holds four-component colours)."""
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    channels = 4 if alpha else 3
    raw = bytearray()
    for row in canvas.rows:
        raw.append(0)
        for pixel in row:
            raw.extend(bytes(pixel[:channels]))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', canvas.width, canvas.height, 8, 6 if alpha else 2, 0, 0, 0)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    path.write_bytes(png + chunk(b'IEND', b''))


# Shapes as functions of a point: True inside.
def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x < right and top <= y < bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ring(cx, cy, radius, width):
    def inside(x, y):
        distance = math.hypot(x - cx, y - cy)
        return radius - width / 2 <= distance <= radius + width / 2
    return inside


def segment(ax, ay, bx, by, width):
    """A line of that width with round ends."""
    length2 = (bx - ax) ** 2 + (by - ay) ** 2

    def inside(x, y):
        t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2
        t = min(1.0, max(0.0, t))
        px, py = ax + t * (bx - ax), ay + t * (by - ay)
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        crossings = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                crossings = not crossings
        return crossings
    return inside
