#!/usr/bin/env python3
"""Checks that the content hangs together: every resource path that the
configuration names, and every fixed path that the game reads, exists under
assets/ with a readable format, animations list existing frames, and the
configuration keeps the rules the game relies on (level ids, bullet ids of
two-gun levels, four coin effects, distinct enemy ids, slots per category).

Usage: check_assets.py ASSETS_DIR   (exit status 1 and one line per problem)
"""

import json
import os
import sys

SPRITE_EXT, AUDIO_EXT = (".png",), (".wav", ".ogg", ".score")

FIXED_SPRITES = [
    "Sprites/Quillmark/Gun/white_point", "Sprites/Quillmark/Gun/red_point", "Sprites/Quillmark/Gun/blue_point",
    "Sprites/Quillmark/UI/starEarned",
    "Sprites/Quillmark/UI/MessageBox/three_star", "Sprites/Quillmark/UI/MessageBox/two_star",
    "Sprites/Quillmark/UI/MessageBox/one_star", "Sprites/Quillmark/UI/MessageBox/zero_star",
    "Sprites/Quillmark/UI/MessageBox/music_on", "Sprites/Quillmark/UI/MessageBox/music_off",
    "Sprites/Quillmark/UI/MessageBox/sound_on", "Sprites/Quillmark/UI/MessageBox/sound_off",
    "Sprites/Quillmark/Background/background_level_01", "Sprites/Quillmark/Background/background_level_02",
    "Sprites/Orlencat/Background/dark_sky", "Sprites/Common/flags/English",
]
FIXED_AUDIO = [
    "AudioClips/Quillmark/BackgroundMusics/daft_cat", "AudioClips/Quillmark/Guns/gun_shoot",
    "AudioClips/Quillmark/Guns/gun_hit", "AudioClips/Quillmark/Gifs/happy-birthday",
    "AudioClips/Quillmark/Gifs/gif-fun", "AudioClips/Quillmark/Gifs/gif-sad",
    "AudioClips/Quillmark/Gifs/level-complete",
]
FIXED_ANIMATIONS = ["Animation/Quillmark/Effects/Funs/flower_falling_0"]
FIXED_JSON = ["Material/LineMat", "Material/LineMat2"]

problems = []


def bad(msg):
    problems.append(msg)


def find(assets, res, exts):
    hits = [res + e for e in exts if os.path.isfile(os.path.join(assets, res + e))]
    return hits


def need_sprite(assets, res, where):
    hits = find(assets, res, SPRITE_EXT)
    if not hits:
        bad(f"{where}: no sprite at {res}")
        return
    with open(os.path.join(assets, hits[0]), "rb") as fh:
        if fh.read(8) != b"\x89PNG\r\n\x1a\n":
            bad(f"{where}: {hits[0]} is not a PNG")


def need_audio(assets, res, where):
    hits = find(assets, res, AUDIO_EXT)
    if not hits:
        bad(f"{where}: no audio clip at {res}")
    elif len(hits) > 1:
        bad(f"{where}: {res} exists as both WAV and OGG")


def need_animation(assets, res, where):
    p = os.path.join(assets, res + ".json")
    if not os.path.isfile(p):
        bad(f"{where}: no animation at {res}")
        return
    anim = json.load(open(p))
    if not anim.get("frames") or not isinstance(anim.get("fps"), (int, float)) or "loop" not in anim:
        bad(f"{res}.json: needs frames, fps and loop")
    for fr in anim.get("frames", []):
        need_sprite(assets, fr, res)
    for prefix, sprites in (("Animation/Quillmark/Enemies/", "Sprites/Quillmark/Enemies/"),
                            ("Animation/Quillmark/Effects/", "Sprites/Quillmark/Effects/")):
        if res.startswith(prefix):  # the still the game derives for the hit box
            need_sprite(assets, sprites + res[len(prefix):-2], res + " (still)")


def check_config(assets, cfg):
    for i, slide in enumerate(cfg["GameIntro"]):
        need_sprite(assets, "Sprites/Quillmark/GameIntro/English/" + slide["image"], f"GameIntro[{i}]")
    guns = {}
    for i, g in enumerate(cfg["Guns"]):
        where = f"Guns[{i}]"
        guns[g["Id"]] = g
        parts = g["Accessory"].split(",")
        for p in parts:
            need_sprite(assets, g["SpritePath"] + p, where)
        if g["ControlType"] == 1 and len(parts) < 3:
            bad(f"{where}: a joystick gun needs a body and at least two controller parts")
        if not g["MixColors"]:
            bad(f"{where}: MixColors is empty")
        for b in g["BulletIDs"]:
            need_sprite(assets, g["SpritePath"] + "Bullet/" + b, where)
    eff = cfg["Effects"]
    if len(eff["CoinsEffects"]) < 4:
        bad("Effects.CoinsEffects: needs four entries")
    if not any("happy_bd" in e["EffectName"] for e in eff["GifEffects"][:-1]):
        bad("Effects.GifEffects: no pickable entry contains happy_bd")
    for key in ("CoinsEffects", "FunEffects", "GifEffects"):
        for i, e in enumerate(eff[key]):
            need_animation(assets, "Animation/Quillmark/Effects/" + e["EffectName"], f"Effects.{key}[{i}]")
    move_ids = {m["Id"] for m in cfg["EnemyMoveTypes"]}
    for si, sc in enumerate(cfg["Game_Scenes"]):
        w = f"Game_Scenes[{si}]"
        bg = sc["Background"]
        need_sprite(assets, bg["SpritePath"], w + ".Background")
        need_audio(assets, bg["MusicPath"], w + ".Background")
        for oi, o in enumerate(sc["Obstacles"]):
            need_sprite(assets, o["SpritePath"], f"{w}.Obstacles[{oi}]")
        ids = [e["Id"] for e in sc["Enemies"]]
        if len(set(ids)) != len(ids):
            bad(f"{w}: enemy ids repeat")
        for ei, e in enumerate(sc["Enemies"]):
            we = f"{w}.Enemies[{ei}]"
            need_animation(assets, "Animation/Quillmark/Enemies/" + e["EnemyName"], we)
            need_audio(assets, e["DisplaySoundPath"], we)
            need_audio(assets, e["DieSoundPath"], we)
            if e["MoveType"] not in move_ids:
                bad(f"{we}: MoveType {e['MoveType']} has no EnemyMoveTypes entry")
            n_slots = sum(1 for s in sc["EnemySpawnPositions"] if e["CategoryId"] in s["EnemyCategoriesAvailable"])
            if n_slots < sc["NumberEnemiesDisplay"]:
                bad(f"{we}: only {n_slots} slots for its category, fewer than NumberEnemiesDisplay")
        for li, lv in enumerate(sc["GameLevels"]):
            wl = f"{w}.GameLevels[{li}]"
            if lv["Id"] != li + 1:
                bad(f"{wl}: Id must be {li + 1}")
            for gi, gl in enumerate(lv["GunInLevels"]):
                g = guns.get(gl["GunId"])
                if g is None:
                    bad(f"{wl}.GunInLevels[{gi}]: no gun {gl['GunId']}")
                elif len(lv["GunInLevels"]) == 2 and len(g["BulletIDs"]) < 2:
                    bad(f"{wl}.GunInLevels[{gi}]: gun {g['Id']} needs two BulletIDs")


def main():
    assets = sys.argv[1]
    cfg = json.load(open(os.path.join(assets, "Json/Game_configuration.json"), encoding="utf-8-sig"))
    check_config(assets, cfg)
    for r in FIXED_SPRITES:
        need_sprite(assets, r, "fixed path")
    for r in FIXED_AUDIO:
        need_audio(assets, r, "fixed path")
    for r in FIXED_ANIMATIONS:
        need_animation(assets, r, "fixed path")
    for r in FIXED_JSON:
        p = os.path.join(assets, r + ".json")
        if not os.path.isfile(p):
            bad(f"fixed path: no material at {r}")
        else:
            c = json.load(open(p)).get("color")
            if not (isinstance(c, list) and len(c) == 4 and all(0 <= v <= 1 for v in c)):
                bad(f"{r}.json: color must be four floats in 0..1")
    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(assets) for f in fs)
    for p in problems:
        print(p)
    print(f"check: {len(problems)} problems, assets {total / 1e6:.1f} MB")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
