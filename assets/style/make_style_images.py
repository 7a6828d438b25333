#!/usr/bin/env python3
# Writes the style sheet's images beside this file, one per colour scheme:
#   check-{light,dark}.xpm       the mark of a checked check box, accent ink
#                                on the accent fill of the box
#   arrow-down-{light,dark}.xpm  the combo box's arrow, ink on the panel
# Drawn at twice the size they are shown at, so they stay sharp at 2x; the
# edges are blended with the known fill (4x4 samples a pixel, 8 levels).
#   python3 assets/style/make_style_images.py
import math
import os

SCHEMES = {  # ui/theme.cpp's palette
    "light": {"panel": "#ffffff", "ink": "#1f2328", "accent": "#8a4b24", "accentInk": "#ffffff"},
    "dark": {"panel": "#211e1b", "ink": "#ebe7e3", "accent": "#d9a066", "accentInk": "#1e1209"},
}
LEVELS = 8
CHARS = ".abcdefghijk"


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rgb(hex_colour):
    return [int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)]


def polyline_xpm(name, width, height, points, half_width, fill, mark):
    f, m = rgb(fill), rgb(mark)
    colours = ["#%02x%02x%02x" % tuple(round(f[k] + (m[k] - f[k]) * level / LEVELS) for k in range(3))
               for level in range(LEVELS + 1)]
    rows = []
    for y in range(height):
        row = ""
        for x in range(width):
            covered = 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    d = min(segment_distance(px, py, *points[i], *points[i + 1]) for i in range(len(points) - 1))
                    covered += d <= half_width
            row += CHARS[round(covered / 16 * LEVELS)]
        rows.append(row)
    lines = ["/* XPM */", "/* %s; written by assets/style/make_style_images.py. */" % name,
             "static const char* %s[] = {" % name.replace("-", "_"),
             '"%d %d %d 1",' % (width, height, LEVELS + 1)]
    lines += ['"%s c %s",' % (CHARS[level], colours[level]) for level in range(LEVELS + 1)]
    lines += ['"%s"%s' % (row, "," if i < height - 1 else "") for i, row in enumerate(rows)]
    lines.append("};")
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, name + ".xpm"), "w") as out:
        out.write("\n".join(lines) + "\n")


for scheme, colours in SCHEMES.items():
    polyline_xpm("check-" + scheme, 32, 32, [(7.5, 16.5), (13.5, 22.5), (24.5, 10)], 2.0,
                 colours["accent"], colours["accentInk"])
    polyline_xpm("arrow-down-" + scheme, 20, 12, [(3, 3), (10, 9), (17, 3)], 1.4, colours["panel"], colours["ink"])
