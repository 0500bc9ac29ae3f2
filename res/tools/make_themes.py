#!/usr/bin/env python3
"""Draws Corvelle's own themes into res/skin/<name>/: theme.ini and its images.

    python3 res/tools/make_themes.py

The files are committed; run this again after changing a colour or a shape here. Each theme is drawn
from one picture of a whole window frame, which is cut into the strips the skin engine tiles back
together (the fixed ends and middle slices named in theme.ini), so that the frame looks the same at any
window size. Magenta (255, 0, 255) is the key colour: the title bar's rounded corners and the push
buttons' corners are cut out of the window with it, and a caption button's image shows the title bar
wherever it is magenta.
"""
import math
import pathlib
from dataclasses import dataclass

from raster import Canvas, hex_colour, lerp_colour, mix, rounded_rect, segment, write_png

RES = pathlib.Path(__file__).resolve().parent.parent
KEY = (255, 0, 255)

TITLE = 26          # the title bar's height
BORDER = 5          # the left, right and bottom borders
CORNER = 7          # radius of the title bar's rounded top corners
TOP_LEFT_PART = 12  # fixed columns of the Top image before its middle slice
TOP_RIGHT_PART = 108  # fixed columns after it: the caption stops here, clear of three buttons
MIDDLE = 16         # middle slices, tiled along each strip
BOTTOM_PART = 2
BUTTON_W, BUTTON_H, BUTTON_Y, BUTTON_GAP = 30, 20, 3, 2
FACE_W, FACE_H, FACE_RADIUS = 18, 22, 4
# Where each caption button's left edge lies, counted from the window's right edge.
CLOSE_X = BORDER + BUTTON_GAP + BUTTON_W
MAXIMIZE_X = CLOSE_X + BUTTON_GAP + BUTTON_W
MINIMIZE_X = MAXIMIZE_X + BUTTON_GAP + BUTTON_W
# The window the frame picture is drawn for; any size wider than the fixed parts would do.
PICTURE_W, PICTURE_H = 420, 300


@dataclass
class State:
    outline: str
    title_top: str
    title_bottom: str
    highlight: str  # the row under the outline at the top
    border: str
    inner: str      # the line around the client area
    text: str


@dataclass
class Face:
    border: str
    top: str
    bottom: str


@dataclass
class Theme:
    name: str
    description: str
    active: State
    inactive: State
    glyph: str
    hover: str
    pressed: str
    close_hover: str
    close_pressed: str
    faces: list  # normal, pressed, disabled, hot or focused, unused


THEMES = [
    Theme('normalstyle', 'the default: a light, calm frame',
          active=State('#7d8896', '#f8fafc', '#e3e8ef', '#ffffff', '#e3e8ef', '#c3ccd7', '#1d2733'),
          inactive=State('#a9b0b9', '#f7f8fa', '#eef0f3', '#ffffff', '#eef0f3', '#d4d9df', '#8a939e'),
          glyph='#3b4654', hover='#d3dae4', pressed='#bcc6d3', close_hover='#e0473c', close_pressed='#b8352c',
          faces=[Face('#a3adb9', '#fdfdfe', '#eceff3'), Face('#7b8898', '#d5dce5', '#dde3ea'),
                 Face('#cdd2d8', '#f5f6f7', '#f1f2f4'), Face('#3f7fd6', '#f4f8fe', '#e4eefb'),
                 Face('#a3adb9', '#fdfdfe', '#eceff3')]),
    Theme('nightstyle', 'a dark frame around the light window',
          active=State('#0c0e11', '#353a43', '#282c33', '#454b55', '#282c33', '#16181c', '#e9edf2'),
          inactive=State('#202328', '#3b4048', '#33373e', '#474c54', '#33373e', '#25282d', '#8f96a0'),
          glyph='#ccd3dc', hover='#47505c', pressed='#5a6472', close_hover='#d93b30', close_pressed='#a92e26',
          faces=[Face('#4f5a68', '#e2e6eb', '#cdd3db'), Face('#3a4350', '#b3bcc8', '#bcc4cf'),
                 Face('#b2b8c0', '#e8eaed', '#e2e5e8'), Face('#2f6fcc', '#e6eefa', '#d3e1f5'),
                 Face('#4f5a68', '#e2e6eb', '#cdd3db')]),
]


def frame_pixel(state, x, y, width, height):
    """The colour of (x, y) in the frame of a window of that size (KEY where the window is cut out)."""
    colour = {k: hex_colour(v) for k, v in vars(state).items()}
    for centre_x in (CORNER, width - CORNER):
        in_corner = (x < CORNER) if centre_x == CORNER else (x >= width - CORNER)
        if y < CORNER and in_corner:
            distance = math.hypot(x + 0.5 - centre_x, y + 0.5 - CORNER)
            if distance > CORNER:
                return KEY
            if distance > CORNER - 1.2:
                return colour['outline']
    if x == 0 or x == width - 1 or y == 0 or y == height - 1:
        return colour['outline']
    if (x == BORDER - 1 or x == width - BORDER) and TITLE - 1 <= y <= height - BORDER:
        return colour['inner']
    if (y == TITLE - 1 or y == height - BORDER) and BORDER - 1 <= x <= width - BORDER:
        return colour['inner']
    if y == 1:
        return colour['highlight']
    if y < TITLE:
        return lerp_colour(colour['title_top'], colour['title_bottom'], (y - 1) / (TITLE - 2))
    return colour['border']


def frame_picture(state):
    picture = Canvas(PICTURE_W, PICTURE_H)
    picture.fill(lambda x, y: frame_pixel(state, x, y, PICTURE_W, PICTURE_H))
    return picture


def two_states(theme, make, horizontal_halves):
    """An image whose first half (rows or columns) is the active state and second the inactive one."""
    active, inactive = make(frame_picture(theme.active)), make(frame_picture(theme.inactive))
    if horizontal_halves:
        both = Canvas(active.width, active.height * 2)
        both.paste(active, 0, 0)
        both.paste(inactive, 0, active.height)
    else:
        both = Canvas(active.width * 2, active.height)
        both.paste(active, 0, 0)
        both.paste(inactive, active.width, 0)
    return both


def strip_columns(picture, columns, rows):
    part = Canvas(len(columns), len(rows))
    for j, y in enumerate(rows):
        for i, x in enumerate(columns):
            part.rows[j][i] = picture.get(x, y)
    return part


def top_image(picture):
    # The engine draws the Top image from the left border on, leaves its last column out and lets its
    # second-to-last column meet the right border.
    width = TOP_LEFT_PART + MIDDLE + TOP_RIGHT_PART
    middle_x = PICTURE_W // 2
    columns = []
    for c in range(width):
        if c < TOP_LEFT_PART:
            columns.append(BORDER + c)
        elif c < TOP_LEFT_PART + MIDDLE:
            columns.append(middle_x)
        else:
            columns.append(min(PICTURE_W - BORDER - width + 2 + c, PICTURE_W - BORDER))
    return strip_columns(picture, columns, range(TITLE))


def side_rows():
    return list(range(TITLE)) + [PICTURE_H // 2] * MIDDLE + list(range(PICTURE_H - BORDER, PICTURE_H))


def left_image(picture):
    return strip_columns(picture, range(BORDER), side_rows())


def right_image(picture):
    return strip_columns(picture, range(PICTURE_W - BORDER, PICTURE_W), side_rows())


def bottom_image(picture):
    columns = [BORDER + c for c in range(BOTTOM_PART)] + [PICTURE_W // 2] * MIDDLE
    columns += [PICTURE_W - BORDER - BOTTOM_PART + c for c in range(BOTTOM_PART)]
    return strip_columns(picture, columns, range(PICTURE_H - BORDER, PICTURE_H))


# Glyphs of the caption buttons, in a frame of BUTTON_W x BUTTON_H; each a list of (shape, box) to paint.
def close_glyph():
    return [segment(10.6, 5.6, 19.4, 14.4, 1.35), segment(19.4, 5.6, 10.6, 14.4, 1.35)]


def square(left, top, size):
    outer = rounded_rect(left, top, left + size, top + size, 0.01)
    inner = rounded_rect(left + 1, top + 1, left + size - 1, top + size - 1, 0.01)
    return lambda x, y: outer(x, y) and not inner(x, y)


def maximize_glyph():
    return [square(10, 5, 10)]


def minimize_glyph():
    return [rounded_rect(10, 10, 20, 11, 0.01)]


def caption_button(theme, glyph_shapes, hover, pressed, glyph_hot):
    """Three frames: normal (the title bar shows through), pressed, hover."""
    title = hex_colour(theme.active.title_top), hex_colour(theme.active.title_bottom)
    image = Canvas(BUTTON_W * 3, BUTTON_H, KEY)
    for frame, background in enumerate([None, hex_colour(pressed), hex_colour(hover)]):
        left = frame * BUTTON_W
        tile = Canvas(BUTTON_W, BUTTON_H, KEY)
        if background is not None:
            # Hard edges: a pixel blended with the key colour would show pink on the title bar.
            shape = rounded_rect(0, 0, BUTTON_W, BUTTON_H, 4)
            for y in range(BUTTON_H):
                for x in range(BUTTON_W):
                    if shape(x + 0.5, y + 0.5):
                        tile.set(x, y, background)
        glyph = hex_colour(theme.glyph) if background is None else hex_colour(glyph_hot)

        def under(x, y, background=background):
            if background is not None and tile.get(x, y) != KEY:
                return tile.get(x, y)
            row = BUTTON_Y + y
            return lerp_colour(title[0], title[1], (row - 1) / (TITLE - 2))
        glyph_layer = Canvas(BUTTON_W, BUTTON_H, (0, 0, 0))  # green: how much of a pixel the glyph covers
        for shape in glyph_shapes:
            glyph_layer.paint(shape, (0, 255, 0), samples=4)
        for y in range(BUTTON_H):
            for x in range(BUTTON_W):
                _, amount, _ = glyph_layer.get(x, y)
                if amount:
                    tile.set(x, y, mix(under(x, y), glyph, amount / 255))
        image.paste(tile, left, 0)
    return image


def restore_glyph_parts():
    back = square(12, 5, 8)
    front = square(10, 7, 8)
    front_area = rounded_rect(10, 7, 18, 15, 0.01)
    return [lambda x, y: (back(x, y) and not front_area(x, y)) or front(x, y)]


def face_image(theme):
    image = Canvas(FACE_W * len(theme.faces), FACE_H, KEY)
    outer = rounded_rect(0, 0, FACE_W, FACE_H, FACE_RADIUS)
    inner = rounded_rect(1, 1, FACE_W - 1, FACE_H - 1, FACE_RADIUS - 1)
    for index, face in enumerate(theme.faces):
        border, top, bottom = hex_colour(face.border), hex_colour(face.top), hex_colour(face.bottom)
        for y in range(FACE_H):
            fill = lerp_colour(top, bottom, y / (FACE_H - 1))
            for x in range(FACE_W):
                px, py = x + 0.5, y + 0.5
                if inner(px, py):
                    colour = fill
                elif outer(px, py):
                    colour = border
                else:
                    continue
                image.set(index * FACE_W + x, y, colour)
    return image


def theme_ini(theme):
    return f"""; {theme.name}: {theme.description}. Corvelle's own theme, drawn by res/tools/make_themes.py.
[Personality]
Top=top.png
Left=left.png
Right=right.png
Bottom=bottom.png
TopTopHeight={TOP_LEFT_PART}
TopBotHeight={TOP_RIGHT_PART}
LeftTopHeight={TITLE}
LeftBotHeight={BORDER}
RightTopHeight={TITLE}
RightBotHeight={BORDER}
BottomTopHeight={BOTTOM_PART}
BottomBotHeight={BOTTOM_PART}
ButtonCount=4
ButtonImgCount=3
TextShift={BORDER + 16 + 6}
TextShiftVert=0
UsesTran=1

[Button0]
ButtonImage=close.png
Action=0
XCoord={CLOSE_X}
YCoord={BUTTON_Y}

[Button1]
ButtonImage=maximize.png
Action=1
XCoord={MAXIMIZE_X}
YCoord={BUTTON_Y}

[Button2]
ButtonImage=restore.png
Action=1
XCoord={MAXIMIZE_X}
YCoord={BUTTON_Y}

[Button3]
ButtonImage=minimize.png
Action=2
XCoord={MINIMIZE_X}
YCoord={BUTTON_Y}

[Colours]
TitleText={' '.join(str(c) for c in hex_colour(theme.active.text))}
InactiveTitleText={' '.join(str(c) for c in hex_colour(theme.inactive.text))}
TransColor=255 0 255

[Buttons]
Bitmap=button.png
TopHeight={FACE_RADIUS + 1}
BottomHeight={FACE_RADIUS + 1}
LeftWidth={FACE_RADIUS + 1}
RightWidth={FACE_RADIUS + 1}
"""


def make(theme):
    folder = RES / 'skin' / theme.name
    write_png(folder / 'top.png', two_states(theme, top_image, True))
    write_png(folder / 'left.png', two_states(theme, left_image, False))
    write_png(folder / 'right.png', two_states(theme, right_image, False))
    write_png(folder / 'bottom.png', two_states(theme, bottom_image, True))
    write_png(folder / 'close.png', caption_button(theme, close_glyph(), theme.close_hover, theme.close_pressed,
                                                   '#ffffff'))
    write_png(folder / 'maximize.png', caption_button(theme, maximize_glyph(), theme.hover, theme.pressed,
                                                      theme.glyph))
    write_png(folder / 'restore.png', caption_button(theme, restore_glyph_parts(), theme.hover, theme.pressed,
                                                     theme.glyph))
    write_png(folder / 'minimize.png', caption_button(theme, minimize_glyph(), theme.hover, theme.pressed,
                                                      theme.glyph))
    write_png(folder / 'button.png', face_image(theme))
    (folder / 'theme.ini').write_text(theme_ini(theme))


if __name__ == '__main__':
    for each in THEMES:
        make(each)
        print('wrote', RES / 'skin' / each.name)
