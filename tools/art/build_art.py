#!/usr/bin/env python3
"""Renders all game art into assets/.

Each module under tools/art registers sprites (as SVG drawings) and frame
animations with `registry`. This script writes every drawing as SVG into a
work folder, renders it with rsvg-convert at its own pixel size (100 pixels =
1 world unit), shrinks the PNG with pngquant when available, and writes the
animation JSON files.

Usage: build_art.py ASSETS_DIR [--work DIR] [--only SUBSTRING] [--exclude SUBSTRING] [--sheet FILE.svg] [--no-quant]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import registry  # noqa: E402
import creatures  # noqa: E402
import guns  # noqa: E402
import effects  # noqa: E402
import ui  # noqa: E402
import backgrounds  # noqa: E402
import intro  # noqa: E402


def render(job):
    svg_path, png_path, w, h, quant = job
    os.makedirs(os.path.dirname(png_path), exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png_path, svg_path], check=True)
    if quant:
        # Lossy palette reduction; skipped when it would not make the file smaller.
        subprocess.run(["pngquant", "--force", "--skip-if-larger", "--strip", "--speed", "1",
                        "--quality", "70-98", "--output", png_path, png_path],
                       check=False, stderr=subprocess.DEVNULL)
    return png_path


def contact_sheet(paths, out, cell=180, cols=8):
    """One SVG showing the chosen sprites on a checker background, for review."""
    rows = (len(paths) + cols - 1) // cols
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{cols * cell}" height="{rows * (cell + 20)}">',
             '<defs><pattern id="chk" width="20" height="20" patternUnits="userSpaceOnUse">'
             '<rect width="20" height="20" fill="#ddd"/><rect width="10" height="10" fill="#bbb"/>'
             '<rect x="10" y="10" width="10" height="10" fill="#bbb"/></pattern></defs>',
             '<rect width="100%" height="100%" fill="url(#chk)"/>']
    for i, p in enumerate(paths):
        spr = registry.SPRITES[p]
        x, y = (i % cols) * cell, (i // cols) * (cell + 20)
        k = min(1.0, (cell - 10) / max(spr.w, spr.h))
        inner = spr.svg().replace('<svg xmlns="http://www.w3.org/2000/svg"', "<svg", 1)
        inner = inner.replace(f'width="{spr.w}" height="{spr.h}"',
                              f'x="{x + 5}" y="{y + 5}" width="{spr.w * k:.1f}" height="{spr.h * k:.1f}"', 1)
        parts.append(inner)
        parts.append(f'<text x="{x + 4}" y="{y + cell + 14}" font-size="11" font-family="DejaVu Sans">'
                     f'{p.split("/")[-1]} {spr.w}x{spr.h}</text>')
    parts.append("</svg>")
    with open(out, "w") as fh:
        fh.write("".join(parts))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("assets")
    ap.add_argument("--work", default="/tmp/tarrowby-art")
    ap.add_argument("--only", default="")
    ap.add_argument("--exclude", default="")
    ap.add_argument("--sheet", default="")
    ap.add_argument("--no-quant", action="store_true")
    a = ap.parse_args()

    for mod in (creatures, guns, effects, ui, backgrounds, intro):
        mod.register()

    chosen = [p for p in sorted(registry.SPRITES)
              if a.only in p and not (a.exclude and a.exclude in p)]
    if a.sheet:
        contact_sheet(chosen, a.sheet)
        print(f"sheet: {len(chosen)} sprites -> {a.sheet}")
        return

    quant = not a.no_quant and shutil.which("pngquant") is not None
    jobs = []
    for p in chosen:
        spr = registry.SPRITES[p]
        svg_path = os.path.join(a.work, p + ".svg")
        os.makedirs(os.path.dirname(svg_path), exist_ok=True)
        with open(svg_path, "w") as fh:
            fh.write(spr.svg())
        # Full-screen pictures keep every colour: palette reduction bands their gradients.
        lossless = any(k in p for k in ("/Background/", "/Logo/", "/GameIntro/"))
        jobs.append((svg_path, os.path.join(a.assets, p + ".png"), spr.w, spr.h, quant and not lossless))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as ex:
        list(ex.map(render, jobs))

    n_anim = 0
    for p, anim in sorted(registry.ANIMATIONS.items()):
        if a.only and a.only not in p and not any(a.only in fr for fr in anim["frames"]):
            continue
        out = os.path.join(a.assets, p + ".json")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w") as fh:
            json.dump(anim, fh, indent=1)
            fh.write("\n")
        n_anim += 1
    print(f"art: {len(jobs)} sprites, {n_anim} animations")


if __name__ == "__main__":
    main()
