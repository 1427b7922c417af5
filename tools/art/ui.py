"""User-interface sprites: stars, coins, icons, buttons, panels, bars, level
buttons, the loading ring and the language flag.

UI sprites are shown in canvas pixels of the 1920 x 1080 design screen, so
their pixel size is their intended on-screen size. Buttons and panels carry
no words: captions are text labels from the language tables, drawn on top.
"""

import math

from svglib import *  # noqa: F401,F403
import registry

UI = "Sprites/Quillmark/UI"


def glossy_rect(w, h, color, r=None, sw=8, inset=None):
    r = r if r is not None else h * 0.3
    inset = inset if inset is not None else sw
    items = [rect(sw / 2, sw / 2 + 6, w - sw, h - sw - 6, darker(color, 0.3), INK, sw, rx=r),
             rect(sw / 2, sw / 2, w - sw, h - sw - 6, color, INK, sw, rx=r),
             rect(inset + 10, inset + 6, w - 2 * inset - 20, (h - sw) * 0.32, WHITE, None, 0, rx=r * 0.6, opacity=0.35)]
    return items


def button(w, h, color):
    sp = Sprite(w, h)
    sp.add(*glossy_rect(w, h, color))
    return sp


def round_button(size, color, icon_items):
    sp = Sprite(size, size)
    c = size / 2
    sp.add(circle(c, c + 4, c - 6, darker(color, 0.3), INK, 7))
    sp.add(circle(c, c - 1, c - 7, color, INK, 7))
    sp.add(ellipse(c, c - size * 0.22, size * 0.3, size * 0.13, WHITE, None, 0, 0.35))
    sp.add(*icon_items)
    return sp


def icon_note(c, on):
    items = [path(f"M{c - 14} {c + 22} L{c - 14} {c - 22} L{c + 22} {c - 30} L{c + 22} {c + 14}", None, WHITE, 9),
             ellipse(c - 22, c + 22, 11, 9, WHITE, INK, 4), ellipse(c + 14, c + 14, 11, 9, WHITE, INK, 4)]
    if not on:
        items.append(line(c - 34, c - 34, c + 34, c + 34, INK, 16))
        items.append(line(c - 34, c - 34, c + 34, c + 34, RED, 9))
    return items


def icon_speaker(c, on):
    items = [poly([(c - 30, c - 12), (c - 14, c - 12), (c + 4, c - 28), (c + 4, c + 28), (c - 14, c + 12),
                   (c - 30, c + 12)], WHITE, INK, 4)]
    if on:
        items += [path(f"M{c + 14} {c - 14} Q{c + 24} {c} {c + 14} {c + 14}", None, WHITE, 7),
                  path(f"M{c + 22} {c - 24} Q{c + 40} {c} {c + 22} {c + 24}", None, WHITE, 7)]
    else:
        items += [line(c + 14, c - 14, c + 36, c + 14, WHITE, 8), line(c + 36, c - 14, c + 14, c + 14, WHITE, 8)]
    return items


def icon_shape(kind, c):
    W_ = WHITE
    if kind == "pause":
        return [rect(c - 20, c - 24, 14, 48, W_, INK, 4, rx=4), rect(c + 6, c - 24, 14, 48, W_, INK, 4, rx=4)]
    if kind == "next":
        return [poly([(c - 12, c - 26), (c + 18, c), (c - 12, c + 26)], W_, INK, 5)]
    if kind == "prev":
        return [poly([(c + 12, c - 26), (c - 18, c), (c + 12, c + 26)], W_, INK, 5)]
    if kind == "play":
        return [poly([(c - 14, c - 28), (c + 24, c), (c - 14, c + 28)], W_, INK, 5)]
    if kind == "skip":
        return [poly([(c - 28, c - 22), (c, c), (c - 28, c + 22)], W_, INK, 4),
                poly([(c - 2, c - 22), (c + 26, c), (c - 2, c + 22)], W_, INK, 4)]
    if kind == "close":
        return [line(c - 18, c - 18, c + 18, c + 18, INK, 18), line(c + 18, c - 18, c - 18, c + 18, INK, 18),
                line(c - 18, c - 18, c + 18, c + 18, W_, 10), line(c + 18, c - 18, c - 18, c + 18, W_, 10)]
    if kind == "hint":
        return [text(c, c + 18, "?", 54, W_, stroke=INK, sw=8), text(c, c + 18, "?", 54, W_)]
    if kind == "home":
        return [poly([(c, c - 28), (c + 28, c - 2), (c + 18, c - 2), (c + 18, c + 24), (c - 18, c + 24), (c - 18, c - 2),
                      (c - 28, c - 2)], W_, INK, 5), rect(c - 6, c + 6, 12, 18, INK, None, 0)]
    if kind == "restart":
        return [path(f"M{c + 20} {c - 8} A22 22 0 1 0 {c + 16} {c + 14}", None, INK, 16),
                path(f"M{c + 20} {c - 8} A22 22 0 1 0 {c + 16} {c + 14}", None, W_, 9),
                poly([(c + 8, c - 14), (c + 30, c - 22), (c + 28, c + 2)], W_, INK, 4)]
    if kind == "settings":
        items = []
        for i in range(8):
            a = i * 45
            items.append(group([rect(c - 7, c - 32, 14, 16, W_, INK, 4, rx=3)], f"rotate({a} {c} {c})"))
        items += [circle(c, c, 22, W_, INK, 5), circle(c, c, 9, INK, None, 0)]
        return items
    raise ValueError(kind)


def star_row(n_full, w=420, h=150):
    sp = Sprite(w, h)
    for i, (cx, cy, r) in enumerate(((w * 0.2, h * 0.6, h * 0.36), (w * 0.5, h * 0.48, h * 0.44), (w * 0.8, h * 0.6, h * 0.36))):
        full = i < n_full
        sp.add(rounded_star(cx, cy, r, YELLOW if full else "#d7d3e6", INK, max(4, h * 0.05)))
        if full:
            sp.add(shine(cx - r * 0.3, cy - r * 0.3, r * 0.2, r * 0.1, -35, 0.8))
    return sp


def single_star(size, full, inner_fill=None):
    sp = Sprite(size, size)
    c = size / 2
    sp.add(rounded_star(c, c * 1.04, c * 0.92, (inner_fill or YELLOW) if full else "#d7d3e6", INK, max(4, size * 0.06)))
    if full:
        sp.add(shine(c * 0.75, c * 0.7, c * 0.18, c * 0.09, -35, 0.8))
    return sp


def coin_icon(face, rim, mark):
    sp = Sprite(96, 96)
    sp.add(circle(48, 48, 42, rim, INK, 6), circle(48, 48, 31, face, INK, 4))
    sp.add(text(48, 62, mark, 38, WHITE, stroke=INK, sw=5), text(48, 62, mark, 38, WHITE))
    return sp


def panel(w, h, color=CREAM, border=PURPLE, header=None):
    sp = Sprite(w, h)
    sp.add(rect(8, 18, w - 16, h - 26, "#000000", None, 0, rx=40, opacity=0.25))
    sp.add(rect(6, 6, w - 12, h - 24, border, INK, 8, rx=40))
    sp.add(rect(26, 26, w - 52, h - 64, color, INK, 5, rx=28))
    if header:
        # The title ribbon: 84 px high, its centre 46 px below the top edge (the title label's place).
        sp.add(rect(w * 0.2, 4, w * 0.6, 84, header, INK, 6, rx=34))
        sp.add(rect(w * 0.2 + 16, 14, w * 0.6 - 32, 18, WHITE, None, 0, rx=9, opacity=0.35))
    return sp


def title_banner(w, h, color):
    """A ribbon banner with folded tails, for a screen's title over a picture."""
    sp = Sprite(w, h)
    tail = h * 0.55
    for side in (-1, 1):
        x0 = 0 if side < 0 else w
        x1 = tail if side < 0 else w - tail
        pts = [(x0, h * 0.28), (x1, h * 0.28), (x1, h * 0.98), (x0, h * 0.98), (x0 + side * -tail * 0.45, h * 0.63)]
        sp.add(poly(pts, darker(color, 0.25), INK, 6))
    sp.add(rect(tail * 0.7, 6, w - tail * 1.4, h * 0.8, color, INK, 7, rx=h * 0.2))
    sp.add(rect(tail * 0.7 + 18, 16, w - tail * 1.4 - 36, h * 0.16, WHITE, None, 0, rx=h * 0.08, opacity=0.35))
    return sp


def countdown_badge(size):
    """The round plate the countdown digits stand on: dark, so white digits read on any sky, and
    solid, so the aim dots behind it never show through the digits."""
    sp = Sprite(size, size)
    c = size / 2
    sp.add(circle(c, c + 6, c - 10, "#000000", None, 0, 0.25))
    sp.add(circle(c, c, c - 12, "#3d3258", WHITE, 10))
    sp.add(circle(c, c, c - 12, None, INK, 4))
    return sp


def bar(w, h, color, empty=False, markers=False):
    sp = Sprite(w, h)
    if empty:
        sp.add(rect(3, 3, w - 6, h - 6, "#3d3258", INK, 6, rx=h / 2 - 3))
        if markers:
            for k in (1, 2):
                x = w * k / 3
                sp.add(line(x, 8, x, h - 8, WHITE, 3, 0.5))
    else:
        sp.add(rect(3, 3, w - 6, h - 6, color, INK, 6, rx=h / 2 - 3))
        sp.add(rect(14, 8, w - 28, (h - 16) * 0.4, WHITE, None, 0, rx=(h - 16) * 0.2, opacity=0.45))
    return sp


def slider_knob():
    sp = Sprite(72, 72)
    sp.add(circle(36, 38, 30, darker(ORANGE, 0.3), INK, 6), circle(36, 35, 30, ORANGE, INK, 6))
    sp.add(ellipse(36, 24, 16, 7, WHITE, None, 0, 0.45))
    return sp


def level_button(locked):
    sp = Sprite(220, 220)
    color = "#b8b2cc" if locked else TEAL
    sp.add(rect(10, 22, 200, 188, darker(color, 0.35), INK, 8, rx=44))
    sp.add(rect(10, 10, 200, 188, color, INK, 8, rx=44))
    sp.add(rect(34, 24, 152, 40, WHITE, None, 0, rx=20, opacity=0.3))
    if locked:
        sp.add(path("M82 96 L82 74 A28 28 0 0 1 138 74 L138 96", None, INK, 20),
               path("M82 96 L82 74 A28 28 0 0 1 138 74 L138 96", None, GREY, 10))
        sp.add(rect(66, 92, 88, 70, GOLD, INK, 7, rx=14), circle(110, 120, 10, INK, None, 0),
               rect(106, 122, 8, 22, INK, None, 0, rx=3))
    return sp


def loading_ring():
    sp = Sprite(160, 160)
    for i in range(12):
        a = math.radians(i * 30 - 90)
        x, y = 80 + 58 * math.cos(a), 80 + 58 * math.sin(a)
        sp.add(circle(x, y, 6 + i * 0.9, mix(WHITE, ORANGE, i / 11), INK, 4))
    return sp


def flag_english():
    sp = Sprite(120, 80)
    g = [rect(0, 0, 120, 80, "#2b4fb5", None, 0),
         line(0, 0, 120, 80, WHITE, 16), line(120, 0, 0, 80, WHITE, 16),
         line(0, 0, 120, 80, RED, 6), line(120, 0, 0, 80, RED, 6),
         rect(48, 0, 24, 80, WHITE, None, 0), rect(0, 28, 120, 24, WHITE, None, 0),
         rect(53, 0, 14, 80, RED, None, 0), rect(0, 33, 120, 14, RED, None, 0)]
    sp.add('<clipPath id="fl"><rect x="4" y="4" width="112" height="72" rx="10"/></clipPath>')
    sp.add(group(g, extra='clip-path="url(#fl)"'))
    sp.add(rect(4, 4, 112, 72, None, INK, 6, rx=10))
    return sp


def register():
    registry.sprite(f"{UI}/starEarned", single_star(120, True))
    registry.sprite(f"{UI}/star_icon", single_star(90, True))
    registry.sprite(f"{UI}/star_full", single_star(80, True))
    registry.sprite(f"{UI}/star_empty", single_star(80, False))
    registry.sprite(f"{UI}/coin_player", coin_icon(YELLOW, GOLD, "$"))
    registry.sprite(f"{UI}/coin_bot", coin_icon("#e6ecf5", GREY, "$"))
    for n, name in ((3, "three_star"), (2, "two_star"), (1, "one_star"), (0, "zero_star")):
        registry.sprite(f"{UI}/MessageBox/{name}", star_row(n))
    registry.sprite(f"{UI}/MessageBox/music_on", round_button(128, TEAL, icon_note(64, True)))
    registry.sprite(f"{UI}/MessageBox/music_off", round_button(128, "#9a94ad", icon_note(64, False)))
    registry.sprite(f"{UI}/MessageBox/sound_on", round_button(128, TEAL, icon_speaker(64, True)))
    registry.sprite(f"{UI}/MessageBox/sound_off", round_button(128, "#9a94ad", icon_speaker(64, False)))
    registry.sprite(f"{UI}/MessageBox/panel", panel(1000, 600, CREAM, PURPLE, PINK))
    registry.sprite(f"{UI}/MessageBox/button_yes", button(400, 120, GREEN))
    registry.sprite(f"{UI}/MessageBox/button_no", button(400, 120, RED))
    registry.sprite(f"{UI}/MessageBox/button_ok", button(400, 120, BLUE))
    for name, color in (("btn_green", GREEN), ("btn_blue", BLUE), ("btn_orange", ORANGE), ("btn_red", RED),
                        ("btn_purple", PURPLE)):
        registry.sprite(f"{UI}/Buttons/{name}", button(400, 120, color))
    for kind, color, size in (("pause", ORANGE, 120), ("next", BLUE, 140), ("prev", BLUE, 140), ("play", GREEN, 160),
                              ("skip", ORANGE, 120), ("close", RED, 100), ("hint", PURPLE, 120),
                              ("home", BLUE, 120), ("restart", GREEN, 120), ("settings", PURPLE, 120)):
        registry.sprite(f"{UI}/Buttons/btn_{kind}", round_button(size, color, icon_shape(kind, size / 2)))
    registry.sprite(f"{UI}/Panels/panel_pause", panel(720, 780, CREAM, BLUE, ORANGE))
    registry.sprite(f"{UI}/Panels/panel_settings", panel(900, 720, CREAM, PURPLE, TEAL))
    registry.sprite(f"{UI}/Panels/panel_result", panel(1000, 780, CREAM, ORANGE, PINK))
    registry.sprite(f"{UI}/Panels/panel_loading", panel(520, 300, CREAM, PURPLE))
    registry.sprite(f"{UI}/Panels/scoreboard_single", panel(860, 140, "#3d3258", PURPLE))
    registry.sprite(f"{UI}/Panels/scoreboard_versus", panel(1160, 140, "#3d3258", PURPLE))
    registry.sprite(f"{UI}/Bars/time_bar_bg", bar(600, 44, None, True))
    registry.sprite(f"{UI}/Bars/time_bar_fill", bar(600, 44, GREEN))
    registry.sprite(f"{UI}/Bars/star_bar_bg", bar(420, 44, None, True, True))
    registry.sprite(f"{UI}/Bars/star_bar_fill", bar(420, 44, YELLOW))
    registry.sprite(f"{UI}/Bars/slider_bg", bar(520, 36, None, True))
    registry.sprite(f"{UI}/Bars/slider_fill", bar(520, 36, TEAL))
    registry.sprite(f"{UI}/Bars/slider_knob", slider_knob())
    registry.sprite(f"{UI}/LevelSelect/level_open", level_button(False))
    registry.sprite(f"{UI}/LevelSelect/level_locked", level_button(True))
    registry.sprite(f"{UI}/LevelSelect/level_stars_empty", star_row(0, 180, 64))
    registry.sprite(f"{UI}/LevelSelect/level_stars_full", star_row(3, 180, 64))
    registry.sprite(f"{UI}/loading_ring", loading_ring())
    registry.sprite(f"{UI}/Panels/title_banner", title_banner(780, 80, PURPLE))
    registry.sprite(f"{UI}/Panels/countdown_badge", countdown_badge(280))
    registry.sprite("Sprites/Common/flags/English", flag_english())
