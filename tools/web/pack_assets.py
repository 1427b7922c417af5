#!/usr/bin/env python3
"""Encodes the committed assets for the browser and splits them into packages the page downloads
one after the other, so the first frame needs only a small boot package.

  boot       the logo, the configuration, language tables, materials and the font (a subset)
  common     what every screen shares: UI, guns, effects, sounds used by several scenes
  intro      the tutorial slides
  scene:ID   one per configured scene: its background, obstacles, enemies and their sounds
  music:ID   the intro's (music:intro) or a scene's music, a minute or more of sound: no screen waits
             for it; the music starts when it has arrived (its paths are listed as the effects' are)
  effects    the large full-screen effect pictures (Effects/Funs): no screen waits for them; the
             page lists their resource paths, so a frame still on its way loads as absent without
             a warning and is loaded again when next asked for

Encoding (the committed files stay as they are; the results go into the output folder):
  - full-screen pictures (at least 960 px wide) are quantised to a 256-colour palette with
    Floyd-Steinberg dithering (pngquant), the flat-coloured effect frames that large to 64 colours;
    kept only when PSNR >= MIN_PSNR dB against the original;
  - WAV sounds become OGG Vorbis (oggenc) when that is smaller after Brotli; the resource loader
    finds either extension;
  - the font is cut to the characters of the language tables, the configuration's texts, ASCII
    and digits (fontTools), so it is regenerated whenever the tables change;
  - byte-identical files inside a package are stored once.

A package file is "TBPK", a little-endian u32 header length, a UTF-8 JSON header
{"files": [[path, offset, length], ...]} (paths below the page's file system root, offsets from
the end of the header), then the data. The list of packages goes to OUT/packages.json.

The check (also run alone with --check ASSETS) fails when a file the configuration or the game
names is in no package or in more than one.

Usage: pack_assets.py ASSETS FONT OUT [--cache DIR]    |    pack_assets.py --check ASSETS [FONT]
"""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_assets  # noqa: E402  (the fixed paths the game reads)

MIN_PSNR = 45.0
BOOT_PREFIXES = ("Sprites/Quillmark/Logo/", "Json/", "localization/", "Material/")
LATE_PREFIXES = ("Sprites/Quillmark/Effects/Funs/",)
LATE_PACKAGES = ("effects",)
MUSIC_PREFIX = "AudioClips/Quillmark/BackgroundMusics/"
INTRO_SOUND = "AudioClips/Quillmark/BackgroundMusics/daft_cat"
FONT_NAME = "DejaVuSans.ttf"


def res_files(assets, res, exts):
    return [res + e for e in exts if os.path.isfile(os.path.join(assets, res + e))]


def animation_files(assets, res):
    """The animation file, its frames and the still the game derives for the hit box."""
    out = [res + ".json"]
    path = os.path.join(assets, res + ".json")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as fh:
            anim = json.load(fh)
        for fr in anim.get("frames", []):
            out += res_files(assets, fr, check_assets.SPRITE_EXT)
    for prefix, sprites in (("Animation/Quillmark/Enemies/", "Sprites/Quillmark/Enemies/"),
                            ("Animation/Quillmark/Effects/", "Sprites/Quillmark/Effects/")):
        if res.startswith(prefix):
            out += res_files(assets, sprites + res[len(prefix):-2], check_assets.SPRITE_EXT)
    return out


def load_config(assets):
    with open(os.path.join(assets, "Json/Game_configuration.json"), encoding="utf-8-sig") as fh:
        return json.load(fh)


def referenced(assets, cfg):
    """Resource files the configuration and the game name, by the group that needs them
    ("intro", "scene:ID", or "any" for the screens every level shares). Paths are as committed."""
    refs = {}

    def add(group, files):
        for f in files:
            refs.setdefault(f, set()).add(group)

    sprite = lambda r: res_files(assets, r, check_assets.SPRITE_EXT)  # noqa: E731
    audio = lambda r: res_files(assets, r, check_assets.AUDIO_EXT)  # noqa: E731
    for slide in cfg.get("GameIntro", []):
        for lang in sorted(os.listdir(os.path.join(assets, "Sprites/Quillmark/GameIntro"))):
            add("intro", sprite(f"Sprites/Quillmark/GameIntro/{lang}/{slide['image']}"))
        if slide.get("hint_image"):
            add("intro", sprite(slide["hint_image"]))
    add("intro", audio(INTRO_SOUND))
    for g in cfg.get("Guns", []):
        for p in g["Accessory"].split(","):
            add("any", sprite(g["SpritePath"] + p))
        for b in g["BulletIDs"]:
            add("any", sprite(g["SpritePath"] + "Bullet/" + b))
    for key in ("CoinsEffects", "FunEffects", "GifEffects"):
        for e in cfg.get("Effects", {}).get(key, []):
            add("any", animation_files(assets, "Animation/Quillmark/Effects/" + e["EffectName"]))
    for sc in cfg.get("Game_Scenes", []):
        group = "scene:" + sc["Id"]
        add(group, sprite(sc["Background"]["SpritePath"]))
        add(group, audio(sc["Background"]["MusicPath"]))
        for o in sc.get("Obstacles", []):
            add(group, sprite(o["SpritePath"]))
        for e in sc.get("Enemies", []):
            add(group, animation_files(assets, "Animation/Quillmark/Enemies/" + e["EnemyName"]))
            add(group, audio(e["DisplaySoundPath"]))
            add(group, audio(e["DieSoundPath"]))
    for r in check_assets.FIXED_SPRITES:
        add("any", sprite(r))
    for r in check_assets.FIXED_AUDIO:
        if r != INTRO_SOUND:
            add("any", audio(r))
    for r in check_assets.FIXED_ANIMATIONS:
        add("any", animation_files(assets, r))
    for r in check_assets.FIXED_JSON:
        add("any", [r + ".json"])
    return refs


def assign(assets, cfg):
    """Every committed file (and the font) to exactly one package: {path: package}."""
    refs = referenced(assets, cfg)
    out = {}
    for d, _, names in os.walk(assets):
        for n in names:
            rel = os.path.relpath(os.path.join(d, n), assets).replace(os.sep, "/")
            if rel == "README.md":
                continue
            # A scene's picture named by code too (the catalogue's icons) still goes with the scene.
            groups = refs.get(rel, set()) - {"any"}
            if rel.startswith(BOOT_PREFIXES):
                out[rel] = "boot"
            elif rel.startswith(LATE_PREFIXES):
                out[rel] = "effects"
            elif rel.startswith(MUSIC_PREFIX) and len(groups) == 1:
                out[rel] = music_package(next(iter(groups)))
            elif len(groups) == 1:
                out[rel] = next(iter(groups))
            else:
                out[rel] = "common"  # shared, or named by code this tool does not know
    return out, refs


def music_package(group):
    """The package of the music a group ("intro" or "scene:ID") plays."""
    return "music:" + group.split(":", 1)[-1]


def is_late(name):
    """A package no screen waits for: what is in it loads as absent until it arrives."""
    return name in LATE_PACKAGES or name.startswith("music:")


def package_order(cfg):
    """The order the page fetches them in: what the first level needs, its music and the intro's,
    the effects, then each further scene followed by its music."""
    scenes = ["scene:" + sc["Id"] for sc in cfg.get("Game_Scenes", [])]
    first = ["boot", "common", "intro"] + scenes[:1] + [music_package("intro")]
    first += [music_package(s) for s in scenes[:1]] + list(LATE_PACKAGES)
    return first + [n for s in scenes[1:] for n in (s, music_package(s))]


# --- Encoding ---------------------------------------------------------------------------------------


def sha(data):
    return hashlib.sha256(data).hexdigest()


def brotli_size(data):
    """Brotli size when the brotli command is there, else zlib's (only to compare two encodings)."""
    if shutil.which("brotli"):
        r = subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True, check=True)
        return len(r.stdout)
    return len(zlib.compress(data, 9))


def png_info(data):
    """(width, height, colour type) from a PNG's header."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return 0, 0, -1
    w, h, _, ctype = struct.unpack(">IIBB", data[16:26])
    return w, h, ctype


def psnr(original, encoded):
    r = subprocess.run(["compare", "-metric", "PSNR", original, encoded, "null:"], capture_output=True, text=True)
    try:
        return float(r.stderr.split()[0])
    except (ValueError, IndexError):
        return float("inf") if r.stderr.strip().startswith("inf") else 0.0


class Encoder:
    def __init__(self, cache):
        self.cache = cache
        os.makedirs(cache, exist_ok=True)
        self.notes = []

    def cached(self, key, make):
        path = os.path.join(self.cache, key)
        if not os.path.isfile(path):
            data = make()
            with open(path + ".tmp", "wb") as fh:
                fh.write(data)
            os.replace(path + ".tmp", path)
        with open(path, "rb") as fh:
            return fh.read()

    def picture(self, rel, src, data):
        w, _, ctype = png_info(data)
        # True-colour pictures the size of the screen go to 256 colours; the few sprites that large
        # (the full-screen effect frames, flat-coloured palette PNGs already) to 64.
        if w < 960 or ctype not in (2, 3, 6) or not shutil.which("pngquant"):
            return rel, data
        colours = "64" if ctype == 3 else "256"

        def make():
            with tempfile.TemporaryDirectory() as t:
                out = os.path.join(t, "q.png")
                subprocess.run(["pngquant", "--floyd=1", "--speed", "1", "--strip", "--force", "-o", out, colours, src],
                               check=True)
                db = psnr(src, out)
                with open(out, "rb") as fh:
                    q = fh.read()
                return json.dumps({"psnr": db}).encode() + b"\n" + q

        blob = self.cached(f"pic-{sha(data)[:24]}-{colours}", make)
        meta, q = blob.split(b"\n", 1)
        db = json.loads(meta)["psnr"]
        if db < MIN_PSNR or len(q) >= len(data):
            self.notes.append(f"{rel}: kept lossless (PSNR {db:.1f} dB)")
            return rel, data
        self.notes.append(f"{rel}: {colours} colours {len(data)} -> {len(q)} B, PSNR {db:.1f} dB")
        return rel, q

    def sound(self, rel, src, data):
        if not rel.endswith(".wav") or not shutil.which("oggenc"):
            return rel, data
        # A fixed stream serial (oggenc picks a random one), so the same sound packs the same.
        serial = str(int(sha(data)[:7], 16))
        ogg = self.cached(f"ogg-{sha(data)[:24]}-q3s", lambda: subprocess.run(
            ["oggenc", "-Q", "-q", "3", "--serial", serial, "-o", "-", src], capture_output=True, check=True).stdout)
        if brotli_size(ogg) >= brotli_size(data):
            return rel, data
        return rel[:-4] + ".ogg", ogg

    def font(self, src, text):
        data = open(src, "rb").read()
        key = f"font-{sha(data + text.encode())[:24]}-v1"

        def make():
            import logging

            from fontTools import subset  # Debian: python3-fonttools
            logging.getLogger("fontTools").setLevel(logging.ERROR)  # "FFTM NOT subset" and the like
            opts = subset.Options()
            opts.hinting = False  # FreeType's auto-hinter draws the labels
            opts.glyph_names = False
            opts.name_IDs = [0, 1, 2, 3, 4, 5, 6]
            opts.layout_features = ["kern", "liga", "ccmp", "mark", "mkmk"]
            font = subset.load_font(src, opts)
            sub = subset.Subsetter(opts)
            sub.populate(text=text)
            sub.subset(font)
            with tempfile.TemporaryDirectory() as t:
                out = os.path.join(t, "f.ttf")
                subset.save_font(font, out, opts)
                return open(out, "rb").read()

        try:
            return self.cached(key, make)
        except ImportError:
            self.notes.append("font: fontTools missing (apt-get install python3-fonttools); whole font packed")
            return data


def font_text(assets, cfg):
    """Every character the game can show: the language tables, the configuration's strings,
    printable ASCII (numbers, scores, names typed in code)."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    loc = os.path.join(assets, "localization")
    for n in sorted(os.listdir(loc)) if os.path.isdir(loc) else []:
        with open(os.path.join(loc, n), encoding="utf-8-sig") as fh:
            chars.update(fh.read())

    def walk(o):
        if isinstance(o, str):
            chars.update(o)
        elif isinstance(o, dict):
            for v in o.values():
                walk(v)
        elif isinstance(o, list):
            for v in o:
                walk(v)

    walk(cfg)
    chars.update("\u2026\u00a0")  # ellipsis, no-break space
    return "".join(sorted(c for c in chars if c >= " "))


# --- Packages ---------------------------------------------------------------------------------------


def write_package(out_dir, name, entries):
    """entries: [(fs path, bytes)]; returns (file name, raw size, header)."""
    blobs, offsets, files, pos = [], {}, [], 0
    for path, data in entries:
        h = sha(data)
        if h not in offsets:
            offsets[h] = pos
            blobs.append(data)
            pos += len(data)
        files.append([path, offsets[h], len(data)])
    header = json.dumps({"files": files}, separators=(",", ":")).encode()
    body = b"TBPK" + struct.pack("<I", len(header)) + header + b"".join(blobs)
    stem = re.sub(r"[^a-z0-9-]", "-", name.lower())
    file = f"{stem}.{sha(body)[:12]}.pack"
    with open(os.path.join(out_dir, file), "wb") as fh:
        fh.write(body)
    return file, len(body), files


def read_package(path):
    with open(path, "rb") as fh:
        body = fh.read()
    if body[:4] != b"TBPK":
        raise ValueError(f"{path}: not a package")
    (n,) = struct.unpack("<I", body[4:8])
    return json.loads(body[8:8 + n])["files"]


def check(assets, packages):
    """packages: {name: [fs paths]}. Problems: a referenced file in no package or in several."""
    cfg = load_config(assets)
    refs = referenced(assets, cfg)
    where = {}
    for name, paths in packages.items():
        for p in paths:
            where.setdefault(p, []).append(name)
    problems = []

    def served_as(rel):
        base = "assets/" + rel
        alts = [base] + ([base[:-4] + ".ogg"] if base.endswith(".wav") else [])
        return [a for a in alts if a in where]

    for rel in sorted(refs):
        hits = served_as(rel)
        names = [n for h in hits for n in where[h]]
        if not names:
            problems.append(f"{rel}: in no package")
        elif len(names) > 1:
            problems.append(f"{rel}: in more than one package ({', '.join(names)})")
    for must in ("assets/Json/Game_configuration.json", "assets/Sprites/Quillmark/Logo/logo_screen.png",
                 FONT_NAME):
        if "boot" not in where.get(must, []):
            problems.append(f"{must}: not in the boot package")
    return problems


def build(assets, font, out, cache):
    cfg = load_config(assets)
    owner, _ = assign(assets, cfg)
    enc = Encoder(cache)
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(".pack"):
            os.remove(os.path.join(out, old))
    content = {name: [] for name in package_order(cfg)}
    originals = {}
    for rel in sorted(owner):
        src = os.path.join(assets, rel)
        with open(src, "rb") as fh:
            data = fh.read()
        originals[rel] = len(data)
        if rel.endswith(".png"):
            rel2, data = enc.picture(rel, src, data)
        else:
            rel2, data = enc.sound(rel, src, data)
        content.setdefault(owner[rel], []).append(("assets/" + rel2, data))
    if font:
        content["boot"].append((FONT_NAME, enc.font(font, font_text(assets, cfg))))
    listing = []
    for name, entries in content.items():
        if not entries:
            continue
        file, size, files = write_package(out, name, entries)
        item = {"name": name, "file": file, "bytes": size, "files": len(files),
                "raw_bytes": sum(len(d) for _, d in entries)}
        if is_late(name):  # resource paths: below assets/, without the extension
            item["resources"] = sorted({os.path.splitext(f[0][len("assets/"):])[0] for f in files
                                        if f[0].startswith("assets/")})
        listing.append(item)
    packages = {p["name"]: [f[0] for f in read_package(os.path.join(out, p["file"]))] for p in listing}
    problems = check(assets, packages)
    with open(os.path.join(out, "packages.json"), "w") as fh:
        json.dump({"packages": listing}, fh, indent=1)
    for n in enc.notes:
        print("pack-assets: " + n)
    for p in listing:
        print(f"pack-assets: {p['name']:<16} {p['files']:>4} files  {p['bytes'] / 1024:9.1f} KiB  {p['file']}")
    for p in problems:
        print("pack-assets: error: " + p, file=sys.stderr)
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "--check":
        assets = argv[1]
        owner, _ = assign(assets, load_config(assets))
        packages = {}
        for rel, name in owner.items():
            packages.setdefault(name, []).append("assets/" + rel)
        packages.setdefault("boot", []).append(FONT_NAME)
        problems = check(assets, packages)
        for p in problems:
            print("pack-assets: error: " + p, file=sys.stderr)
        print(f"pack-assets: {len(owner)} files in {len(packages)} packages, {len(problems)} problems")
        return 1 if problems else 0
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    assets, font, out = argv[:3]
    cache = argv[argv.index("--cache") + 1] if "--cache" in argv else os.path.join(out, ".encode-cache")
    return build(assets, font, out, cache)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
