"""Effect animations: coins, lucky gifts, fun effects, the hit spark, the star
flight, and the obstacles (static sprites).

Effect animations live under Animation/Quillmark/Effects/<Group>/<name>_0 and
their stills under Sprites/Quillmark/Effects/<Group>/<name> (the game derives
the still by dropping the animation name's last two characters).
"""

import math
import random

from svglib import *  # noqa: F401,F403
import registry

TAU = 2 * math.pi
SPR = "Sprites/Quillmark/Effects"
ANI = "Animation/Quillmark/Effects"


def coin(face, rim, mark, mark_color):
    def draw(t):
        sp = Sprite(110, 110)
        k = abs(math.cos(TAU * t / 2))  # spin: width 1 -> 0 -> 1 over the loop
        k = max(k, 0.12)
        g = [circle(55, 55, 48, rim), circle(55, 55, 36, face, INK, 4)]
        if k > 0.35:
            g.append(text(55, 68, mark, 36, mark_color, stroke=INK, sw=5))
            g.append(text(55, 68, mark, 36, mark_color))
        g.append(shine(38, 34, 10, 6, -35, 0.8))
        sp.add(group(g, f"translate(55 0) scale({f(k)} 1) translate(-55 0)"))
        return sp
    return draw


def gift_box(t):
    sp = Sprite(150, 150)
    wob = 6 * math.sin(TAU * t)
    g = [rect(28, 62, 94, 72, RED, rx=8), rect(66, 62, 18, 72, YELLOW, INK, 4),
         rect(20, 46, 110, 26, lighter(RED, 0.15), rx=6), rect(66, 46, 18, 26, YELLOW, INK, 4),
         path("M75 46 C50 10 30 30 60 46 Z", YELLOW, INK, 4), path("M75 46 C100 10 120 30 90 46 Z", YELLOW, INK, 4)]
    sp.add(group(g, f"rotate({f(wob)} 75 134)"))
    for i in range(3):
        a = TAU * (t + i / 3)
        sp.add(star(75 + 62 * math.cos(a), 70 + 50 * math.sin(a), 8, WHITE, INK, 2))
    return sp


def happy_bd_cake(t):
    sp = Sprite(160, 160)
    sp.add(rect(22, 96, 116, 50, PINK, rx=10))
    sp.add(rect(36, 62, 88, 40, CREAM, rx=8))
    sp.add(path("M36 80 Q46 92 56 80 Q66 92 76 80 Q86 92 96 80 Q106 92 116 80 Q120 90 124 84 L124 70 L36 70 Z",
                WHITE, None, 0))
    sp.add(rect(14, 140, 132, 12, GREY, rx=6))
    for i, x in enumerate((56, 80, 104)):
        fl = 1 + 0.25 * math.sin(TAU * (t * 2 + i * 0.3))
        sp.add(rect(x - 5, 34, 10, 30, [SKY, YELLOW, MINT][i], INK, 3, rx=3))
        sp.add(ellipse(x, 24, 7 * fl, 12 * fl, ORANGE, INK, 3))
        sp.add(ellipse(x, 27, 3.5, 6, YELLOW, None, 0))
    for x, c in ((40, RED), (64, BLUE), (90, YELLOW), (116, PURPLE)):
        sp.add(circle(x, 122, 6, c, INK, 2))
    return sp


def lucky_clover(t):
    sp = Sprite(150, 150)
    rot = 10 * math.sin(TAU * t)
    leaves = []
    for a in (0, 90, 180, 270):
        leaves.append(group([path("M75 75 C50 60 44 28 62 24 C70 22 75 30 75 36 C75 30 80 22 88 24 C106 28 100 60 75 75 Z",
                                  GREEN, INK, 5)], f"rotate({a} 75 75)"))
    sp.add(path("M75 75 Q90 110 84 140", None, INK, 12), path("M75 75 Q90 110 84 140", None, LEAF, 6))
    sp.add(group(leaves, f"rotate({f(rot)} 75 75)"))
    sp.add(circle(75, 75, 8, YELLOW, INK, 3))
    sp.add(star(120, 30, 8 + 3 * math.sin(TAU * t), WHITE, INK, 2))
    return sp


def mystery_egg(t):
    sp = Sprite(130, 160)
    wob = 8 * math.sin(TAU * t)
    g = [path("M65 10 C20 10 12 90 14 110 C18 146 112 146 116 110 C118 90 110 10 65 10 Z", "#bfefff"),
         path("M18 80 L40 70 L60 84 L80 68 L100 82 L114 74", None, INK, 5),
         circle(46, 108, 9, PINK, None, 0), circle(84, 112, 7, YELLOW, None, 0), circle(64, 44, 8, PURPLE, None, 0),
         text(65, 128, "?", 44, WHITE, stroke=INK, sw=5), text(65, 128, "?", 44, WHITE)]
    sp.add(group(g, f"rotate({f(wob)} 65 140)"))
    return sp


def confetti(t):
    sp = Sprite(300, 300)
    rnd = random.Random(7)
    for i in range(34):
        a = rnd.uniform(0, TAU)
        v = rnd.uniform(60, 140)
        r = v * (0.25 + t)
        x = 150 + r * math.cos(a)
        y = 150 + r * math.sin(a) + 60 * t * t
        c = rnd.choice([RED, YELLOW, BLUE, GREEN, PINK, PURPLE, ORANGE])
        rot = rnd.uniform(0, 360) + 400 * t
        op = 1.0 if t < 0.7 else (1 - t) / 0.3
        sp.add(group([rect(x - 7, y - 4, 14, 8, c, INK, 2, rx=2)], f"rotate({f(rot)} {f(x)} {f(y)})", op))
    return sp


def fireworks(t):
    sp = Sprite(300, 300)
    for j, (cx, cy, c, delay) in enumerate(((150, 140, YELLOW, 0), (90, 190, PINK, 0.2), (210, 190, SKY, 0.35))):
        tt = t - delay
        if tt < 0:
            continue
        op = max(0.0, 1 - tt / (1 - delay))
        for i in range(12):
            a = TAU * i / 12
            r1, r2 = 60 * tt + 6, 60 * tt + 26
            sp.add(line(cx + r1 * math.cos(a), cy + r1 * math.sin(a), cx + r2 * math.cos(a), cy + r2 * math.sin(a),
                        c, 7, op))
            sp.add(circle(cx + (r2 + 8) * math.cos(a), cy + (r2 + 8) * math.sin(a), 4, WHITE, None, 0, op))
    return sp


def rainbow(t):
    sp = Sprite(320, 200)
    k = min(1.0, t * 2.2)
    cols = [RED, ORANGE, YELLOW, GREEN, BLUE, PURPLE]
    for i, c in enumerate(cols):
        r = 140 - i * 16
        ang = math.pi * k
        x1, y1 = 160 - r, 170
        x2, y2 = 160 - r * math.cos(ang), 170 - r * math.sin(ang)
        large = 0
        if k > 0:
            sp.add(path(f"M{f(x1)} {f(y1)} A{r} {r} 0 {large} 1 {f(x2)} {f(y2)}", None, INK, 18))
            sp.add(path(f"M{f(x1)} {f(y1)} A{r} {r} 0 {large} 1 {f(x2)} {f(y2)}", None, c, 12))
    for x in (40, 280):
        if x == 40 or k >= 1:
            sp.add(circle(x - 10, 174, 20, WHITE), circle(x + 14, 170, 24, WHITE))
    return sp


def flower_falling(t):
    sp = Sprite(1100, 800)
    rnd = random.Random(11)
    for i in range(46):
        x0 = rnd.uniform(30, 1070)
        y = (rnd.uniform(0, 1) + t) % 1.0 * 900 - 60
        x = x0 + 30 * math.sin(TAU * (t + i * 0.13))
        c = rnd.choice([PINK, ROSE, WHITE, YELLOW, LILAC, RED])
        r = rnd.uniform(12, 20)
        rot = 360 * t * (1 if i % 2 else -1) + i * 20
        petals = [circle(x + r * math.cos(TAU * k / 5), y + r * math.sin(TAU * k / 5), r * 0.72, c, INK, 3)
                  for k in range(5)]
        sp.add(group(petals + [circle(x, y, r * 0.5, YELLOW, INK, 3)], f"rotate({f(rot)} {f(x)} {f(y)})"))
    return sp


def hit_spark(t):
    sp = Sprite(200, 200)
    k = t
    op = 1 - k * 0.7
    sp.add(circle(100, 100, 30 + 60 * k, None, WHITE, 14 * (1 - k) + 3, op))
    for i in range(8):
        a = TAU * i / 8 + 0.2
        r1, r2 = 18 + 50 * k, 44 + 40 * k
        sp.add(poly([(100 + r1 * math.cos(a - 0.25), 100 + r1 * math.sin(a - 0.25)),
                     (100 + r2 * 1.2 * math.cos(a), 100 + r2 * 1.2 * math.sin(a)),
                     (100 + r1 * math.cos(a + 0.25), 100 + r1 * math.sin(a + 0.25))],
                    YELLOW if i % 2 else ORANGE, INK, 4, op))
    if k < 0.5:
        sp.add(star(100, 100, 34 * (1 - k), WHITE, INK, 4))
    return sp


def star_flight(t):
    sp = Sprite(140, 140)
    q = 1 + 0.12 * math.sin(TAU * t)
    sp.add(group([rounded_star(70, 70, 52, YELLOW, INK, 7)], f"rotate({f(360 * t)} 70 70) translate(70 70) "
                 f"scale({f(q)}) translate(-70 -70)"))
    for i in range(4):
        a = TAU * (i / 4 + t)
        sp.add(star(70 + 60 * math.cos(a), 70 + 60 * math.sin(a), 6, WHITE, INK, 2))
    return sp


# Obstacles: plain sprites placed by the configuration.
def coral_rock():
    sp = Sprite(220, 160)
    sp.add(path("M10 150 C10 80 40 40 90 40 C120 20 170 30 190 70 C214 96 212 130 210 150 Z", "#8a7fb5"))
    sp.add(circle(70, 90, 12, "#6f6598", None, 0), circle(140, 70, 9, "#6f6598", None, 0),
           circle(160, 120, 14, "#6f6598", None, 0))
    sp.add(path("M60 44 Q50 10 70 4 M70 44 Q84 14 100 14", None, INK, 12), path("M60 44 Q50 10 70 4 M70 44 Q84 14 100 14", None, PINK, 6))
    sp.add(shine(80, 60, 26, 10, -20, 0.35))
    return sp


def mushroom():
    sp = Sprite(170, 170)
    sp.add(rect(62, 80, 46, 82, CREAM, rx=16))
    sp.add(path("M8 96 C8 20 162 20 162 96 Q85 110 8 96 Z", RED))
    for x, y, r in ((52, 56, 12), (100, 46, 14), (134, 78, 9), (30, 84, 8)):
        sp.add(circle(x, y, r, WHITE, None, 0))
    sp.add(dot_eye(74, 124, 5), dot_eye(96, 124, 5))
    return sp


def cloud_block():
    sp = Sprite(260, 150)
    circles = [(70, 90, 50), (130, 62, 58), (190, 90, 50)]
    for cx, cy, r in circles:
        sp.add(circle(cx, cy, r, None, INK, 12))
    sp.add(rect(30, 90, 200, 50, None, INK, 12, rx=24))
    for cx, cy, r in circles:
        sp.add(circle(cx, cy, r, "#eef3ff", None, 0))
    sp.add(rect(30, 90, 200, 50, "#eef3ff", None, 0, rx=24))
    sp.add(path("M60 120 Q130 140 200 120", None, "#c9d4ef", 10))
    return sp


def register():
    coins = {
        "coin_gold": coin(YELLOW, GOLD, "+1", WHITE),
        "coin_silver": coin("#e6ecf5", GREY, "+1", BLUE),
        "coin_minus": coin("#ff9aa2", RED, "-1", WHITE),
        "coin_minus_silver": coin("#c9c2e8", SLATE, "-1", WHITE),
    }
    for name, draw in coins.items():
        registry.animated(f"{SPR}/Coins", f"{ANI}/Coins", name, draw, 6, 12)
    for name, draw, n, fps in (("gift_box", gift_box, 6, 10), ("happy_bd_cake", happy_bd_cake, 6, 10),
                               ("lucky_clover", lucky_clover, 6, 10), ("mystery_egg", mystery_egg, 6, 10)):
        registry.animated(f"{SPR}/Gifs", f"{ANI}/Gifs", name, draw, n, fps)
    for name, draw, n, fps, still in (("confetti", confetti, 8, 8, 0.3), ("fireworks", fireworks, 8, 8, 0.5),
                                      ("rainbow", rainbow, 8, 8, 0.9), ("flower_falling", flower_falling, 8, 8, 0.0)):
        registry.animated(f"{SPR}/Funs", f"{ANI}/Funs", name, draw, n, fps, True, still)
    registry.animated(f"{SPR}/Hit", f"{ANI}/Hit", "hit_spark", hit_spark, 6, 24, False)
    registry.animated(f"{SPR}/Star", f"{ANI}/Star", "star_flight", star_flight, 8, 12)
    registry.sprite("Sprites/Quillmark/Obstacles/coral_rock", coral_rock())
    registry.sprite("Sprites/Quillmark/Obstacles/mushroom", mushroom())
    registry.sprite("Sprites/Quillmark/Obstacles/cloud_block", cloud_block())
