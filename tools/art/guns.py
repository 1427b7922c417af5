"""Guns, their controllers, bullets and the aim path points.

Geometry follows how the game assembles a gun (all at gun scale 1, so the
configuration gives slings and bows Scale 1):
- sling: rubber anchors sit 0.8 units left/right of and 0.8 above the body
  centre, so the fork tips are drawn there; the pouch (holder) rests 0.6
  above the body centre and is shown at scale 0.2, hence drawn 5x large.
- bow: string anchors 1.8 left/right of and 0.3 below the body centre; the
  grip (holder) rests 0.6 below and is shown at scale 0.2.
- joystick guns turn about the sprite centre, so the turret is centred and
  the barrel points up; the joystick base and knob are shown at 0.75.
- bullets are shown at scale 0.5 (arrows at 0.15 x 0.25, so the arrow is
  drawn stretched and comes out right on screen). Every bullet carries a light
  halo so it stands out on every background.
- path points: white at scale 3 (scene 0), red and blue at 1.2.
"""

import math

from svglib import *  # noqa: F401,F403
import registry

GUNS = "Sprites/Quillmark/Guns"


def wood_stroke(d, w, wood=BROWN):
    return (path(d, None, INK, w + 10) + path(d, None, wood, w)
            + path(d, None, lighter(wood, 0.35), max(3, w * 0.22), 0.8))


def sling_body():
    sp = Sprite(240, 260)
    # centre (120, 130); fork tips at (40, 50) and (200, 50)
    sp.add(wood_stroke("M120 168 L120 246", 30))
    sp.add(wood_stroke("M44 52 Q46 140 120 170", 24))
    sp.add(wood_stroke("M196 52 Q194 140 120 170", 24))
    sp.add(rect(100, 196, 40, 40, RED, rx=8), line(100, 208, 140, 208, INK, 4), line(100, 222, 140, 222, INK, 4))
    for x in (40, 200):
        sp.add(rect(x - 17, 48, 34, 18, RED, rx=6))
        sp.add(circle(x, 46, 9, darker(RED, 0.2), INK, 5))
    return sp


def sling_pouch():
    sp = Sprite(300, 210)
    sp.add(path("M20 80 Q150 10 280 80 Q240 200 150 200 Q60 200 20 80 Z", TAN, INK, 22))
    sp.add(path("M55 92 Q150 48 245 92", None, darker(TAN, 0.35), 8, extra='stroke-dasharray="18 16"'))
    sp.add(circle(150, 118, 52, GOLD, INK, 18))
    sp.add(shine(130, 98, 18, 10, -30, 0.8))
    sp.add(path("M40 150 Q150 210 260 150", None, darker(TAN, 0.3), 10, 0.7))
    return sp


def bow_body():
    sp = Sprite(400, 150)
    # centre (200, 75); string ends at (20, 105) and (380, 105)
    d = "M22 104 Q24 30 120 26 Q170 22 200 22 Q230 22 280 26 Q376 30 378 104"
    sp.add(wood_stroke(d, 22, mix(BROWN, ORANGE, 0.25)))
    sp.add(rect(176, 6, 48, 34, RED, rx=8), line(192, 8, 192, 38, INK, 4), line(208, 8, 208, 38, INK, 4))
    for x in (22, 378):
        sp.add(circle(x, 104, 11, GOLD, INK, 5))
    return sp


def bow_grip():
    sp = Sprite(220, 220)
    sp.add(circle(110, 110, 90, mix(TAN, BROWN, 0.3), INK, 20))
    sp.add(circle(110, 110, 50, GOLD, INK, 14))
    sp.add(shine(86, 80, 22, 12, -30, 0.7))
    return sp


def arrow(shaft, fletch):
    """Drawn in a 30 x 150 on-screen box, stretched to 200 x 600 (scale 0.15 x 0.25)."""
    sp = Sprite(200, 600)
    g = []
    g.append(rect(11.5, 30, 7, 112, WHITE, None, 0, rx=3, opacity=0.55))  # halo behind shaft
    g.append(rect(13, 28, 4, 112, shaft, INK, 1.2, rx=1.5))
    g.append(poly([(15, 2), (27, 34), (15, 28), (3, 34)], GREY, INK, 1.4))
    g.append(poly([(15, 6), (21, 24), (15, 22)], WHITE, None, 0))
    for dx in (-1, 1):
        g.append(poly([(15, 112), (15 + 12 * dx, 128), (15 + 12 * dx, 146), (15, 134)], fletch, INK, 1.2))
    g.append(rect(12, 136, 6, 10, darker(shaft, 0.3), INK, 1, rx=1))
    sp.add(group(g, "scale(6.6667 4)"))
    return sp


def pebble(fill):
    sp = Sprite(90, 90)
    sp.add(circle(45, 45, 42, WHITE, None, 0, 0.45))
    sp.add(circle(45, 45, 30, fill, INK, 6))
    sp.add(ellipse(52, 54, 16, 10, darker(fill, 0.15), None, 0, 0.6, -30))
    sp.add(shine(36, 34, 10, 6, -35, 0.9))
    return sp


def cannonball(glow):
    sp = Sprite(100, 100)
    gid = "cbg" + glow[1:]
    sp.defs = radial_gradient(gid, [(0.55, glow, 0.9), (1, glow, 0)])
    sp.add(circle(50, 50, 49, f"url(#{gid})", None, 0))
    sp.add(circle(50, 50, 36, None, WHITE, 6, 0.8))
    sp.add(circle(50, 50, 32, "#5a5378", INK, 6))
    sp.add(shine(40, 38, 11, 7, -35, 0.8))
    return sp


def rocket(body, fin):
    sp = Sprite(70, 150)
    sp.add(path("M35 4 C58 24 56 70 54 108 L16 108 C14 70 12 24 35 4 Z", None, WHITE, 14, 0.55))
    sp.add(path("M22 108 Q35 150 48 108 Z", YELLOW, ORANGE, 4))
    sp.add(poly([(16, 78), (2, 112), (18, 106)], fin, INK, 4), poly([(54, 78), (68, 112), (52, 106)], fin, INK, 4))
    sp.add(path("M35 4 C58 24 56 70 54 108 L16 108 C14 70 12 24 35 4 Z", body, INK, 5))
    sp.add(path("M22 26 Q35 10 48 26 Z", WHITE, INK, 3))
    sp.add(circle(35, 52, 9, SKY, INK, 4))
    sp.add(line(22, 40, 22, 96, WHITE, 3, 0.6))
    return sp


def missile(body, band):
    sp = Sprite(60, 160)
    sp.add(path("M30 4 Q46 18 44 40 L44 118 L16 118 L16 40 Q14 18 30 4 Z", None, WHITE, 14, 0.55))
    sp.add(path("M20 118 Q30 160 40 118 Z", "#fff36b", ORANGE, 4))
    sp.add(poly([(16, 90), (4, 122), (16, 118)], band, INK, 4), poly([(44, 90), (56, 122), (44, 118)], band, INK, 4))
    sp.add(path("M30 4 Q46 18 44 40 L44 118 L16 118 L16 40 Q14 18 30 4 Z", body, INK, 5))
    sp.add(rect(16, 40, 28, 12, band, INK, 3))
    sp.add(rect(16, 100, 28, 8, band, INK, 3))
    sp.add(line(23, 56, 23, 96, WHITE, 3, 0.6))
    return sp


def turret(kind, main, trim):
    sp = Sprite(170, 260)
    cx, cy = 85, 130  # the sprite centre is the turning point
    if kind == "cannon":
        sp.add(rect(58, 16, 54, 112, "#4a4560", rx=10))
        sp.add(rect(52, 8, 66, 24, trim, rx=8))
        sp.add(rect(56, 58, 58, 12, trim, rx=5))
        sp.add(line(72, 36, 72, 110, WHITE, 5, 0.35))
    elif kind == "rocket":
        sp.add(rect(50, 30, 70, 100, main, rx=14))
        sp.add(path("M60 34 Q85 -6 110 34 Z", RED, INK, 5))
        sp.add(rect(44, 40, 82, 16, trim, rx=6))
        sp.add(line(64, 62, 64, 116, WHITE, 5, 0.4))
    else:  # missile
        for x in (46, 94):
            sp.add(rect(x, 24, 30, 104, main, rx=10))
            sp.add(path(f"M{x + 4} 28 Q{x + 15} 4 {x + 26} 28 Z", YELLOW, INK, 4))
            sp.add(line(x + 9, 42, x + 9, 110, WHITE, 4, 0.4))
        sp.add(rect(40, 62, 90, 14, trim, rx=6))
    sp.add(circle(cx, cy, 56, main))
    sp.add(circle(cx, cy, 38, lighter(main, 0.25), INK, 5))
    sp.add(rounded_star(cx, cy, 21, trim, INK, 4))
    sp.add(shine(cx - 22, cy - 26, 14, 7, -35, 0.6))
    for a in range(0, 360, 45):
        x = cx + 48 * math.cos(math.radians(a))
        y = cy + 48 * math.sin(math.radians(a))
        sp.add(circle(x, y, 3.5, trim, None, 0))
    return sp


def joystick_base(rim):
    sp = Sprite(220, 220)
    sp.add(circle(110, 110, 102, "#2a1f3d", None, 0, 0.45))
    sp.add(circle(110, 110, 102, None, rim, 10))
    sp.add(circle(110, 110, 102, None, INK, 4))
    sp.add(circle(110, 110, 70, None, WHITE, 3, 0.35))
    return sp


def joystick_knob(color):
    sp = Sprite(130, 130)
    sp.add(circle(65, 65, 58, color, INK, 7))
    sp.add(circle(65, 65, 38, lighter(color, 0.3), None, 0))
    sp.add(shine(48, 44, 16, 9, -35, 0.85))
    return sp


def joystick_arrows():
    sp = Sprite(260, 260)
    for rot in (0, 90, 180, 270):
        chev = poly([(112, 22), (130, 6), (148, 22)], None, WHITE, 8, 0.9, closed=False)
        sp.add(group([path("M112 22 L130 6 L148 22", None, INK, 14, 0.6), chev], f"rotate({rot} 130 130)"))
    return sp


def point(size, fill):
    sp = Sprite(size, size)
    r = size / 2
    sp.add(circle(r, r, r * 0.82, fill, INK, max(1.2, size * 0.12)))
    sp.add(circle(r * 0.8, r * 0.75, r * 0.25, WHITE, None, 0, 0.9))
    return sp


JOY = {"Cannon": (RED, GOLD, ORANGE), "Rocket": (BLUE, YELLOW, SKY), "Missile": (LEAF, YELLOW, GREEN)}


def register():
    registry.sprite(f"{GUNS}/Sling/sling", sling_body())
    registry.sprite(f"{GUNS}/Sling/holder", sling_pouch())
    registry.sprite(f"{GUNS}/Sling/Bullet/pebble_gold", pebble(GOLD))
    registry.sprite(f"{GUNS}/Sling/Bullet/pebble_pink", pebble(PINK))
    registry.sprite(f"{GUNS}/Bow/bow", bow_body())
    registry.sprite(f"{GUNS}/Bow/holder", bow_grip())
    registry.sprite(f"{GUNS}/Bow/Bullet/arrow_gold", arrow(GOLD, RED))
    registry.sprite(f"{GUNS}/Bow/Bullet/arrow_green", arrow(GREEN, PURPLE))
    for name, kind in (("Cannon", "cannon"), ("Rocket", "rocket"), ("Missile", "missile")):
        main, trim, knob = JOY[name]
        registry.sprite(f"{GUNS}/{name}/{kind}", turret(kind, main, trim))
        registry.sprite(f"{GUNS}/{name}/joystick_base", joystick_base(main))
        registry.sprite(f"{GUNS}/{name}/joystick_knob", joystick_knob(knob))
        registry.sprite(f"{GUNS}/{name}/joystick_arrows", joystick_arrows())
    registry.sprite(f"{GUNS}/Cannon/Bullet/cannonball_orange", cannonball(ORANGE))
    registry.sprite(f"{GUNS}/Cannon/Bullet/cannonball_purple", cannonball(PINK))
    registry.sprite(f"{GUNS}/Rocket/Bullet/rocket_red", rocket(RED, BLUE))
    registry.sprite(f"{GUNS}/Rocket/Bullet/rocket_blue", rocket(SKY, PURPLE))
    registry.sprite(f"{GUNS}/Missile/Bullet/missile_green", missile(GREEN, YELLOW))
    registry.sprite(f"{GUNS}/Missile/Bullet/missile_yellow", missile(YELLOW, RED))
    registry.sprite("Sprites/Quillmark/Gun/white_point", point(10, WHITE))
    registry.sprite("Sprites/Quillmark/Gun/red_point", point(24, RED))
    registry.sprite("Sprites/Quillmark/Gun/blue_point", point(24, BLUE))
