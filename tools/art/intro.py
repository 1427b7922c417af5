"""Tutorial slides, one folder per language (the game reads
Sprites/Quillmark/GameIntro/<language>/<image>). Each slide is a full
1920 x 1080 picture with its English text drawn in.
"""

from svglib import *  # noqa: F401,F403
import registry
import creatures
import guns

W, H = 1920, 1080
FOLDER = "Sprites/Quillmark/GameIntro/English"


def embed(spr, x, y, k=1.0, rot=0):
    """Places another sprite's drawing with its top-left corner at (x, y), scaled by k."""
    inner = spr.svg().replace('<svg xmlns="http://www.w3.org/2000/svg"', "<svg", 1)
    inner = inner.replace(f'width="{spr.w}" height="{spr.h}"',
                          f'x="0" y="0" width="{spr.w}" height="{spr.h}" overflow="visible"', 1)
    return group([inner], f"translate({f(x)} {f(y)}) rotate({rot} {f(spr.w * k / 2)} {f(spr.h * k / 2)}) scale({f(k)})")


def slide_base(title, lines, color):
    sp = Sprite(W, H, linear_gradient("ibg", [(0, lighter(color, 0.55)), (1, lighter(color, 0.1))]))
    sp.add(rect(0, 0, W, H, "url(#ibg)", None, 0))
    for i in range(0, W, 160):
        sp.add(circle(i + 80, 1040, 120, WHITE, None, 0, 0.25))
    # The text box (x 290..1630, y 505..885 with its title ribbon) stays 50 px inside the middle
    # 1440 x 810 (x 240..1680, y 135..945) that every screen from 4:3 to 21:9 shows of a slide
    # scaled to cover it; a narrower screen fits that middle width (the game's intro does both).
    sp.add(rect(290, 555, W - 580, 330, CREAM, INK, 8, rx=40))
    sp.add(rect(302, 567, W - 604, 306, None, color, 4, rx=32))
    sp.add(rect(W / 2 - 420, 505, 840, 100, color, INK, 8, rx=50))
    sp.add(text(W / 2, 577, title, 64, WHITE, stroke=INK, sw=10), text(W / 2, 577, title, 64, WHITE))
    for i, ln in enumerate(lines):
        sp.add(text(W / 2, 718 + i * 78, ln, 46, INK, weight="bold"))
    return sp


def arrow(x1, y1, x2, y2, color=ORANGE):
    import math
    a = math.atan2(y2 - y1, x2 - x1)
    hx, hy = x2 - 36 * math.cos(a), y2 - 36 * math.sin(a)
    px, py = 22 * math.cos(a + math.pi / 2), 22 * math.sin(a + math.pi / 2)
    return (line(x1, y1, hx, hy, INK, 26) + line(x1, y1, hx, hy, color, 14)
            + poly([(x2, y2), (hx + px, hy + py), (hx - px, hy - py)], color, INK, 6))


def finger(x, y):
    """A touch marker: where the finger is."""
    return (circle(x, y, 56, WHITE, None, 0, 0.35) + circle(x, y, 40, None, WHITE, 10, 0.9)
            + circle(x, y, 40, None, INK, 4) + circle(x, y, 18, WHITE, INK, 5))


def slide1():
    sp = slide_base("Welcome to Tarrowby!", ["Pop the cute critters before the time runs out.",
                                            "Every hit scores one point."], BLUE)
    for name, x, y, k in (("bluebird", 300, 200, 1.6), ("bee", 640, 150, 1.4), ("balloon_red", 980, 160, 1.5),
                          ("ufo_green", 1240, 240, 1.5), ("jellyfish", 1480, 160, 1.4)):
        sp.add(embed(creatures.sticker(creatures.CREATURES[name][0])(0), x, y, k))
    return sp


def slide2():
    sp = slide_base("Slings and bows", ["Grab the pouch and drag it sideways to aim:",
                                        "pull right to shoot left. Let go to fire!"], GREEN)
    sx, sy, k = 800, 250, 1.3
    sp.add(embed(guns.sling_body(), sx, sy, k))
    px, py = 1150, 400
    import math
    for i in range(1, 7):
        a = math.radians(135)
        sp.add(circle(px + i * 80 * math.cos(a), py - i * 80 * math.sin(a), 11, WHITE, INK, 4))
    for tx in (40, 200):
        sp.add(line(sx + tx * k, sy + 50 * k, px, py, "#8c3828", 16))
    sp.add(embed(guns.sling_pouch(), px - 60, py - 42, 0.4))
    sp.add(arrow(1260, 470, 1500, 470))
    sp.add(finger(px, py))
    sp.add(embed(creatures.sticker(creatures.CREATURES["bee"][0])(0), 520, 140, 1.3))
    return sp


def slide3():
    sp = slide_base("Cannons and rockets", ["Push the joystick where you want to shoot,",
                                            "then lift your finger to fire."], ORANGE)
    sp.add(embed(guns.turret("cannon", RED, GOLD), 560, 160, 1.6, -35))
    for i in range(1, 5):
        sp.add(circle(584 - 40 * i, 208 - 57 * i, 11, WHITE, INK, 4))
    base, knob = guns.joystick_base(RED), guns.joystick_knob(ORANGE)
    sp.add(embed(base, 1250, 200, 1.3), embed(guns.joystick_arrows(), 1230, 180, 1.3))
    sp.add(embed(knob, 1250 + 143 - 85 - 60, 200 + 143 - 85 - 50, 1.3))
    sp.add(finger(1320, 320))
    sp.add(embed(creatures.sticker(creatures.CREATURES["bat"][0])(0), 300, 140, 1.3))
    return sp


def slide4():
    sp = slide_base("Gifts and stars", ["Shoot a lucky gift: most give +1, a few take 1!",
                                        "Reach the target for up to three stars."], PURPLE)
    import effects
    sp.add(embed(effects.gift_box(0), 400, 170, 2.0), embed(effects.lucky_clover(0), 700, 190, 1.8))
    sp.add(embed(effects.coin(YELLOW, GOLD, "+1", WHITE)(0), 980, 230, 1.6),
           embed(effects.coin("#ff9aa2", RED, "-1", WHITE)(0), 1170, 230, 1.6))
    for i, (x, y) in enumerate(((1390, 210), (1510, 160), (1630, 210))):
        sp.add(rounded_star(x, y + 60, 70 if i == 1 else 58, YELLOW, INK, 8))
    return sp


def register():
    for i, fn in enumerate((slide1, slide2, slide3, slide4), 1):
        registry.sprite(f"{FOLDER}/intro_{i}", fn())
