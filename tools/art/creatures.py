"""The enemies: cute creatures drawn facing left, each as a function of the
animation phase t in [0, 1).

Sprites are tight around the creature because the game sizes an enemy's hit
box from its still sprite. Facing left matters: a "line" or "sin" enemy's
first sideways journey goes left at positive scale, the way back is mirrored.
"""

import math
from svglib import *  # noqa: F401,F403
import registry

TAU = 2 * math.pi


def s(t, k=1.0, ph=0.0):
    return math.sin(TAU * (t * k + ph))


def bird(body, belly, wing):
    def draw(t):
        sp = Sprite(160, 140)
        flap = s(t)  # -1..1
        # tail
        sp.add(poly([(118, 72), (152, 52), (148, 78), (156, 96), (118, 88)], darker(body, 0.1)))
        # back wing (behind body)
        sp.add(ellipse(96, 60 - 14 * flap, 28, 14, darker(wing, 0.15), rot=-25 - 30 * flap))
        sp.add(ellipse(80, 78, 48, 40, body))
        sp.add(ellipse(72, 92, 30, 20, belly, None, 0))
        # beak
        sp.add(poly([(36, 70), (12, 78), (36, 86)], ORANGE, sw=5))
        sp.add(eye(54, 64, 11))
        sp.add(blush(58, 86, 8))
        # front wing
        sp.add(ellipse(92, 74 - 18 * flap, 30, 15, wing, rot=-20 - 35 * flap))
        # crest
        sp.add(path("M70 40 Q72 22 84 24 Q78 30 80 40", body, sw=5))
        # feet
        sp.add(line(72, 117, 70, 128, ORANGE, 5), line(88, 117, 90, 128, ORANGE, 5))
        return sp
    return draw


def bee(t):
    sp = Sprite(160, 130)
    flap = s(t, 1)
    # wings
    for dx, ph in ((0, 0), (22, 0.25)):
        ry = 22 + 8 * s(t, 1, ph)
        sp.add(ellipse(82 + dx, 38 - ry * 0.4, 18, ry, "#dff6ff", INK, 4, 0.9, rot=20))
    sp.add('<clipPath id="beebody"><ellipse cx="84" cy="78" rx="52" ry="36"/></clipPath>')
    sp.add(ellipse(84, 78, 52, 36, YELLOW))
    sp.add(group([rect(82, 30, 14, 100, BLACK, None, 0), rect(108, 30, 14, 100, BLACK, None, 0)],
                 extra='clip-path="url(#beebody)"'))
    sp.add(ellipse(84, 78, 52, 36, None))
    sp.add(poly([(134, 76), (152, 80), (134, 86)], BLACK, sw=4))
    sp.add(path("M50 48 Q40 22 30 20", None, INK, 4), circle(30, 20, 5, BLACK, None, 0))
    sp.add(path("M60 46 Q58 24 50 14", None, INK, 4), circle(50, 14, 5, BLACK, None, 0))
    sp.add(eye(56, 70, 12))
    sp.add(smile(52, 92, 16))
    sp.add(blush(70, 92, 8))
    _ = flap
    return sp


def butterfly(c1, c2):
    def draw(t):
        sp = Sprite(150, 140)
        k = 0.45 + 0.55 * abs(math.cos(TAU * t / 2 + 0.3))  # wing opening 0.45..1
        wings = [
            path("M75 70 C45 10 5 20 12 52 C16 72 50 76 75 74 Z", c1),
            path("M75 74 C45 80 20 110 40 126 C58 136 72 106 75 80 Z", c2),
            circle(36, 48, 10, lighter(c1, 0.5), None, 0),
            circle(48, 112, 7, lighter(c2, 0.5), None, 0),
        ]
        sp.add(group(wings, f"translate(75 0) scale({f(k)} 1) translate(-75 0)"))
        sp.add(group(wings, f"translate(75 0) scale({f(-k)} 1) translate(-75 0)"))
        sp.add(ellipse(75, 84, 9, 34, SLATE))
        sp.add(circle(75, 48, 14, SLATE))
        sp.add(path("M70 36 Q60 14 52 12", None, INK, 4), path("M80 36 Q90 14 98 12", None, INK, 4))
        sp.add(dot_eye(69, 47, 4), dot_eye(81, 47, 4))
        return sp
    return draw


def balloon(color):
    def draw(t):
        sp = Sprite(110, 170)
        sway = 8 * s(t)
        sp.add(path(f"M55 112 Q{f(45 + sway)} 132 55 146 Q{f(65 - sway)} 158 55 168", None, INK, 4))
        sp.add(poly([(49, 116), (61, 116), (55, 106)], darker(color, 0.15), sw=4))
        sp.add(path("M55 108 C10 100 4 60 10 40 C18 10 92 10 100 40 C106 60 100 100 55 108 Z", color))
        sp.add(shine(32, 40, 10, 18, 25))
        sp.add(dot_eye(42, 60, 6), dot_eye(68, 60, 6))
        sp.add(smile(55, 76, 20))
        sp.add(blush(33, 74, 8), blush(77, 74, 8))
        return sp
    return draw


def ladybug(t):
    sp = Sprite(150, 130)
    leg = 6 * s(t)
    for i, x in enumerate((60, 82, 104)):
        d = leg if i % 2 == 0 else -leg
        sp.add(line(x, 100, x + d - 6, 122, INK, 6))
    sp.add(circle(34, 76, 26, BLACK))
    sp.add(path("M38 52 Q34 26 22 22", None, INK, 4), path("M30 56 Q18 36 8 38", None, INK, 4))
    sp.add(circle(22, 22, 4, BLACK, None, 0), circle(8, 38, 4, BLACK, None, 0))
    sp.add(eye(24, 70, 10))
    sp.add(path("M14 88 Q20 94 26 88", None, WHITE, 3))
    sp.add(ellipse(86, 72, 52, 44, RED))
    sp.add(line(50, 60, 136, 80, INK, 5))
    for cx, cy, r in ((72, 56, 9), (104, 60, 8), (82, 90, 10), (114, 90, 7)):
        sp.add(circle(cx, cy, r, BLACK, None, 0))
    sp.add(shine(70, 44, 12, 6, -15, 0.6))
    return sp


def cloud_puff(color, cheek=PINK):
    """A cloud creature in a strong colour with a darker belly and a golden lightning bolt, so it
    never passes for one of the white clouds of the scenery behind it."""
    def draw(t):
        sp = Sprite(170, 120)
        q = 1 + 0.04 * s(t)
        belly = darker(color, 0.22)
        parts = [circle(50, 70, 32, color, None, 0), circle(88, 52, 40, color, None, 0),
                 circle(126, 70, 32, color, None, 0), rect(40, 62, 96, 44, color, None, 0, rx=22),
                 rect(40, 84, 96, 22, belly, None, 0, rx=11)]
        outline = [circle(50, 70, 32, None, INK, 12), circle(88, 52, 40, None, INK, 12),
                   circle(126, 70, 32, None, INK, 12), rect(40, 62, 96, 44, None, INK, 12, rx=22)]
        body = group(outline + parts)
        sp.add(group([body], f"translate(88 100) scale({f(q)} {f(2 - q)}) translate(-88 -100)"))
        sp.add(dot_eye(72, 66, 6), dot_eye(104, 66, 6))
        sp.add(smile(88, 80, 16))
        sp.add(blush(62, 82, 9, color=cheek), blush(114, 82, 9, color=cheek))
        sp.add(shine(70, 36, 14, 7, -10, 0.8))
        sp.add(poly([(140, 40), (156, 40), (148, 56), (160, 56), (138, 84), (144, 62), (132, 62)], YELLOW, INK, 4))
        return sp
    return draw


def dragonfly(t):
    sp = Sprite(170, 120)
    k = 0.55 + 0.45 * abs(s(t, 0.5))
    for cx, rot in ((80, -20), (100, 20)):
        sp.add(group([ellipse(cx, 40, 14, 34, "#d9f7ff", INK, 4, 0.9, rot)],
                     f"translate(0 62) scale(1 {f(k)}) translate(0 -62)"))
    sp.add(path("M70 62 L160 58 Q166 62 160 66 Z", TEAL, sw=5))
    for x in (100, 118, 136):
        sp.add(line(x, 58, x, 66, INK, 3))
    sp.add(ellipse(74, 62, 22, 16, TEAL))
    sp.add(circle(42, 60, 22, mix(TEAL, SKY, 0.5)))
    sp.add(eye(34, 52, 11), eye(50, 50, 9, (-0.4, 0.1)))
    sp.add(smile(34, 72, 12, 5))
    for cx, rot in ((76, -160), (96, 160)):
        sp.add(group([ellipse(cx, 84, 12, 30, "#e9fbff", INK, 4, 0.85, rot)],
                     f"translate(0 62) scale(1 {f(k)}) translate(0 -62)"))
    return sp


def fish(body, fin):
    def draw(t):
        sp = Sprite(170, 120)
        wag = 14 * s(t)
        sp.add(group([poly([(124, 60), (162, 30), (154, 60), (162, 92)], fin)], f"rotate({f(wag)} 124 60)"))
        sp.add(path("M92 26 Q108 6 124 20 L116 34 Z", fin, sw=5))
        sp.add(ellipse(80, 62, 58, 40, body))
        sp.add('<clipPath id="fishb"><ellipse cx="80" cy="62" rx="58" ry="40"/></clipPath>')
        sp.add(group([rect(88, 10, 14, 110, WHITE, INK, 4), rect(56, 10, 12, 110, WHITE, INK, 4)],
                     extra='clip-path="url(#fishb)"'))
        sp.add(ellipse(80, 62, 58, 40, None))
        sp.add(path(f"M84 70 Q{f(98 + wag * 0.3)} 86 110 74", fin, sw=4))
        sp.add(eye(46, 52, 12))
        sp.add(path("M26 74 Q32 80 38 74", None, INK, 4))
        sp.add(blush(52, 76, 7))
        return sp
    return draw


def jellyfish(t):
    sp = Sprite(130, 170)
    p = s(t)
    w = 1 + 0.08 * p
    for i, x in enumerate((34, 52, 70, 88, 102)):
        ph = i * 0.2
        d = f"M{x} 80"
        for j in range(1, 5):
            y = 80 + j * 20
            xx = x + 8 * math.sin(TAU * (t + ph) + j)
            d += f" Q{f(xx + 8)} {f(y - 10)} {f(xx)} {y}"
        sp.add(path(d, None, mix(PINK, PURPLE, 0.3), 7))
    bell = path("M12 84 C8 20 122 20 118 84 Q104 74 90 86 Q76 74 65 86 Q54 74 40 86 Q26 74 12 84 Z", ROSE)
    sp.add(group([bell], f"translate(65 84) scale({f(w)} {f(2 - w)}) translate(-65 -84)"))
    sp.add(shine(40, 40, 12, 7, -30))
    sp.add(dot_eye(50, 60, 6), dot_eye(80, 60, 6))
    sp.add(smile(65, 70, 14, 6))
    sp.add(blush(38, 70, 7, color=PINK), blush(92, 70, 7, color=PINK))
    return sp


def puffer(t):
    sp = Sprite(150, 150)
    r = 50 + 4 * s(t)
    for i in range(14):
        a = TAU * i / 14
        x1, y1 = 75 + r * math.cos(a), 75 + r * math.sin(a)
        x2, y2 = 75 + (r + 16) * math.cos(a), 75 + (r + 16) * math.sin(a)
        b = 0.16
        sp.add(poly([(75 + r * math.cos(a - b), 75 + r * math.sin(a - b)), (x2, y2),
                     (75 + r * math.cos(a + b), 75 + r * math.sin(a + b))], CREAM, sw=4))
        _ = (x1, y1)
    sp.add(circle(75, 75, r, YELLOW))
    sp.add(ellipse(80, 95, r * 0.65, r * 0.4, CREAM, None, 0))
    sp.add(poly([(116, 78), (136, 64), (136, 92)], ORANGE, sw=4))
    sp.add(eye(56, 62, 12), eye(84, 60, 10))
    sp.add(circle(56, 92, 7, ORANGE, INK, 4))
    sp.add(blush(80, 82, 8))
    return sp


def octopus(t):
    sp = Sprite(150, 162)
    for i, x in enumerate((30, 52, 75, 98, 120)):
        sw_ = 10 * math.sin(TAU * t + i)
        sp.add(path(f"M{x} 84 Q{f(x + sw_)} 116 {f(x - sw_ * 0.6)} 138 Q{f(x + 10)} 142 {f(x + 8)} 132",
                    None, INK, 20))
        sp.add(path(f"M{x} 84 Q{f(x + sw_)} 116 {f(x - sw_ * 0.6)} 138 Q{f(x + 10)} 142 {f(x + 8)} 132",
                    None, PURPLE, 10))
    sp.add(path("M20 92 C10 20 140 20 130 92 Q75 104 20 92 Z", PURPLE))
    sp.add(circle(48, 40, 6, LILAC, None, 0), circle(100, 36, 8, LILAC, None, 0))
    sp.add(eye(56, 66, 12), eye(90, 66, 12))
    sp.add(smile(73, 84, 16))
    sp.add(blush(40, 82, 8), blush(106, 82, 8))
    return sp


def bubble(t):
    """A soap-bubble creature: pink and lilac with a rainbow rim, unlike the faint white rings of
    the reef behind it."""
    sp = Sprite(120, 120)
    wob = 1 + 0.04 * s(t)
    sp.add(ellipse(60, 60, 52 * wob, 52 / wob, "#f4b6ff", INK, 6))
    sp.add(ellipse(60, 66, 40 * wob, 34 / wob, "#d99bff", None, 0, 0.8))
    sp.add(ellipse(60, 60, 45 * wob, 45 / wob, None, YELLOW, 4, 0.9))
    sp.add(ellipse(60, 60, 40 * wob, 40 / wob, None, "#7fe3ff", 3, 0.9))
    sp.add(shine(40, 36, 14, 8, -35, 0.9), circle(84, 82, 5, WHITE, None, 0, 0.8))
    sp.add(dot_eye(48, 60, 5), dot_eye(72, 60, 5))
    sp.add(smile(60, 72, 12, 5))
    sp.add(blush(40, 72, 6), blush(80, 72, 6))
    return sp


def crab(t):
    sp = Sprite(170, 130)
    snap = 0.5 + 0.5 * s(t)
    for side in (-1, 1):
        cx = 85 + side * 62
        sp.add(line(85 + side * 34, 78, cx, 50, INK, 14), line(85 + side * 34, 78, cx, 50, RED, 7))
        a = 28 * snap
        sp.add(group([path(f"M{cx} 50 m-14 0 a14 14 0 1 1 28 0 Z", RED)], f"rotate({f(-side * a)} {cx} 50)"))
        sp.add(group([path(f"M{cx} 50 m-14 0 a14 14 0 0 0 28 0 Z", RED)], f"rotate({f(side * a)} {cx} 50)"))
        for k in range(3):
            x = 85 + side * (26 + k * 12)
            sp.add(line(x, 96, x + side * 12, 122, INK, 6))
    sp.add(ellipse(85, 90, 52, 32, RED))
    sp.add(line(70, 76, 66, 50, INK, 5), line(100, 76, 104, 50, INK, 5))
    sp.add(eye(66, 46, 10, (-0.2, 0)), eye(104, 46, 10, (-0.2, 0)))
    sp.add(smile(85, 98, 20))
    sp.add(blush(58, 96, 8), blush(112, 96, 8))
    return sp


def bat(t):
    sp = Sprite(180, 104)
    k = s(t)
    for side in (-1, 1):
        tipy = 30 - 22 * k
        d = (f"M90 60 L{90 + side * 40} {f(40 - 8 * k)} L{90 + side * 84} {f(tipy)} "
             f"Q{90 + side * 76} {f(70 - 6 * k)} {90 + side * 80} {f(88 - 10 * k)} "
             f"Q{90 + side * 62} {f(74 - 6 * k)} {90 + side * 52} {f(88 - 6 * k)} "
             f"Q{90 + side * 40} 74 {90 + side * 30} 84 Z")
        sp.add(path(d, mix(PURPLE, INK, 0.35)))
    sp.add(poly([(70, 44), (74, 18), (86, 38)], PURPLE, sw=5), poly([(110, 44), (106, 18), (94, 38)], PURPLE, sw=5))
    sp.add(circle(90, 62, 30, PURPLE))
    sp.add(ellipse(90, 76, 18, 12, LILAC, None, 0))
    sp.add(eye(78, 56, 9, (0, 0.1)), eye(102, 56, 9, (0, 0.1)))
    sp.add(smile(90, 72, 16, 6))
    sp.add(poly([(84, 74), (87, 82), (90, 75)], WHITE, INK, 2), poly([(90, 75), (93, 82), (96, 74)], WHITE, INK, 2))
    sp.add(blush(70, 72, 6), blush(110, 72, 6))
    return sp


def ghost(t):
    sp = Sprite(130, 150)
    d = "M18 120 L18 64 C18 10 112 10 112 64 L112 120"
    for i in range(4):
        x0 = 112 - i * 23.5
        x1 = x0 - 23.5
        y = 130 + 8 * math.sin(TAU * t + i * 1.4)
        d += f" Q{f((x0 + x1) / 2)} {f(y + 10)} {f(x1)} 120"
    d += " Z"
    sp.add(path(d, WHITE))
    sp.add(ellipse(40, 74, 12, 8, PINK, None, 0, 0.5), ellipse(90, 74, 12, 8, PINK, None, 0, 0.5))
    sp.add(ellipse(50, 58, 8, 12, BLACK, None, 0), ellipse(80, 58, 8, 12, BLACK, None, 0))
    sp.add(circle(47, 53, 3, WHITE, None, 0), circle(77, 53, 3, WHITE, None, 0))
    sp.add(ellipse(65, 82, 8, 10 + 3 * s(t), BLACK, None, 0))
    sp.add(path("M22 80 Q4 90 10 104", WHITE, INK, 5), path("M108 80 Q126 84 120 100", WHITE, INK, 5))
    return sp


def owl(t):
    sp = Sprite(150, 150)
    k = s(t)
    sp.add(ellipse(30, 84 - 10 * k, 22, 38, darker(BROWN, 0.1), rot=30 + 20 * k))
    sp.add(ellipse(120, 84 - 10 * k, 22, 38, darker(BROWN, 0.1), rot=-30 - 20 * k))
    sp.add(poly([(42, 36), (40, 8), (64, 26)], BROWN, sw=5), poly([(108, 36), (110, 8), (86, 26)], BROWN, sw=5))
    sp.add(ellipse(75, 80, 48, 56, BROWN))
    sp.add(ellipse(75, 98, 32, 34, TAN, None, 0))
    for x, y in ((64, 92), (86, 92), (75, 106), (64, 118), (86, 118)):
        sp.add(path(f"M{x - 6} {y} Q{x} {y + 7} {x + 6} {y}", None, darker(TAN, 0.3), 3))
    sp.add(circle(56, 58, 20, CREAM, INK, 5), circle(94, 58, 20, CREAM, INK, 5))
    sp.add(eye(56, 58, 12, (-0.2, 0)), eye(94, 58, 12, (-0.2, 0)))
    sp.add(poly([(68, 72), (82, 72), (75, 86)], ORANGE, sw=4))
    sp.add(line(62, 132, 62, 142, ORANGE, 6), line(88, 132, 88, 142, ORANGE, 6))
    return sp


def firefly(t):
    sp = Sprite(150, 130)
    glow = 0.5 + 0.5 * s(t)
    defs = radial_gradient("ffglow", [(0, "#fff7a0", 0.95), (0.5, "#ffe45c", 0.5), (1, "#ffe45c", 0)])
    sp.defs = defs
    sp.add(circle(102, 80, 30 + 12 * glow, "url(#ffglow)", None, 0))
    sp.add(ellipse(70, 34 - 8 * s(t, 2), 14, 26, "#e8fbff", INK, 4, 0.85, rot=-25))
    sp.add(ellipse(90, 34 - 8 * s(t, 2, 0.25), 14, 26, "#e8fbff", INK, 4, 0.85, rot=25))
    sp.add(ellipse(102, 80, 22, 20, mix("#fff36b", "#ffe066", glow)))
    sp.add(ellipse(64, 70, 26, 20, GREEN))
    sp.add(circle(34, 62, 20, LEAF))
    sp.add(path("M30 44 Q24 22 14 20", None, INK, 4), path("M40 44 Q42 22 52 16", None, INK, 4))
    sp.add(circle(14, 20, 5, YELLOW, INK, 3), circle(52, 16, 5, YELLOW, INK, 3))
    sp.add(eye(28, 60, 9))
    sp.add(smile(26, 72, 10, 5))
    return sp


def pumpkin(t):
    sp = Sprite(150, 140)
    q = 1 + 0.03 * s(t)
    body = [ellipse(42, 82, 32, 46, ORANGE), ellipse(108, 82, 32, 46, ORANGE),
            ellipse(75, 82, 36, 50, mix(ORANGE, YELLOW, 0.2))]
    sp.add(group(body, f"translate(75 128) scale({f(q)} {f(2 - q)}) translate(-75 -128)"))
    sp.add(path("M72 34 Q70 16 80 8 L86 12 Q80 20 82 34 Z", LEAF, sw=5))
    sp.add(path("M84 22 Q104 6 116 20 Q100 26 84 26 Z", GREEN, sw=4))
    sp.add(poly([(46, 70), (62, 60), (64, 78)], BLACK, INK, 3), poly([(104, 70), (88, 60), (86, 78)], BLACK, INK, 3))
    sp.add(path("M44 92 Q75 122 106 92 L96 100 L88 92 L80 102 L70 92 L62 102 L54 92 Z", BLACK, INK, 3))
    sp.add(blush(40, 90, 7, color=RED), blush(110, 90, 7, color=RED))
    return sp


def ufo(dome, hull):
    def draw(t):
        sp = Sprite(170, 130)
        sp.add(path("M50 60 C50 14 120 14 120 60 Z", "#c8f4ff", INK, 5, 0.95))
        sp.add(circle(85, 46, 16, GREEN, INK, 4))
        sp.add(dot_eye(79, 44, 4), dot_eye(91, 44, 4))
        sp.add(smile(85, 52, 8, 4, 3))
        sp.add(line(80, 32, 76, 22, INK, 3), circle(76, 22, 4, YELLOW, INK, 2))
        sp.add(line(90, 32, 94, 22, INK, 3), circle(94, 22, 4, YELLOW, INK, 2))
        sp.add(path("M50 60 C50 14 120 14 120 60", None, INK, 5))
        sp.add(shine(66, 36, 6, 12, 30))
        sp.add(ellipse(85, 74, 78, 24, hull))
        sp.add(ellipse(85, 66, 48, 10, lighter(hull, 0.3), None, 0))
        for i, x in enumerate((33, 59, 85, 111, 137)):
            on = (i + int(t * 5)) % 2 == 0
            sp.add(circle(x, 78, 7, YELLOW if on else dome, INK, 3))
        sp.add(path("M50 94 L42 110 M120 94 L128 110", None, INK, 6))
        return sp
    return draw


def kite(c1, c2):
    def draw(t):
        sp = Sprite(130, 180)
        d = "M65 112"
        for j in range(1, 5):
            y = 112 + j * 16
            d += f" Q{f(65 + 12 * math.sin(TAU * t + j))} {f(y - 8)} {f(65 + 6 * math.sin(TAU * t + j + 1))} {f(y)}"
        sp.add(path(d, None, INK, 4))
        for j, c in ((1, RED), (3, YELLOW)):
            x = 65 + 6 * math.sin(TAU * t + j + 1)
            y = 112 + j * 16
            sp.add(poly([(x - 12, y - 7), (x, y), (x - 12, y + 7)], c, sw=3),
                   poly([(x + 12, y - 7), (x, y), (x + 12, y + 7)], c, sw=3))
        sp.add(poly([(65, 6), (118, 54), (65, 114), (12, 54)], c1))
        sp.add(poly([(65, 6), (118, 54), (65, 54)], c2, None, 0), poly([(65, 54), (12, 54), (65, 114)], c2, None, 0))
        sp.add(poly([(65, 6), (118, 54), (65, 114), (12, 54)], None))
        sp.add(line(65, 6, 65, 114, INK, 3), line(12, 54, 118, 54, INK, 3))
        sp.add(dot_eye(50, 46, 6), dot_eye(80, 46, 6))
        sp.add(smile(65, 64, 16))
        return sp
    return draw


def hot_air_balloon(t):
    sp = Sprite(130, 180)
    sway = 3 * s(t)
    sp.add('<clipPath id="hab"><path d="M65 128 C-10 100 0 8 65 8 C130 8 140 100 65 128 Z"/></clipPath>')
    sp.add(path("M65 128 C-10 100 0 8 65 8 C130 8 140 100 65 128 Z", RED))
    stripes = [path("M65 8 C40 40 40 100 65 128 C90 100 90 40 65 8 Z", YELLOW, None, 0)]
    sp.add(group(stripes, extra='clip-path="url(#hab)"'))
    sp.add(path("M65 8 C40 40 40 100 65 128 C90 100 90 40 65 8 Z", None, INK, 4))
    sp.add(path("M65 128 C-10 100 0 8 65 8 C130 8 140 100 65 128 Z", None))
    sp.add(dot_eye(54, 62, 6), dot_eye(76, 62, 6))
    sp.add(smile(65, 76, 14))
    sp.add(line(48, 122, f(52 + sway), 150, INK, 3), line(82, 122, f(78 + sway), 150, INK, 3))
    sp.add(rect(48 + sway, 148, 30, 24, BROWN, rx=5))
    sp.add(line(48 + sway, 158, 78 + sway, 158, INK, 3))
    return sp


def star_buddy(t):
    sp = Sprite(130, 130)
    q = 1 + 0.04 * s(t)
    sp.add(group([rounded_star(65, 68, 60, YELLOW, INK, 7)],
                 f"translate(65 68) scale({f(q)} {f(q)}) translate(-65 -68)"))
    sp.add(shine(48, 44, 8, 5, -30))
    sp.add(dot_eye(54, 66, 6), dot_eye(76, 66, 6))
    sp.add(smile(65, 80, 16))
    sp.add(blush(44, 80, 7, color=ORANGE), blush(86, 80, 7, color=ORANGE))
    return sp


# name -> (draw, frames, fps). Names are the creature names; EnemyName in the
# configuration is name + "_0" (the animation).
CREATURES = {
    "bluebird": (bird(BLUE, CREAM, SKY), 4, 10),
    "redbird": (bird(RED, CREAM, ORANGE), 4, 10),
    "bee": (bee, 4, 14),
    "butterfly": (butterfly(PINK, PURPLE), 4, 8),
    "butterfly_gold": (butterfly(YELLOW, ORANGE), 4, 8),
    "balloon_red": (balloon(RED), 4, 6),
    "balloon_blue": (balloon(BLUE), 4, 6),
    "ladybug": (ladybug, 4, 10),
    "cloud_puff": (cloud_puff("#a48cf2"), 4, 5),
    "cloud_mint": (cloud_puff("#3fc79a"), 4, 5),
    "dragonfly": (dragonfly, 4, 14),
    "clownfish": (fish(ORANGE, "#ffb36b"), 4, 8),
    "bluefish": (fish(BLUE, SKY), 4, 8),
    "jellyfish": (jellyfish, 4, 6),
    "puffer": (puffer, 4, 6),
    "octopus": (octopus, 4, 6),
    "bubble": (bubble, 4, 5),
    "crab": (crab, 4, 8),
    "bat": (bat, 4, 12),
    "ghost": (ghost, 4, 6),
    "owl": (owl, 4, 8),
    "firefly": (firefly, 4, 10),
    "pumpkin": (pumpkin, 4, 5),
    "ufo_green": (ufo(SKY, GREY), 4, 8),
    "ufo_pink": (ufo(PINK, LILAC), 4, 8),
    "kite": (kite(TEAL, SKY), 4, 8),
    "hot_air_balloon": (hot_air_balloon, 4, 5),
    "star_buddy": (star_buddy, 4, 6),
}


PAD = 6  # room for the sticker rim


def sticker(draw):
    """Adds a light rim around the creature so it reads on dark and busy backgrounds."""
    def wrapped(t):
        inner = draw(t)
        sp = Sprite(inner.w + 2 * PAD, inner.h + 2 * PAD)
        sp.defs = (inner.defs + '<filter id="stk" x="-5%" y="-5%" width="110%" height="110%">'
                   '<feMorphology in="SourceAlpha" operator="dilate" radius="4" result="d"/>'
                   '<feFlood flood-color="#ffffff" flood-opacity="0.85"/>'
                   '<feComposite in2="d" operator="in" result="rim"/>'
                   '<feMerge><feMergeNode in="rim"/><feMergeNode in="SourceGraphic"/></feMerge></filter>')
        sp.add(group(inner.items, f"translate({PAD} {PAD})", extra='filter="url(#stk)"'))
        return sp
    return wrapped


def register():
    for name, (draw, frames, fps) in CREATURES.items():
        registry.animated("Sprites/Quillmark/Enemies", "Animation/Quillmark/Enemies", name, sticker(draw), frames, fps)
