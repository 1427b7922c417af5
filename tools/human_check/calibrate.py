#!/usr/bin/env python3
"""Compares `tarrowby simulate`'s player model with the human-paced player
(tarrowby_human_check) on a few levels and prints a Markdown table.

Usage: calibrate.py BUILD_DIR [--runs N] [--seed N] [LEVEL[/HANDS] ...]

Both play each level N times (default 100) at the three skills; the model's
accuracy 0.3 / 0.5 / 0.8 is compared with the weak / average / skilled profile.
A level given as meadow:4/1 is played with one hand.
"""

import csv
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SKILLS = [("weak", "0.3"), ("average", "0.5"), ("skilled", "0.8")]
DEFAULT_LEVELS = ["meadow:1", "meadow:3", "reef:3", "reef:6", "sky:5", "meadow:4/2", "meadow:4/1", "woods:6/1",
                  "meadow:6"]


def model(build, level, hands, accuracy, runs, seed, assets):
    with tempfile.NamedTemporaryFile(suffix=".csv", delete=False) as fh:
        path = fh.name
    subprocess.run([os.path.join(build, "tarrowby"), "simulate", "--level", level, "--runs", str(runs), "--accuracy",
                    accuracy, "--hands", str(hands), "--seed", str(seed), "--jobs", "1", "--assets", assets,
                    "--csv", path], check=True, capture_output=True)
    rows = list(csv.DictReader(open(path)))
    os.unlink(path)
    scores = sorted(int(r["score"]) for r in rows)
    bot = "bot" in level_guns(assets, level)
    wins = sum(1 for r in rows if (int(r["score"]) > int(r["compare"]) if bot else int(r["score"]) >= int(r["compare"])))
    three = sum(1 for r in rows if int(r["stars"]) == 3 or (bot and int(r["score"]) > int(r["compare"])))
    shots = sum(int(r["shots"]) for r in rows) / len(rows)
    n = len(scores)
    spread = f"{scores[n // 2]} ({scores[n // 10]}-{scores[n - 1 - n // 10]})"
    return 100.0 * wins / len(rows), 100.0 * three / len(rows), spread, shots


def human(build, level, hands, skill, runs, seed, assets):
    out = subprocess.run([os.path.join(build, "tarrowby_human_check"), "--level", level, "--skill", skill, "--runs",
                          str(runs), "--seed", str(seed), "--hands", str(hands), "--assets", assets],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"win ([0-9.]+) %, three stars ([0-9.]+) %.*median score (-?[0-9]+) \(10 % below (-?[0-9]+), "
                  r"10 % above (-?[0-9]+)\), shots per run ([0-9.]+)", out)
    return float(m[1]), float(m[2]), f"{m[3]} ({m[4]}-{m[5]})", float(m[6])


_GUNS = {}


def level_guns(assets, level):
    if not _GUNS:
        import json
        cfg = json.load(open(os.path.join(assets, "Json/Game_configuration.json")))
        for s in cfg["Game_Scenes"]:
            for lv in s["GameLevels"]:
                tags = [g["Gun_Tag"] for g in lv["GunInLevels"]]
                _GUNS[f"{s['Id']}:{lv['Id']}"] = ("bot " if "Bot_gun" in tags else "") + "+".join(
                    g["GunId"] for g in lv["GunInLevels"])
    return _GUNS[level]


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build, args = args[0], args[1:]
    runs, seed, levels = 100, 1, []
    while args:
        a = args.pop(0)
        if a == "--runs":
            runs = int(args.pop(0))
        elif a == "--seed":
            seed = int(args.pop(0))
        else:
            levels.append(a)
    levels = levels or DEFAULT_LEVELS
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
    jobs = []
    for spec in levels:
        level, _, hands = spec.partition("/")
        for skill, accuracy in SKILLS:
            jobs.append((spec, level, int(hands or 2), skill, accuracy))
    with ThreadPoolExecutor(max_workers=4) as pool:
        m = list(pool.map(lambda j: model(build, j[1], j[2], j[4], runs, seed, assets), jobs))
        h = list(pool.map(lambda j: human(build, j[1], j[2], j[3], runs, seed, assets), jobs))
    print(f"{runs} plays each; win % / three-star % / median score (10 % score less, 10 % more) / shots per play,\n"
          "model vs human-paced player\n")
    print("| level | guns | skill | model win | human win | model 3* | human 3* | model score | human score "
          "| model shots | human shots |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for j, a, b in zip(jobs, m, h):
        spec, level, hands, skill, _ = j
        guns = level_guns(assets, level) + (f" ({hands} hand{'s' if hands > 1 else ''})" if "+" in level_guns(
            assets, level) and "bot" not in level_guns(assets, level) else "")
        print(f"| {level} | {guns} | {skill} | {a[0]:.0f} | {b[0]:.0f} | {a[1]:.0f} | {b[1]:.0f} | {a[2]} | {b[2]} "
              f"| {a[3]:.1f} | {b[3]:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
