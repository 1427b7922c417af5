#!/usr/bin/env python3
"""Writes the game configuration (assets/Json/Game_configuration.json) and the
two rubber-line materials (assets/Material/LineMat*.json).

All numbers of the game's content live here: scenes, enemies and their spawn
slots, levels and their difficulty, guns, effects, intro slides.

Units: positions in design world units (1920 x 1080 screen, camera 17.78 x 10
centred on the origin, y up); times in seconds. Guns stand near y = -3.7
(their template position), their aim paths rise from there; the score board
takes the top centre, so enemy slots stay between about y = -0.5 and 3.3.

Usage: gen_config.py ASSETS_DIR
"""

import json
import os
import sys

GUN_DIR = "Sprites/Quillmark/Guns/"
SND = "AudioClips/Quillmark/"
DISPLAY = SND + "Enemies/Display/"
DIE = SND + "Enemies/Die/"

# Bullet_Speed is the impulse on a 0.3 mass bullet: speed = Bullet_Speed / 0.3 units/s.
PLAYER_BULLET_SPEED = {"sling": 3.0, "bow": 3.6, "cannon": 2.7, "rocket": 3.3, "missile": 3.9}
BOT_BULLET_SPEED = 2.4  # the bot aims at where an enemy is, so slower bullets miss moving ones more often


def gun(gid, gtype, folder, scale, accessory, control, mix, bullets, turn_rate=None):
    """Every gun has its own shot and hit (tools/sound/synth.py makes them by the gun's Id); a
    joystick gun may turn at its own rate (the share of the remaining angle per second, 5 when
    absent): the heavy cannon follows the knob slowly, the light missile quickly."""
    out = {"Id": gid, "Type": gtype, "SpritePath": GUN_DIR + folder + "/", "Scale": {"X": scale, "Y": scale},
           "Accessory": accessory, "ControlType": control,
           "MixColors": [{"R": mix[0], "G": mix[1], "B": mix[2], "A": mix[3]}], "BulletIDs": bullets,
           "ShootSoundPath": SND + f"Guns/{gid}_shoot", "HitSoundPath": SND + f"Guns/{gid}_hit"}
    if turn_rate is not None:
        out["TurnRate"] = turn_rate
    return out


JOYSTICK = "joystick_base,joystick_knob,joystick_arrows"
GUNS = [
    # Slings and bows use scale 1: their rubber anchors are fixed offsets from the body.
    gun("sling", 1, "Sling", 1.0, "sling,holder", 0, (0, -0.35, -0.35, 0), ["pebble_gold", "pebble_pink"]),
    gun("bow", 2, "Bow", 1.0, "bow,holder", 0, (0, -0.35, -0.35, 0), ["arrow_gold", "arrow_green"]),
    gun("cannon", 3, "Cannon", 0.8, "cannon," + JOYSTICK, 1, (-0.4, -0.2, 0, 0), ["cannonball_orange", "cannonball_purple"], 4.0),
    gun("rocket", 4, "Rocket", 0.8, "rocket," + JOYSTICK, 1, (0, -0.35, -0.35, 0), ["rocket_red", "rocket_blue"], 5.0),
    gun("missile", 5, "Missile", 0.8, "missile," + JOYSTICK, 1, (0, -0.35, -0.35, 0), ["missile_green", "missile_yellow"], 6.5),
]
BULLETS = {g["Id"]: g["BulletIDs"] for g in GUNS}

EFFECTS = {
    # In COINS_ANIM order: player bonus, bot bonus, player reduce, bot reduce.
    "CoinsEffects": [{"EffectName": "Coins/coin_gold_0", "Scale": 0.6},
                     {"EffectName": "Coins/coin_silver_0", "Scale": 0.6},
                     {"EffectName": "Coins/coin_minus_0", "Scale": 0.6},
                     {"EffectName": "Coins/coin_minus_silver_0", "Scale": 0.6}],
    # A random pick never takes the last entry, so the flowers (shown by the
    # result screen by name) stand last and kills show the other three.
    "FunEffects": [{"EffectName": "Funs/confetti_0", "Scale": 0.8},
                   {"EffectName": "Funs/fireworks_0", "Scale": 0.8},
                   {"EffectName": "Funs/rainbow_0", "Scale": 0.8},
                   {"EffectName": "Funs/flower_falling_0", "Scale": 0.8}],
    "GifEffects": [{"EffectName": "Gifs/gift_box_0", "Scale": 0.75},
                   {"EffectName": "Gifs/happy_bd_cake_0", "Scale": 0.75},
                   {"EffectName": "Gifs/lucky_clover_0", "Scale": 0.75},
                   {"EffectName": "Gifs/mystery_egg_0", "Scale": 0.75}],
}

# Speed: world units per second ("line", "sin") or ping-pong rate ("zz"), times the
# level's Enemy_Speed_Rate. "sin": Frequency in radians per second, Magnitude the
# wave height. "fade": Magnitude is the alpha step and its time (alpha changes about
# 1 per second). "scale": Magnitude is the scale step per frame.
#
# Paths stay inside the playfield that shots reach (check-config checks it): between
# y = -2.1 (over the launchers) and y = 3.4 (under the score board), and inside a 4:3
# screen. A "line" or "sin" enemy would travel 5 units up, down or sideways, so its
# DisplayTime is cut to keep the distance it covers (Speed x rate x time) within
# MOVER_TRAVEL. "zz" runs from its slot along a 5-unit band up, down or to the right,
# zig-zagging 1 unit across it at the same rate, so its DisplayTime is cut alike and it
# takes only the middle slots (room above, below and to the right). "scale" enemies shrink slowly enough to stay a fair target
# (at least 24 CSS px on a 844 x 390 phone) until they leave.
MOVE_TYPES = [
    {"Id": "line", "Speed": 0.4, "Frequency": 0, "Magnitude": 0},
    {"Id": "sin", "Speed": 0.35, "Frequency": 2.5, "Magnitude": 0.35},
    {"Id": "zz", "Speed": 0.45, "Frequency": 0, "Magnitude": 0},
    {"Id": "fade", "Speed": 1.0, "Frequency": 0, "Magnitude": 0.05},
    {"Id": "scale", "Speed": 1.0, "Frequency": 0, "Magnitude": 0.0007},
]
MOVE_SPEED = {m["Id"]: m["Speed"] for m in MOVE_TYPES}
MOVER_TRAVEL = 1.6  # world units a "line" or "sin" enemy may cover from its slot
# Crossers: "line" or "sin" enemies of their own speed that appear on a slot at a side edge and
# travel sideways towards the middle (their Axis "x"), CROSS_DISTANCE units before they turn
# back, so they cross most of the field. Their DisplayTime is not cut: the path ends at the
# distance (check-config checks it at the scene's fastest level).
CROSS_SPEED = 0.9
CROSS_DISTANCE = 11
CROSS_TIME = 10
ZIGZAG_TRAVEL = 1.9  # the same for "zz", which starts on its band's edge: one zig and back at least


# Enemy categories: which spawn slots an enemy may take.
FLYER, FLOATER, ZIGZAG, CROSSER = 1, 2, 3, 4
CATEGORY = {"line": FLYER, "sin": FLYER, "fade": FLOATER, "scale": FLOATER, "zz": ZIGZAG}

# creature -> (scale, display sound, die sound)
CREATURES = {
    "bluebird": (0.75, "chirp", "poof"), "redbird": (0.75, "chirp", "poof"), "bee": (0.65, "buzz", "pop"),
    "butterfly": (0.75, "flutter", "poof"), "butterfly_gold": (0.75, "flutter", "poof"),
    "balloon_red": (0.85, "squeak", "pop"), "balloon_blue": (0.85, "squeak", "pop"),
    "ladybug": (0.7, "buzz", "boing"), "cloud_puff": (0.75, "whoosh", "poof"), "cloud_mint": (0.75, "whoosh", "poof"),
    "dragonfly": (0.7, "buzz", "pop"), "clownfish": (0.7, "bubbles", "splash"), "bluefish": (0.7, "bubbles", "splash"),
    "jellyfish": (0.7, "bubbles", "splash"), "puffer": (0.7, "bubbles", "pop"), "octopus": (0.7, "bubbles", "splash"),
    "bubble": (0.8, "bubbles", "pop"), "crab": (0.7, "click", "boing"), "bat": (0.7, "squeak", "poof"),
    "ghost": (0.75, "wooo", "poof"), "owl": (0.7, "hoot", "poof"), "firefly": (0.7, "twinkle", "zap"),
    "pumpkin": (0.7, "wooo", "boing"), "ufo_green": (0.7, "beep", "zap"), "ufo_pink": (0.7, "beep", "zap"),
    "kite": (0.7, "whoosh", "pop"), "hot_air_balloon": (0.8, "whoosh", "pop"), "star_buddy": (0.7, "twinkle", "zap"),
}


def enemy(prefix, order, creature, move, display_time, cross=False):
    """cross: a crosser (see CROSS_SPEED), on the edge slots; display_time is then CROSS_TIME."""
    scale, display, die = CREATURES[creature]
    out = {"Id": f"{prefix}_{order:02d}_{creature}", "EnemyName": creature + "_0", "Scale": {"X": scale, "Y": scale},
           "MoveType": move, "CategoryId": CROSSER if cross else CATEGORY[move], "DisplayOrder": order,
           "DisplayTime": CROSS_TIME if cross else display_time,
           "DisplaySoundPath": DISPLAY + display, "DieSoundPath": DIE + die}
    if cross:
        out.update({"Speed": CROSS_SPEED, "Distance": CROSS_DISTANCE, "Axis": "x"})
    return out


def cross_slots(points):
    """Slots for crossers, at the side edges: each heads for the far side."""
    return [slot(x, y, (CROSSER,)) for x, y in points]


def slot(x, y, cats):
    return {"Position": {"X": x, "Y": y, "Z": 0}, "EnemyCategoriesAvailable": list(cats)}


def mid_slots(points):
    """Slots for flyers: away from the side edges, since a "line" or "sin" enemy travels
    5 units left, right, up or down from where it appears."""
    return [slot(x, y, (FLYER, ZIGZAG)) for x, y in points]


def float_slots(points):
    """Slots for enemies that stay in place (fade, scale): upper area and the sides."""
    return [slot(x, y, (FLOATER,)) for x, y in points]


def gun_entry(gid, tag):
    """A gun of a two-gun level; such a level fires element 1 of the gun's BulletIDs."""
    bot = tag == "Bot_gun"
    return {"GunId": gid, "BulletId": BULLETS[gid][1],
            "Bullet_Speed": BOT_BULLET_SPEED if bot else PLAYER_BULLET_SPEED[gid], "Gun_Tag": tag}


# Pacing inside a level (the level's optional Pacing): a calmer start (StartEnemies out at first,
# one more with each even share of RampTime until the scene's NumberEnemiesDisplay), and a short
# lull after a rush (RushKills kills within RushTime seconds hold new enemies back LullTime s).
CALM = {"StartEnemies": 2, "RampTime": 15}       # a gentle first quarter
BUILD = {"StartEnemies": 2, "RampTime": 30}      # filling up over half the level
RUSH = {"RushKills": 3, "RushTime": 3, "LullTime": 1.5}
BOT_RUSH = {"RushKills": 4, "RushTime": 3, "LullTime": 1.5}  # two guns kill faster
CALM_RUSH = {**CALM, **RUSH}
CALM_BOT_RUSH = {**CALM, **BOT_RUSH}


def level(idx, guns, time_s, target, rate, pacing=None, locked=True):
    if isinstance(guns, str):
        entries = [{"GunId": guns, "BulletId": BULLETS[guns][0], "Bullet_Speed": PLAYER_BULLET_SPEED[guns],
                    "Gun_Tag": "Player_gun"}]
    else:
        kind, a, b = guns
        second = "Bot_gun" if kind == "bot" else "Player2_gun"
        entries = [gun_entry(a, "Player_gun"), gun_entry(b, second)]
    out = {"Id": idx + 1, "IsLocked": locked, "LevelLimittedTime": time_s, "LeveTargetScore": target,
           "GunInLevels": entries, "Enemy_Speed_Rate": rate}
    if pacing:
        out["Pacing"] = dict(pacing)
    return out


def levels(specs, first_open=False):
    """specs: (guns, seconds, target, enemy speed rate[, pacing]); guns is a gun Id, or
    ("p2", player gun, second player gun), or ("bot", player gun, bot gun); pacing one of
    CALM, BUILD, RUSH, ... or absent (the field full from the first second).
    Every level starts locked except, with first_open, the first one."""
    return [level(i, *spec, locked=not (i == 0 and first_open)) for i, spec in enumerate(specs)]


def fit_display_times(enemies, level_specs):
    """Cuts the DisplayTime of "line", "sin" and "zz" enemies so that at the scene's
    fastest level they cover no more than MOVER_TRAVEL (ZIGZAG_TRAVEL)."""
    fastest = max(lv["Enemy_Speed_Rate"] for lv in level_specs)
    for e in enemies:
        if e["MoveType"] in ("line", "sin", "zz") and "Distance" not in e:
            travel = ZIGZAG_TRAVEL if e["MoveType"] == "zz" else MOVER_TRAVEL
            limit = int(travel / (MOVE_SPEED[e["MoveType"]] * fastest))
            e["DisplayTime"] = max(2, min(e["DisplayTime"], limit))
    return enemies


def scene(sid, name, bg, music, display, enemies, slots, level_specs, obstacles=()):
    enemies = fit_display_times(enemies, level_specs)
    return {"Id": sid, "Name": name, "NumberEnemiesDisplay": display, "Enemies": enemies,
            "Obstacles": [{"Id": oid, "SpritePath": "Sprites/Quillmark/Obstacles/" + spr,
                           "Position": {"X": x, "Y": y, "Z": 0}, "Scale": {"X": s, "Y": s}}
                          for oid, spr, x, y, s in obstacles],
            "Background": {"Id": sid + "_bg", "SpritePath": "Sprites/Quillmark/Background/" + bg, "VideoPath": "",
                           "Scale": {"X": 1, "Y": 1}, "MusicPath": SND + "BackgroundMusics/" + music},
            "EnemySpawnPositions": slots, "GameLevels": level_specs}


def build():
    meadow = scene(
        "meadow", "Sunny Meadow", "background_level_01", "meadow_theme", 4,
        [enemy("m", 1, "bluebird", "line", 8), enemy("m", 2, "balloon_red", "scale", 7),
         enemy("m", 3, "butterfly", "sin", 8), enemy("m", 4, "cloud_puff", "fade", 7),
         enemy("m", 5, "bee", "sin", 8), enemy("m", 6, "dragonfly", "line", 7, cross=True), enemy("m", 7, "ladybug", "zz", 8)],
        mid_slots([(-3.6, 0.9), (-1.2, 0.3), (1.3, 1.1), (3.7, 0.5), (0.0, 1.0)])
        + float_slots([(-6.6, 2.4), (-3.3, 2.6), (3.3, 2.6), (6.6, 2.4), (6.8, 0.2)])
        + cross_slots([(-7.3, 1.8), (7.3, 1.5)]),
        levels([
            # first-time player: one sling, slow enemies, a calm start, 12 pops in 45 s
            ("sling", 45, 12, 0.55, CALM),
            ("sling", 50, 21, 0.65),
            ("bow", 50, 21, 0.7, RUSH),
            (("p2", "sling", "sling"), 55, 31, 0.75, CALM),
            ("cannon", 55, 20, 0.8, BUILD),
            (("bot", "sling", "cannon"), 60, 25, 0.8, BOT_RUSH),
            ("bow", 60, 25, 0.9, CALM_RUSH),
            (("bot", "rocket", "sling"), 60, 34, 0.95, CALM_BOT_RUSH),
        ], first_open=True))

    reef = scene(
        "reef", "Coral Reef", "background_level_02", "reef_theme", 4,
        [enemy("r", 1, "clownfish", "line", 8, cross=True), enemy("r", 2, "jellyfish", "sin", 7),
         enemy("r", 3, "bluefish", "sin", 8), enemy("r", 4, "bubble", "fade", 6),
         enemy("r", 5, "puffer", "scale", 7), enemy("r", 6, "octopus", "sin", 8), enemy("r", 7, "crab", "zz", 8)],
        mid_slots([(-3.8, 0.8), (-1.5, 1.1), (1.0, 0.4), (3.5, 1.0), (0.2, 0.9)])
        + float_slots([(-6.7, 2.4), (-4.0, 2.6), (4.0, 2.6), (6.7, 2.4), (-6.9, 0.4), (6.9, 0.6)])
        + cross_slots([(-7.3, 1.6), (7.3, 1.4)]),
        levels([
            ("sling", 50, 21, 0.8, CALM),
            ("bow", 50, 21, 0.85, RUSH),
            ("cannon", 55, 18, 0.9, BUILD),
            (("bot", "sling", "missile"), 60, 24, 0.95, BOT_RUSH),
            (("p2", "cannon", "cannon"), 60, 36, 1.0, CALM),
            ("rocket", 60, 22, 1.05, CALM_RUSH),
            (("bot", "bow", "rocket"), 60, 27, 1.1, CALM_BOT_RUSH),
        ]),
        obstacles=[("reef_rock_left", "coral_rock", -7.6, -1.7, 0.7), ("reef_rock_right", "coral_rock", 7.7, -1.6, 0.6)])

    woods = scene(
        "woods", "Moonlit Woods", "background_level_03", "woods_theme", 5,
        [enemy("w", 1, "bat", "sin", 7), enemy("w", 2, "owl", "line", 8), enemy("w", 3, "ghost", "fade", 7),
         enemy("w", 4, "firefly", "zz", 8), enemy("w", 5, "pumpkin", "scale", 7),
         enemy("w", 6, "star_buddy", "line", 7), enemy("w", 7, "ufo_green", "line", 7, cross=True)],
        mid_slots([(-3.9, 1.0), (-2.0, 0.3), (0.0, 1.1), (2.1, 0.4), (3.8, 0.9), (0.0, 0.2)])
        + float_slots([(-6.6, 2.4), (-3.4, 2.6), (0.0, 2.6), (3.4, 2.6), (6.6, 2.4), (-7.0, 0.6)])
        + cross_slots([(-7.3, 1.7), (7.3, 1.5)]),
        levels([
            ("bow", 50, 22, 0.9, CALM),
            ("missile", 55, 24, 0.95, RUSH),
            (("p2", "sling", "bow"), 55, 31, 1.0, CALM),
            (("bot", "rocket", "cannon"), 60, 33, 1.05, BOT_RUSH),
            ("sling", 60, 25, 1.1, BUILD),
            (("p2", "missile", "rocket"), 60, 41, 1.2, CALM_RUSH),
            (("bot", "cannon", "missile"), 65, 30, 1.25, CALM_BOT_RUSH),
        ]),
        obstacles=[("woods_mushroom", "mushroom", -7.3, -2.2, 0.8)])

    sky = scene(
        "sky", "Sunset Sky", "background_level_04", "sky_theme", 5,
        [enemy("s", 1, "ufo_pink", "line", 7, cross=True), enemy("s", 2, "kite", "sin", 8), enemy("s", 3, "redbird", "line", 7),
         enemy("s", 4, "hot_air_balloon", "scale", 7), enemy("s", 5, "cloud_mint", "fade", 6),
         enemy("s", 6, "star_buddy", "zz", 7), enemy("s", 7, "balloon_blue", "scale", 7),
         enemy("s", 8, "butterfly_gold", "sin", 8, cross=True)],
        mid_slots([(-3.7, 0.9), (-1.4, 1.1), (1.2, 0.5), (3.6, 1.0), (0.0, 0.3)])
        + float_slots([(-6.5, 2.4), (-3.6, 2.6), (0.0, 2.6), (3.6, 2.6), (6.5, 2.4), (-6.9, 0.5), (6.9, 0.4)])
        + cross_slots([(-7.3, 1.7), (7.3, 1.5)]),
        levels([
            ("rocket", 50, 20, 1.0, CALM),
            ("sling", 55, 22, 1.05, RUSH),
            (("p2", "bow", "sling"), 60, 34, 1.1, CALM),
            (("bot", "missile", "sling"), 60, 39, 1.15, BOT_RUSH),
            ("cannon", 60, 20, 1.2, BUILD),
            (("bot", "bow", "rocket"), 65, 30, 1.3, CALM_BOT_RUSH),
            (("p2", "rocket", "missile"), 65, 44, 1.4, CALM_RUSH),
            (("bot", "missile", "cannon"), 70, 47, 1.5, CALM_BOT_RUSH),
        ]),
        obstacles=[("sky_cloud_left", "cloud_block", -7.5, -1.6, 0.6), ("sky_cloud_right", "cloud_block", 7.5, -1.5, 0.6)])

    intro = [{"image": f"intro_{i}", "delay": d, "hint_image": "", "hint_text": "", "hint_pos_x": 0, "hint_pos_y": 0}
             for i, d in ((1, 4), (2, 5), (3, 5), (4, 5))]
    return {"GameId": "Tarrowby", "GameIntro": intro, "Guns": GUNS, "Effects": EFFECTS,
            "Game_Scenes": [meadow, reef, woods, sky], "EnemyMoveTypes": MOVE_TYPES}


def main():
    assets = sys.argv[1]
    cfg = build()
    os.makedirs(os.path.join(assets, "Json"), exist_ok=True)
    with open(os.path.join(assets, "Json/Game_configuration.json"), "w") as fh:
        json.dump(cfg, fh, indent=1)
        fh.write("\n")
    os.makedirs(os.path.join(assets, "Material"), exist_ok=True)
    # Line colours (0..1): the sling's red-brown rubber and the bow's cream string.
    for name, color in (("LineMat", [0.55, 0.22, 0.16, 1.0]), ("LineMat2", [0.98, 0.94, 0.82, 1.0])):
        with open(os.path.join(assets, f"Material/{name}.json"), "w") as fh:
            json.dump({"color": color}, fh)
            fh.write("\n")
    n_levels = sum(len(s["GameLevels"]) for s in cfg["Game_Scenes"])
    print(f"config: {len(cfg['Game_Scenes'])} scenes, {n_levels} levels, {len(cfg['Guns'])} guns")


if __name__ == "__main__":
    main()
