#!/usr/bin/env python3
"""Review aid: composes a play-screen picture from the rendered PNGs the way
the game places them (world units, 100 px per unit at scale 1, camera 17.78 x
10 centred on the origin), so sizes and contrast can be judged together.

Usage: mockup.py ASSETS_DIR SCENE_INDEX OUT.png [--guns single|versus|joy]
Reads the configuration for the scene's background, enemies and slots.
"""

import json
import os
import struct
import subprocess
import sys

PX = 108.0  # screen pixels per world unit on a 1920 x 1080 screen


def png_size(path):
    with open(path, "rb") as fh:
        head = fh.read(24)
    return struct.unpack(">II", head[16:24])


def place(assets, res, x, y, sx=1.0, sy=1.0, rot=0.0, opacity=1.0):
    p = os.path.join(assets, res + ".png")
    w, h = png_size(p)
    ww, hh = w / 100 * abs(sx) * PX, h / 100 * abs(sy) * PX
    cx, cy = 960 + x * PX, 540 - y * PX
    return (f'<image href="{res}.png" x="{cx - ww / 2:.1f}" y="{cy - hh / 2:.1f}" width="{ww:.1f}" '
            f'height="{hh:.1f}" opacity="{opacity}" preserveAspectRatio="none" '
            f'transform="rotate({-rot} {cx:.1f} {cy:.1f})"/>')


def main():
    assets, scene_idx, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    mode = sys.argv[5] if len(sys.argv) > 5 and sys.argv[4] == "--guns" else "single"
    cfg = json.load(open(os.path.join(assets, "Json/Game_configuration.json")))
    sc = cfg["Game_Scenes"][scene_idx]
    items = [f'<image href="{sc["Background"]["SpritePath"]}.png" x="0" y="0" width="1920" height="1080" '
             f'preserveAspectRatio="none"/>']
    for o in sc.get("Obstacles", []):
        items.append(place(assets, o["SpritePath"], o["Position"]["X"], o["Position"]["Y"],
                           o["Scale"]["X"], o["Scale"]["Y"]))
    enemies = sc["Enemies"]
    for i, slot in enumerate(sc["EnemySpawnPositions"]):
        e = enemies[i % len(enemies)]
        still = "Sprites/Quillmark/Enemies/" + e["EnemyName"][:-2]
        items.append(place(assets, still, slot["Position"]["X"], slot["Position"]["Y"], e["Scale"]["X"], e["Scale"]["Y"]))
    point = {0: ("white_point", 3.0), 1: ("red_point", 1.2), 2: ("red_point", 1.2), 3: ("blue_point", 1.2)}[scene_idx]
    gy = -3.7
    guns = {g["Id"]: g for g in cfg["Guns"]}

    def holder_gun(gid, x, rot=0):
        g = guns[gid]
        parts = g["Accessory"].split(",")
        body = g["SpritePath"] + parts[0]
        hy = gy + (0.6 if g["Type"] == 1 else -0.6)
        d = (0.8, 0.8) if g["Type"] == 1 else (1.8, -0.3)
        mat = "LineMat" if g["Type"] == 1 else "LineMat2"
        col = json.load(open(os.path.join(assets, f"Material/{mat}.json")))["color"]
        rgb = "#" + "".join(f"{round(c * 255):02x}" for c in col[:3])
        res = [place(assets, body, x, gy)]
        for sgn in (-1, 1):
            ax, ay = x + sgn * d[0], gy + d[1]
            res.append(f'<line x1="{960 + ax * PX:.1f}" y1="{540 - ay * PX:.1f}" x2="{960 + x * PX:.1f}" '
                       f'y2="{540 - hy * PX:.1f}" stroke="{rgb}" stroke-width="{0.1 * PX:.1f}" stroke-linecap="round"/>')
        res.append(place(assets, g["SpritePath"] + parts[1], x, hy, 0.2, 0.2))
        if g["Type"] == 2:
            res.append(place(assets, g["SpritePath"] + "Bullet/" + g["BulletIDs"][0], x, hy + 0.4, 0.15, 0.25))
        for k in range(1, 11):
            res.append(place(assets, "Sprites/Quillmark/Gun/" + point[0], x, hy + k * (1.0 if g["Type"] == 1 else 1.25),
                             point[1], point[1]))
        res.append(place(assets, g["SpritePath"] + "Bullet/" + g["BulletIDs"][0], x + 0.5, hy + 2.3, 0.5 if g["Type"] == 1 else 0.15,
                         0.5 if g["Type"] == 1 else 0.25))
        return res

    def joy_gun(gid, x, corner):
        g = guns[gid]
        parts = g["Accessory"].split(",")
        s = g["Scale"]["X"]
        res = [place(assets, g["SpritePath"] + parts[0], x, gy, s, s)]
        for k in range(10):
            res.append(place(assets, "Sprites/Quillmark/Gun/" + point[0], x, gy + (2.2 + k) * s, point[1], point[1]))
        w, h = png_size(os.path.join(assets, g["SpritePath"] + parts[1] + ".png"))
        ex, ey = w / 200, h / 200
        cx = corner * 8.89 - corner * (ex * 0.75 + 0.5)
        cy = -5 + (ey * 0.75 + 0.5)
        for p in parts[1:]:
            res.append(place(assets, g["SpritePath"] + p, cx, cy, 0.75, 0.75))
        res.append(place(assets, g["SpritePath"] + "Bullet/" + g["BulletIDs"][0], x + 0.6, gy + 2.6, 0.5, 0.5))
        return res

    if mode == "single":
        items += holder_gun("sling", 0)
    elif mode == "bow":
        items += holder_gun("bow", 0)
    elif mode == "versus":
        items += holder_gun("sling", 6) + joy_gun("cannon", -4, -1)
    else:
        items += joy_gun("rocket", 4, 1) + joy_gun("missile", -4, -1)
    items.append('<rect x="560" y="0" width="800" height="110" fill="#000" opacity="0.25"/>')
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="1920" height="1080">' + "".join(items) + "</svg>")
    tmp = os.path.join(assets, "_mockup.svg")
    with open(tmp, "w") as fh:
        fh.write(svg)
    subprocess.run(["rsvg-convert", "-o", out, tmp], check=True)
    os.remove(tmp)


if __name__ == "__main__":
    main()
