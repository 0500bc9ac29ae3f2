#!/usr/bin/env python3
"""Draws Corvelle's icon: res/icons/hicolor/scalable/apps/corvelle.svg and a PNG at each usual size.

    python3 res/tools/make_icons.py

The files are committed; run this again after changing the drawing. The icon is a magnifying glass with a
play sign in its lens (the program finds movies and plays them) on a blue rounded square. Every shape is
given once, in a 256-unit square, and both the SVG and the PNGs are made from it; the PNGs are sampled
4 x 4 per pixel.
"""
import pathlib

from raster import Canvas, hex_colour, lerp_colour, polygon, ring, rounded_rect, segment, write_png

RES = pathlib.Path(__file__).resolve().parent.parent
ICONS = RES / 'icons' / 'hicolor'
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

# The drawing, in units of a 256 square.
TILE = (16, 16, 240, 240, 48)  # left, top, right, bottom, corner radius
TILE_TOP, TILE_BOTTOM = '#3f8cf3', '#1d4fae'
LENS = (110, 108, 64, 22)  # centre x, centre y, radius, ring width
HANDLE = (156, 154, 206, 204, 30)
PLAY = [(92, 78), (92, 138), (144, 108)]
WHITE = '#ffffff'
PLAY_COLOUR = '#ffb627'
GLASS = '#2c6ad0'  # the lens's inside, a little darker than the tile


def draw(size):
    scale = size / 256
    canvas = Canvas(size, size, (0, 0, 0, 0))
    top, bottom = hex_colour(TILE_TOP), hex_colour(TILE_BOTTOM)

    def layer(shape, colour):
        """Lays an opaque colour over the canvas, covering by how much of each pixel the shape holds."""
        samples = 4
        offsets = [(i + 0.5) / samples for i in range(samples)]
        for y in range(size):
            for x in range(size):
                hits = sum(1 for sy in offsets for sx in offsets if shape((x + sx) / scale, (y + sy) / scale))
                if not hits:
                    continue
                alpha = hits / (samples * samples)
                over = colour(x, y) if callable(colour) else hex_colour(colour)
                r, g, b, a = canvas.get(x, y)
                out_a = alpha + a / 255 * (1 - alpha)
                mixed = [round((o * alpha + u * a / 255 * (1 - alpha)) / out_a) for o, u in zip(over, (r, g, b))]
                canvas.set(x, y, (*mixed, round(out_a * 255)))

    layer(rounded_rect(*TILE), lambda x, y: lerp_colour(top, bottom, y / size))
    cx, cy, radius, width = LENS
    layer(rounded_rect(cx - radius, cy - radius, cx + radius, cy + radius, radius), GLASS)
    layer(polygon(PLAY), PLAY_COLOUR)
    layer(ring(cx, cy, radius, width), WHITE)
    layer(segment(*HANDLE), WHITE)
    return canvas


def svg():
    left, top, right, bottom, corner = TILE
    cx, cy, radius, width = LENS
    ax, ay, bx, by, handle = HANDLE
    play = ' '.join(f'{x},{y}' for x, y in PLAY)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Corvelle</title>
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{TILE_TOP}"/>
      <stop offset="1" stop-color="{TILE_BOTTOM}"/>
    </linearGradient>
  </defs>
  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" rx="{corner}" fill="url(#tile)"/>
  <circle cx="{cx}" cy="{cy}" r="{radius}" fill="{GLASS}"/>
  <polygon points="{play}" fill="{PLAY_COLOUR}"/>
  <circle cx="{cx}" cy="{cy}" r="{radius}" fill="none" stroke="{WHITE}" stroke-width="{width}"/>
  <line x1="{ax}" y1="{ay}" x2="{bx}" y2="{by}" stroke="{WHITE}" stroke-width="{handle}" stroke-linecap="round"/>
</svg>
"""


if __name__ == '__main__':
    scalable = ICONS / 'scalable' / 'apps' / 'corvelle.svg'
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(svg())
    for each in SIZES:
        write_png(ICONS / f'{each}x{each}' / 'apps' / 'corvelle.png', draw(each), alpha=True)
    print('wrote', ICONS)
