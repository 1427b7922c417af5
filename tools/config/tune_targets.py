#!/usr/bin/env python3
"""Proposes each level's LeveTargetScore from the simulator's score spreads.

Usage: tune_targets.py BUILD_DIR [--runs N] [--seed N] [--only SCENE:LEVEL,...]

A level played alone: the player's score does not depend on the target, so one
per-run CSV per skill tells what every target would give. The target is the one
that puts the three-star line (175 % of it) where skilled players reach it in
25-50 % of plays (the replay goal), nearest to the level's wanted win % (see
WANT) within that band; two-gun levels also keep a one-thumb
average player's win at 40 % or more, and the first level a weak player's at
90 % or more (both before the star band). Against the bot the target sets the
bot's pace, so a few targets are played and the one nearest the wanted win %
is taken. Prints one line per level; copy the targets into gen_config.py.
"""

import csv
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ACC = ("0.3", "0.5", "0.8")
# Wanted win % by position in the scene, a saw-tooth that rises: levels against the bot are the
# peaks (the figure is an average player's win %), the levels after them the breathers; on a
# level alone average players win nearly always once its stars are set, so there the figure is a
# weak player's win %, and on a two-gun level a one-thumb average player's.
WANT = {
    "meadow": [92, 65, 60, 55, 62, 72, 52, 62],
    "reef": [70, 58, 52, 66, 50, 48, 56],
    "woods": [66, 54, 50, 64, 48, 45, 54],
    "sky": [62, 50, 46, 62, 44, 54, 42, 45],
}


def scores(build, level, acc, runs, seed, hands=2, assets=None, target=None):
    with tempfile.TemporaryDirectory() as tmp:
        a = assets
        out = os.path.join(tmp, "runs.csv")
        subprocess.run([os.path.join(build, "tarrowby"), "simulate", "--level", level, "--runs", str(runs),
                        "--accuracy", acc, "--hands", str(hands), "--seed", str(seed), "--jobs", "1", "--assets", a,
                        "--csv", out], check=True, capture_output=True)
        return [(int(r["score"]), int(r["compare"])) for r in csv.DictReader(open(out))]


def share(xs, pred):
    return 100.0 * sum(1 for x in xs if pred(x)) / len(xs)


def offer(s, t):
    """The end of a level alone makes a continue offer (three quarters of the way to the next star)."""
    p = 100.0 * s / t
    if p >= 175:
        return False
    if p >= 150:
        return (p - 150) / 25 >= 0.75
    if p >= 100:
        return (p - 100) / 50 >= 0.75
    return s / t >= 0.75


def solo(build, key, pos, two, runs, seed, assets, pool):
    jobs = {a: pool.submit(scores, build, key, a, runs, seed, 2, assets) for a in ACC}
    one = pool.submit(scores, build, key, "0.5", runs, seed, 1, assets) if two else None
    s = {a: [x for x, _ in jobs[a].result()] for a in ACC}
    s1 = [x for x, _ in one.result()] if one else None
    want = WANT[key.split(":")[0]][pos]
    best = None
    for t in range(3, 200):
        sk3 = share(s["0.8"], lambda x: x >= 1.75 * t)
        avg = share(s["0.5"], lambda x: x >= t)
        weak = share(s["0.3"], lambda x: x >= t)
        hard = []
        if key == "meadow:1":
            hard.append(weak >= 90)
        if s1 is not None:
            hard.append(share(s1, lambda x: x >= t) >= 40)
        in_band = 25 <= sk3 <= 50
        aim = share(s1, lambda x: x >= t) if s1 is not None else weak
        cost = (0 if all(hard) else 1000) + (0 if in_band else 100 + 5 * abs(sk3 - 37)) + abs(aim - want)
        if best is None or cost < best[0]:
            best = (cost, t)
    t = best[1]
    row = {a: (share(s[a], lambda x: x >= t), share(s[a], lambda x: x >= 1.75 * t),
               share(s[a], lambda x: offer(x, t))) for a in ACC}
    extra = f" 1h avg win {share(s1, lambda x: x >= t):.0f}" if s1 else ""
    return t, want, row, extra


def bot(build, key, pos, level, runs, seed, assets, pool):
    want = WANT[key.split(":")[0]][pos]
    cfg_path = os.path.join(assets, "Json/Game_configuration.json")
    base = json.load(open(cfg_path))
    results = {}
    t0 = level["LeveTargetScore"]
    candidates = sorted({max(3, int(t0 * f)) for f in (0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.35, 1.5)})
    tmps = []
    futs = {}
    for t in candidates:
        tmp = tempfile.mkdtemp()
        tmps.append(tmp)
        for name in os.listdir(assets):
            if name != "Json":
                os.symlink(os.path.join(os.path.abspath(assets), name), os.path.join(tmp, name))
        os.makedirs(os.path.join(tmp, "Json"))
        cfg = json.loads(json.dumps(base))
        sid, lid = key.split(":")
        for sc in cfg["Game_Scenes"]:
            if sc["Id"] == sid:
                for lv in sc["GameLevels"]:
                    if str(lv["Id"]) == lid:
                        lv["LeveTargetScore"] = t
        json.dump(cfg, open(os.path.join(tmp, "Json/Game_configuration.json"), "w"))
        for a in ACC:
            futs[(t, a)] = pool.submit(scores, build, key, a, runs, seed, 2, tmp)
    for (t, a), f in futs.items():
        results.setdefault(t, {})[a] = f.result()
    best = None
    for t in candidates:
        avg = share(results[t]["0.5"], lambda x: x[0] > x[1])
        sk = share(results[t]["0.8"], lambda x: x[0] > x[1])
        hard = key != "sky:8" or (avg <= 50 and sk >= 70)
        cost = (0 if hard else 1000) + abs(avg - want)
        if best is None or cost < best[0]:
            best = (cost, t)
    t = best[1]
    row = {a: (share(results[t][a], lambda x: x[0] > x[1]), share(results[t][a], lambda x: x[0] > x[1]),
               share(results[t][a], lambda x: x[0] <= x[1] and x[1] - x[0] <= 2)) for a in ACC}
    return t, want, row, " (bot)"


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build, args = args[0], args[1:]
    runs, seed, only = 100, 7, None
    while args:
        a = args.pop(0)
        if a == "--runs":
            runs = int(args.pop(0))
        elif a == "--seed":
            seed = int(args.pop(0))
        elif a == "--only":
            only = set(args.pop(0).split(","))
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
    cfg = json.load(open(os.path.join(assets, "Json/Game_configuration.json")))
    print("level        target  want | win% 3*% close% at 0.3 | at 0.5 | at 0.8")
    with ThreadPoolExecutor(max_workers=4) as pool:
        for sc in cfg["Game_Scenes"]:
            for pos, lv in enumerate(sc["GameLevels"]):
                key = f"{sc['Id']}:{lv['Id']}"
                if only and key not in only:
                    continue
                tags = [g["Gun_Tag"] for g in lv["GunInLevels"]]
                if "Bot_gun" in tags:
                    t, want, row, extra = bot(build, key, pos, lv, runs, seed, assets, pool)
                else:
                    t, want, row, extra = solo(build, key, pos, "Player2_gun" in tags, runs, seed, assets, pool)
                cells = " | ".join(f"{row[a][0]:3.0f} {row[a][1]:3.0f} {row[a][2]:4.0f}" for a in ACC)
                print(f"{key:12} {t:6} {want:5} | {cells}{extra}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
