"""Full-screen pictures: one background per scene, the logo screen and the
catalogue's spare icon.

Backgrounds are 1920 x 1080 (the design screen; the game stretches them over
the visible world). The top band stays calm for the score board and the
bottom band is a plain ground where the guns stand.
"""

import math
import random

from svglib import *  # noqa: F401,F403
import registry

W, H = 1920, 1080


def hills(y0, amp, color, seed, n=5, stroke=None):
    rnd = random.Random(seed)
    pts = [(0, y0)]
    step = W / n
    d = f"M0 {H} L0 {f(y0)}"
    x = 0
    for i in range(n):
        x1 = x + step
        cy = y0 - amp * (0.6 + 0.8 * rnd.random())
        d += f" Q{f(x + step / 2)} {f(cy)} {f(x1)} {f(y0 + rnd.uniform(-amp * 0.3, amp * 0.3))}"
        x = x1
    d += f" L{W} {H} Z"
    _ = pts
    return path(d, color, stroke, 8 if stroke else 0)


def fluffy_cloud(cx, cy, k, color=WHITE, opacity=1.0, outline=True):
    circles = [(-60, 10, 42), (-10, -18, 56), (48, 0, 46), (90, 18, 32), (-100, 24, 28)]
    items = []
    if outline:
        for dx, dy, r in circles:
            items.append(circle(cx + dx * k, cy + dy * k, r * k, None, INK, 10 * k, 0.18))
    for dx, dy, r in circles:
        items.append(circle(cx + dx * k, cy + dy * k, r * k, color, None, 0))
    items.append(rect(cx - 100 * k, cy + 10 * k, 190 * k, 42 * k, color, None, 0, rx=20 * k))
    return group(items, opacity=opacity)


def flower(x, y, r, petal, rnd):
    items = [line(x, y, x, y + r * 3, LEAF, r * 0.5)]
    for i in range(5):
        a = math.radians(i * 72 + rnd.uniform(0, 30))
        items.append(circle(x + r * math.cos(a), y + r * math.sin(a), r * 0.75, petal, INK, 3))
    items.append(circle(x, y, r * 0.55, YELLOW, INK, 3))
    return "".join(items)


def meadow():
    sp = Sprite(W, H, linear_gradient("sky", [(0, "#58c4ff"), (0.65, "#bfeaff"), (1, "#e9f9ff")]))
    sp.add(rect(0, 0, W, H, "url(#sky)", None, 0))
    sp.defs += radial_gradient("sun", [(0, "#fff6b0", 1), (0.45, "#ffe066", 0.9), (1, "#ffe066", 0)])
    sp.add(circle(1700, 230, 190, "url(#sun)", None, 0))
    sp.add(circle(1700, 230, 80, "#fff3a0", INK, 6))
    for cx, cy, k in ((260, 300, 1.1), (900, 220, 0.8), (1350, 380, 0.9), (560, 520, 0.7), (1600, 560, 0.6)):
        sp.add(fluffy_cloud(cx, cy, k))
    sp.add(hills(760, 140, "#a6e37a", 11, 4))
    sp.add(hills(840, 110, "#7bd84a", 12, 5, INK))
    sp.add(rect(0, 880, W, 200, "#5cbf3a", None, 0))
    sp.add(path(f"M0 880 Q480 850 960 880 Q1440 910 {W} 876 L{W} 900 L0 900 Z", "#6fcc45", None, 0))
    sp.add(line(0, 880, W, 880, INK, 6, 0.25))
    rnd = random.Random(3)
    for _ in range(38):
        x = rnd.uniform(20, W - 20)
        y = rnd.uniform(800, 1040)
        if 700 < x < 1220 and y > 900:
            continue
        sp.add(flower(x, y, rnd.uniform(7, 12), rnd.choice([WHITE, PINK, RED, LILAC]), rnd))
    for i in range(0, W, 36):
        h = 18 + 10 * math.sin(i * 0.37)
        sp.add(path(f"M{i} 1080 L{i + 10} {f(1080 - h)} L{i + 20} 1080 Z", "#4aa82e", None, 0))
    return sp


def reef():
    sp = Sprite(W, H, linear_gradient("sea", [(0, "#5fd3f5"), (0.45, "#2a8fd6"), (1, "#1a5aa8")]))
    sp.add(rect(0, 0, W, H, "url(#sea)", None, 0))
    for x in (200, 620, 1080, 1500):
        sp.add(poly([(x, 0), (x + 140, 0), (x + 420, 900), (x + 180, 900)], WHITE, None, 0, 0.07))
    rnd = random.Random(5)
    for _ in range(40):
        x, y, r = rnd.uniform(0, W), rnd.uniform(80, 820), rnd.uniform(5, 16)
        sp.add(circle(x, y, r, None, WHITE, 3, 0.35))
    sp.add(hills(860, 70, "#1f6fb8", 21, 4))
    sp.add(path(f"M0 900 Q480 860 960 890 Q1440 920 {W} 880 L{W} {H} L0 {H} Z", "#f2d49b", INK, 6))
    for _ in range(60):
        sp.add(circle(rnd.uniform(0, W), rnd.uniform(920, 1070), rnd.uniform(3, 7), "#d9b77a", None, 0))
    # seaweed and corals along the sides, away from the gun spots
    for x in (40, 200, 420, 860, 1070, 1500, 1720, 1880):
        d = f"M{x} 920"
        for j in range(1, 7):
            d += f" Q{x + (24 if j % 2 else -24)} {920 - j * 60 + 30} {x} {920 - j * 60}"
        sp.add(path(d, None, INK, 26), path(d, None, LEAF, 16))
    for x, c in ((110, PINK), (740, "#ff6f91"), (1190, PURPLE), (1810, ORANGE)):
        for a in (-40, -10, 20, 45):
            xx = x + 90 * math.sin(math.radians(a))
            yy = 900 - 110 * math.cos(math.radians(a))
            sp.add(path(f"M{x} 915 Q{f((x + xx) / 2)} {f(905 - 40)} {f(xx)} {f(yy)}", None, INK, 30),
                   path(f"M{x} 915 Q{f((x + xx) / 2)} {f(905 - 40)} {f(xx)} {f(yy)}", None, c, 20))
            sp.add(circle(xx, yy, 16, lighter(c, 0.2), INK, 5))
    return sp


def woods(with_trees=True, w=W, h=H):
    sp = Sprite(w, h, linear_gradient("night", [(0, "#1b2356"), (0.55, "#3a3a86"), (1, "#5e4c9e")]))
    sp.add(rect(0, 0, w, h, "url(#night)", None, 0))
    rnd = random.Random(9)
    for _ in range(120):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h * 0.7)
        r = rnd.choice([1.5, 2, 2.5, 3.5])
        sp.add(circle(x, y, r * w / W, "#fff8d6", None, 0, rnd.uniform(0.5, 1)))
    for x, y, r in ((300, 170, 12), (1200, 120, 10), (620, 420, 9), (1550, 500, 11)):
        sp.add(star(x * w / W, y * h / H, r * 1.6 * w / W, "#fff3a0", None, 0))
    k = w / W
    sp.defs += radial_gradient("moon", [(0, "#fff8d0", 0.9), (0.5, "#fff1a8", 0.35), (1, "#fff1a8", 0)])
    sp.add(circle(1650 * k, 210 * k, 230 * k, "url(#moon)", None, 0))
    sp.add(circle(1650 * k, 210 * k, 105 * k, "#fff4c2", INK, 6 * k))
    sp.add(circle(1615 * k, 185 * k, 20 * k, "#f1df9a", None, 0), circle(1685 * k, 240 * k, 28 * k, "#f1df9a", None, 0),
           circle(1690 * k, 165 * k, 12 * k, "#f1df9a", None, 0))
    if not with_trees:
        sp.add(group([hills(860, 120, "#2b2258", 31, 4)], f"scale({f(k)})"))
        return sp
    sp.add(hills(760, 120, "#3b2f78", 31, 4))
    for x in (40, 160, 300, 1600, 1740, 1880, 520, 1400):
        hgt = rnd.uniform(260, 380)
        base = 900
        pts = [(x, base - hgt)]
        for j in range(4):
            yy = base - hgt + (j + 1) * hgt / 4.3
            ww = 40 + j * 26
            pts += [(x + ww, yy), (x + ww * 0.45, yy)]
        pts2 = [(2 * x - px, py) for px, py in reversed(pts[1:])]
        sp.add(poly(pts + [(x + 20, base), (x - 20, base)] + pts2, "#221a4a", INK, 6))
    sp.add(path(f"M0 880 Q480 850 960 875 Q1440 900 {W} 870 L{W} {H} L0 {H} Z", "#2d2560", INK, 6))
    for _ in range(26):
        x, y = rnd.uniform(0, W), rnd.uniform(300, 860)
        sp.add(circle(x, y, 10, "#fff36b", None, 0, 0.25), circle(x, y, 4, "#fff9b0", None, 0, 0.9))
    for i in range(0, W, 40):
        hh = 16 + 10 * math.sin(i * 0.29)
        sp.add(path(f"M{i} 1080 L{i + 12} {f(1080 - hh)} L{i + 24} 1080 Z", "#3a2f74", None, 0))
    return sp


def sunset():
    sp = Sprite(W, H, linear_gradient("dusk", [(0, "#ff9fb2"), (0.45, "#ffc48a"), (0.8, "#ffe3a8"), (1, "#fff1cc")]))
    sp.add(rect(0, 0, W, H, "url(#dusk)", None, 0))
    sp.defs += radial_gradient("dsun", [(0, "#fffbe0", 1), (0.4, "#ffd36b", 0.8), (1, "#ffb36b", 0)])
    sp.add(circle(960, 700, 330, "url(#dsun)", None, 0))
    sp.add(circle(960, 700, 130, "#ffe08a", INK, 6))
    sp.add(hills(860, 150, "#c77dba", 41, 3))
    sp.add(hills(930, 110, "#9b6bc4", 42, 4, INK))
    for cx, cy, k, c in ((240, 260, 1.0, "#fff0f5"), (980, 180, 0.75, WHITE), (1650, 320, 1.1, "#ffe6f0"),
                         (600, 560, 0.6, "#fff0f5"), (1400, 600, 0.65, WHITE)):
        sp.add(fluffy_cloud(cx, cy, k, c))
    # a soft cloud floor where the guns stand
    for i in range(-1, 14):
        sp.add(circle(i * 150 + 60, 1010 + 16 * math.sin(i * 1.7), 100, None, INK, 10, 0.2))
    for i in range(-1, 14):
        sp.add(circle(i * 150 + 60, 1010 + 16 * math.sin(i * 1.7), 100, "#fff6fa", None, 0))
    sp.add(rect(0, 1030, W, 50, "#fff6fa", None, 0))
    return sp


def logo_screen():
    sp = Sprite(W, H, linear_gradient("lg", [(0, "#ffd9a0"), (0.5, "#ff9fb2"), (1, "#9b6bc4")]))
    sp.add(rect(0, 0, W, H, "url(#lg)", None, 0))
    for i in range(16):
        a = math.radians(i * 22.5)
        sp.add(poly([(960, 470), (960 + 1600 * math.cos(a - 0.09), 470 + 1600 * math.sin(a - 0.09)),
                     (960 + 1600 * math.cos(a + 0.09), 470 + 1600 * math.sin(a + 0.09))], WHITE, None, 0, 0.12))
    sp.add(fluffy_cloud(330, 820, 1.3), fluffy_cloud(1600, 840, 1.4), fluffy_cloud(1500, 200, 0.8))
    import creatures
    import intro
    for name, x, y, k in (("bluebird", 300, 170, 1.5), ("balloon_red", 1560, 520, 1.3), ("bee", 300, 600, 1.2),
                          ("star_buddy", 1380, 150, 1.2)):
        sp.add(intro.embed(creatures.sticker(creatures.CREATURES[name][0])(0), x, y, k))
    # The title stays inside the middle 1440 x 810 that every screen from 4:3 to 21:9 shows.
    sp.add(text(960, 540, "TARROWBY", 176, YELLOW, stroke=INK, sw=22))
    sp.add(text(960, 540, "TARROWBY", 176, YELLOW))
    sp.add(text(960, 650, "aim · pull · pop!", 60, WHITE, stroke=INK, sw=12))
    sp.add(text(960, 650, "aim · pull · pop!", 60, WHITE))
    return sp


def register():
    bg = "Sprites/Quillmark/Background"
    registry.sprite(f"{bg}/background_level_01", meadow())
    registry.sprite(f"{bg}/background_level_02", reef())
    registry.sprite(f"{bg}/background_level_03", woods())
    registry.sprite(f"{bg}/background_level_04", sunset())
    registry.sprite("Sprites/Quillmark/Logo/logo_screen", logo_screen())
    registry.sprite("Sprites/Orlencat/Background/dark_sky", woods(False, 960, 540))
