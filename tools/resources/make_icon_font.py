#!/usr/bin/python3
"""Builds the demo brand's icon font "PulsetideIcons" (a TrueType file) with the glyphs the
screens draw in the icon font. Needs Debian's python3-fontforge, only to regenerate the
committed font:  /usr/bin/python3 tools/resources/make_icon_font.py Resources/fonts
"""
import math
import os
import sys

import fontforge

EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 1000


def polygon(pen, points):
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()


def rect(pen, x0, y0, x1, y1):
    polygon(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)])


def ring(pen, cx, cy, r_out, r_in, steps=32):
    outer = [(cx + r_out * math.cos(2 * math.pi * i / steps),
              cy + r_out * math.sin(2 * math.pi * i / steps)) for i in range(steps)]
    polygon(pen, [(round(x), round(y)) for x, y in outer])
    if r_in > 0:
        inner = [(cx + r_in * math.cos(-2 * math.pi * i / steps),
                  cy + r_in * math.sin(-2 * math.pi * i / steps)) for i in range(steps)]
        polygon(pen, [(round(x), round(y)) for x, y in inner])


def share(pen):
    # A tray with an arrow leaving it upwards.
    rect(pen, 150, -50, 850, 10)
    rect(pen, 150, 10, 210, 400)
    rect(pen, 790, 10, 850, 400)
    rect(pen, 470, 150, 530, 620)
    polygon(pen, [(320, 560), (500, 760), (680, 560), (620, 560), (500, 690), (380, 560)])


def outline_triangle_up(pen):  # U+25B3
    polygon(pen, [(100, 0), (500, 700), (900, 0)])
    polygon(pen, [(230, 70), (770, 70), (500, 540)])


def pause_bars(pen):  # U+2551
    rect(pen, 300, -200, 400, 800)
    rect(pen, 600, -200, 700, 800)


def play(pen):  # U+25B6
    polygon(pen, [(200, 0), (200, 700), (850, 350)])


def outline_play(pen):  # U+25BB
    polygon(pen, [(200, 50), (200, 650), (850, 350)])
    polygon(pen, [(270, 160), (690, 350), (270, 540)])


def notes(pen):  # U+266B
    ring(pen, 260, 80, 120, 0)
    ring(pen, 700, 160, 120, 0)
    rect(pen, 320, 80, 380, 700)
    rect(pen, 760, 160, 820, 780)
    polygon(pen, [(320, 640), (320, 720), (820, 800), (820, 720)])


def video_camera(pen):  # U+1F4F9
    rect(pen, 80, 100, 650, 550)
    polygon(pen, [(650, 250), (650, 400), (920, 530), (920, 120)])


def info(pen):  # U+2139
    ring(pen, 500, 650, 80, 0)
    rect(pen, 440, 0, 560, 480)
    rect(pen, 360, 0, 640, 60)


def warning(pen):  # U+26A0
    polygon(pen, [(60, 0), (500, 760), (940, 0)])
    polygon(pen, [(450, 80), (550, 80), (550, 180), (450, 180)])
    polygon(pen, [(460, 250), (540, 250), (560, 560), (440, 560)])


def skip_back(pen):  # U+23EE
    rect(pen, 120, 50, 200, 650)
    polygon(pen, [(540, 50), (200, 350), (540, 650)])
    polygon(pen, [(880, 50), (540, 350), (880, 650)])


def skip_forward(pen):  # U+23ED
    polygon(pen, [(120, 50), (460, 350), (120, 650)])
    polygon(pen, [(460, 50), (800, 350), (460, 650)])
    rect(pen, 800, 50, 880, 650)


GLYPHS = {
    0xEE00: ("share", share),
    0x25B3: ("triangle_outline", outline_triangle_up),
    0x2551: ("pause", pause_bars),
    0x25B6: ("play", play),
    0x25BB: ("play_outline", outline_play),
    0x266B: ("notes", notes),
    0x1F4F9: ("video", video_camera),
    0x2139: ("info", info),
    0x26A0: ("warning", warning),
    0x23EE: ("previous", skip_back),
    0x23ED: ("next", skip_forward),
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.familyname = "PulsetideIcons"
    font.fontname = "PulsetideIcons"
    font.fullname = "PulsetideIcons"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = "Pulsetide demo brand"

    space = font.createChar(0x20, "space")
    space.width = ADVANCE // 3

    for codepoint, (name, draw) in sorted(GLYPHS.items()):
        glyph = font.createChar(codepoint, name)
        draw(glyph.glyphPen())
        glyph.width = ADVANCE
        glyph.removeOverlap()
        glyph.correctDirection()

    path = os.path.join(out_dir, "PulsetideIcons.ttf")
    font.generate(path)
    print(path)


if __name__ == "__main__":
    main()
