#!/usr/bin/env python3
"""Checks of the web packaging on the committed assets and on a broken packing: every file the
configuration names is in exactly one package, the boot package holds what the first frame needs,
and a file left out or packed twice is reported. Run by scripts/test-web; exit 1 on a failure."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack_assets  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def packing(assets):
    owner, _ = pack_assets.assign(assets, pack_assets.load_config(assets))
    packages = {}
    for rel, name in owner.items():
        packages.setdefault(name, []).append("assets/" + rel)
    packages.setdefault("boot", []).append(pack_assets.FONT_NAME)
    return packages


LOGO = os.path.join(ASSETS, "Sprites", "Quillmark", "Logo", "logo_screen.png")


def border_pixels(png):
    """The outermost ring of pixels of a PNG, as (r, g, b), read through ImageMagick."""
    import subprocess
    text = subprocess.run(["convert", "png:-", "-depth", "8", "txt:-"], input=png, capture_output=True,
                          check=True).stdout.decode()
    pixels = {}
    for line in text.splitlines()[1:]:
        at, _, rest = line.partition(":")
        x, y = (int(v) for v in at.split(","))
        rgb = rest.split("(")[1].split(")")[0].split(",")[:3]
        pixels[(x, y)] = tuple(int(float(v)) for v in rgb)
    size = max(x for x, _ in pixels) + 1
    return [c for (x, y), c in pixels.items() if x in (0, size - 1) or y in (0, size - 1)]


class IconTest(unittest.TestCase):
    def test_the_home_screen_icon_shows_the_whole_bird_and_no_title(self):
        import make_page
        # On the ring the icon shows only the sky: no outline (dark), no bird (blue), no title.
        cut = [c for c in border_pixels(make_page.icon(LOGO, 192)) if sum(c) < 300 or c[2] > c[0] + 40]
        self.assertEqual(cut, [], "the icon's edge cuts through the bird or the title")

    def test_the_maskable_icon_keeps_the_bird_inside_the_safe_circle(self):
        import make_page
        import subprocess
        png = make_page.maskable_icon(LOGO, 128)
        self.assertEqual([c for c in border_pixels(png) if sum(c) < 600 or c[2] > c[0]], [], "the sky does not fill the edge")
        # Outside the circle of 80 % of the size there is only sky: no outline, no bird.
        text = subprocess.run(["convert", "png:-", "-depth", "8", "txt:-"], input=png, capture_output=True,
                              check=True).stdout.decode()
        outside = 0
        for line in text.splitlines()[1:]:
            at, _, rest = line.partition(":")
            x, y = (int(v) for v in at.split(","))
            r, g, b = (int(float(v)) for v in rest.split("(")[1].split(")")[0].split(",")[:3])
            if (x - 63.5) ** 2 + (y - 63.5) ** 2 > (0.4 * 128) ** 2 and (r + g + b < 450 or b > r):
                outside += 1
        self.assertEqual(outside, 0, "the bird reaches out of the safe circle")


class PackingTest(unittest.TestCase):
    def test_the_committed_assets_pack_without_problems(self):
        packages = packing(ASSETS)
        self.assertEqual(pack_assets.check(ASSETS, packages), [])
        cfg = pack_assets.load_config(ASSETS)
        self.assertEqual(set(packages), set(pack_assets.package_order(cfg)))
        meadow = "scene:" + cfg["Game_Scenes"][0]["Id"]
        bg = "assets/" + cfg["Game_Scenes"][0]["Background"]["SpritePath"] + ".png"
        self.assertIn(bg, packages[meadow], "a scene's picture goes with its scene")
        music = "assets/" + cfg["Game_Scenes"][0]["Background"]["MusicPath"] + "."
        self.assertTrue(any(p.startswith(music) for p in packages["music:" + cfg["Game_Scenes"][0]["Id"]]),
                        "a scene's music comes in a package of its own, which no screen waits for")

    def test_a_file_left_out_or_packed_twice_is_reported(self):
        packages = packing(ASSETS)
        cfg = pack_assets.load_config(ASSETS)
        scene = "music:" + cfg["Game_Scenes"][1]["Id"]
        music = "assets/" + cfg["Game_Scenes"][1]["Background"]["MusicPath"]
        music = next(p for p in packages[scene] if p.startswith(music + "."))
        cases = [
            ("left out", lambda p: p[scene].remove(music), "in no package"),
            ("packed twice", lambda p: p["common"].append(music), "in more than one package"),
            ("config not in boot", lambda p: p["boot"].remove("assets/Json/Game_configuration.json"),
             "not in the boot package"),
        ]
        for what, breakage, message in cases:
            with self.subTest(what):
                broken = {k: list(v) for k, v in packages.items()}
                breakage(broken)
                problems = pack_assets.check(ASSETS, broken)
                self.assertTrue(any(message in p for p in problems), problems)

    def test_a_wav_served_as_ogg_counts_as_packed(self):
        packages = packing(ASSETS)
        wavs = [(n, i) for n, paths in packages.items() for i, p in enumerate(paths) if p.endswith(".wav")]
        self.assertTrue(wavs)
        for n, i in wavs:
            packages[n][i] = packages[n][i][:-4] + ".ogg"
        self.assertEqual(pack_assets.check(ASSETS, packages), [])

    def test_packages_round_trip(self):
        with tempfile.TemporaryDirectory() as out:
            same = b"\x89PNG same bytes"
            file, size, _ = pack_assets.write_package(out, "scene:x", [("assets/a.png", same), ("assets/b.png", same),
                                                                       ("assets/c.txt", b"other")])
            self.assertRegex(file, r"^scene-x\.[0-9a-f]{12}\.pack$")
            files = pack_assets.read_package(os.path.join(out, file))
            self.assertEqual([f[0] for f in files], ["assets/a.png", "assets/b.png", "assets/c.txt"])
            self.assertEqual(files[0][1], files[1][1], "identical files are stored once")
            with open(os.path.join(out, file), "rb") as fh:
                body = fh.read()
            self.assertEqual(len(body), size)
            header_end = 8 + int.from_bytes(body[4:8], "little")
            self.assertEqual(body[header_end + files[2][1]:header_end + files[2][1] + files[2][2]], b"other")


if __name__ == "__main__":
    unittest.main()
