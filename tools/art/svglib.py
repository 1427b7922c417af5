"""Small helpers for writing the game's SVG art by code.

Every drawing is a list of SVG element strings inside a canvas of w x h pixels
(100 pixels = 1 world unit). `Sprite` collects them and writes the file; the
shape helpers return strings so drawings can be composed and transformed.
"""

import math

# One palette for the whole game: bright fills, one dark outline colour.
INK = "#2a1f3d"          # outlines, pupils
WHITE = "#ffffff"
CREAM = "#fff4dc"
YELLOW = "#ffd23f"
GOLD = "#f7b32b"
ORANGE = "#ff8c42"
RED = "#ef3e4a"
PINK = "#ff7eb6"
ROSE = "#ffb3d1"
PURPLE = "#9b5de5"
LILAC = "#c9a7ff"
BLUE = "#3a86ff"
SKY = "#7ad3ff"
TEAL = "#2ec4b6"
MINT = "#9ff2c9"
GREEN = "#7bd84a"
LEAF = "#3aa34a"
BROWN = "#a0643c"
TAN = "#e0b07a"
GREY = "#b8c4d6"
SLATE = "#5c6b87"
BLACK = "#1a1426"

OUT = 6  # default outline width in pixels for 100-150 px sprites


def f(v):
    """Formats a number compactly for SVG attributes."""
    if isinstance(v, float):
        s = f"{v:.2f}".rstrip("0").rstrip(".")
        return s if s not in ("-0", "") else "0"
    return str(v)


def attrs(fill=None, stroke=INK, sw=OUT, opacity=None, extra=""):
    parts = []
    parts.append(f'fill="{fill}"' if fill else 'fill="none"')
    if stroke and sw:
        parts.append(f'stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round" stroke-linecap="round"')
    if opacity is not None:
        parts.append(f'opacity="{f(opacity)}"')
    if extra:
        parts.append(extra)
    return " ".join(parts)


def circle(cx, cy, r, fill=None, stroke=INK, sw=OUT, opacity=None, extra=""):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" {attrs(fill, stroke, sw, opacity, extra)}/>'


def ellipse(cx, cy, rx, ry, fill=None, stroke=INK, sw=OUT, opacity=None, rot=0, extra=""):
    t = f' transform="rotate({f(rot)} {f(cx)} {f(cy)})"' if rot else ""
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" {attrs(fill, stroke, sw, opacity, extra)}{t}/>'


def rect(x, y, w, h, fill=None, stroke=INK, sw=OUT, rx=0, opacity=None, extra=""):
    return (f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(rx)}" '
            f'{attrs(fill, stroke, sw, opacity, extra)}/>')


def path(d, fill=None, stroke=INK, sw=OUT, opacity=None, extra=""):
    return f'<path d="{d}" {attrs(fill, stroke, sw, opacity, extra)}/>'


def poly(points, fill=None, stroke=INK, sw=OUT, opacity=None, closed=True):
    d = "M" + " L".join(f"{f(x)} {f(y)}" for x, y in points) + (" Z" if closed else "")
    return path(d, fill, stroke, sw, opacity)


def line(x1, y1, x2, y2, stroke=INK, sw=OUT, opacity=None):
    return path(f"M{f(x1)} {f(y1)} L{f(x2)} {f(y2)}", None, stroke, sw, opacity)


def group(items, transform="", opacity=None, extra=""):
    t = f' transform="{transform}"' if transform else ""
    o = f' opacity="{f(opacity)}"' if opacity is not None else ""
    e = f" {extra}" if extra else ""
    return f"<g{t}{o}{e}>" + "".join(items) + "</g>"


def text(x, y, s, size=48, fill=INK, weight="bold", anchor="middle", stroke=None, sw=0, family="DejaVu Sans"):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    st = f' stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round" paint-order="stroke"' if stroke else ""
    return (f'<text x="{f(x)}" y="{f(y)}" font-family="{family}" font-size="{f(size)}" '
            f'font-weight="{weight}" text-anchor="{anchor}" fill="{fill}"{st}>{s}</text>')


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r, fill=YELLOW, stroke=INK, sw=OUT, inner=0.48, rot=-90):
    return poly(star_points(cx, cy, r, r * inner, 5, rot), fill, stroke, sw)


def rounded_star(cx, cy, r, fill=YELLOW, stroke=INK, sw=OUT, inner=0.5, rot=-90):
    """A star with softened points (quadratic corners), friendlier than `star`."""
    pts = star_points(cx, cy, r, r * inner, 5, rot)
    n = len(pts)
    d = ""
    for i in range(n):
        p0 = pts[i - 1]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        a = (p1[0] + (p0[0] - p1[0]) * 0.18, p1[1] + (p0[1] - p1[1]) * 0.18)
        b = (p1[0] + (p2[0] - p1[0]) * 0.18, p1[1] + (p2[1] - p1[1]) * 0.18)
        d += ("M" if i == 0 else " L") + f"{f(a[0])} {f(a[1])} Q{f(p1[0])} {f(p1[1])} {f(b[0])} {f(b[1])}"
    d += " Z"
    return path(d, fill, stroke, sw)


def eye(cx, cy, r, look=(-0.35, 0.05), sw=4):
    """A cartoon eye: white with outline, dark pupil looking left by default, glint."""
    px, py = cx + look[0] * r, cy + look[1] * r
    return (circle(cx, cy, r, WHITE, INK, sw)
            + circle(px, py, r * 0.55, BLACK, None, 0)
            + circle(px - r * 0.18, py - r * 0.22, r * 0.2, WHITE, None, 0))


def dot_eye(cx, cy, r):
    return circle(cx, cy, r, BLACK, None, 0) + circle(cx - r * 0.3, cy - r * 0.35, r * 0.35, WHITE, None, 0)


def smile(cx, cy, w, depth=None, sw=4, fill=None):
    depth = depth if depth is not None else w * 0.45
    return path(f"M{f(cx - w / 2)} {f(cy)} Q{f(cx)} {f(cy + depth)} {f(cx + w / 2)} {f(cy)}", fill, INK, sw)


def blush(cx, cy, rx, ry=None, color=PINK, opacity=0.55):
    return ellipse(cx, cy, rx, ry if ry else rx * 0.6, color, None, 0, opacity)


def shine(cx, cy, rx, ry, rot=-30, opacity=0.7):
    return ellipse(cx, cy, rx, ry, WHITE, None, 0, opacity, rot)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    """Mixes two #rrggbb colours."""
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(lerp(x, y, t)):02x}" for x, y in zip(a, b))


def darker(c, t=0.25):
    return mix(c, "#000000", t)


def lighter(c, t=0.35):
    return mix(c, "#ffffff", t)


class Sprite:
    """One SVG canvas; `svg()` returns the document text."""

    def __init__(self, w, h, defs=""):
        self.w, self.h = w, h
        self.items = []
        self.defs = defs

    def add(self, *items):
        self.items.extend(items)
        return self

    def svg(self):
        d = f"<defs>{self.defs}</defs>" if self.defs else ""
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">{d}' + "".join(self.items) + "</svg>\n")


def linear_gradient(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"/>' for o, c in stops)
    return (f'<linearGradient id="{gid}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}">{s}</linearGradient>')


def radial_gradient(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}" stop-opacity="{f(op)}"/>' for o, c, op in stops)
    return f'<radialGradient id="{gid}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}">{s}</radialGradient>'
