#!/usr/bin/env python3
"""Writes the web page around the linked game and the content packages (pack_assets.py):

  tarrowby.<hash>.js, tarrowby.<hash>.wasm   the code, named by its content hash
  index.html         from src/app/web_index.html, with the build's file list filled in
  manifest.webmanifest, icon-192.<hash>.png, icon-512.<hash>.png, icon-maskable-512.<hash>.png
                                                                   the installable web app
  sw.js              the service worker: caches every file of this build under one cache named by
                     the build's version and deletes every other cache of the game when it takes over

Files of earlier builds in OUT are removed, so the folder holds one build. --stamp adds a text to
the version (a test makes an "update" of the same build with it).

Usage: make_page.py OUT LINK_DIR TEMPLATE LOGO_PNG [--stamp TEXT]
"""

import hashlib
import json
import os
import re
import subprocess
import sys

THEME = "#f3b12b"


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def put_hashed(out, stem, ext, data):
    name = f"{stem}.{digest(data)}.{ext}"
    with open(os.path.join(out, name), "wb") as fh:
        fh.write(data)
    return name


ICON_CROP = "260x260+305+135"


def icon(logo, size):
    # The whole bluebird from the top left of the logo picture, square, with the sky around it and
    # none of the title below.
    r = subprocess.run(["convert", logo, "-crop", ICON_CROP, "+repage", "-resize", f"{size}x{size}",
                        "-strip", "png:-"], capture_output=True, check=True)
    q = subprocess.run(["pngquant", "--floyd=1", "256", "-"], input=r.stdout, capture_output=True)
    return q.stdout if q.returncode == 0 and q.stdout else r.stdout


def maskable_icon(logo, size):
    # For launchers that cut icons to their own shape: the bird small enough for the circle in the
    # middle 80 % (the safe zone), blended into an even sky that fills the square to its edges.
    bird = subprocess.run(["convert", logo, "-crop", "300x300+285+140", "+repage", "(", "-size", "300x300", "xc:black",
                           "-fill", "white", "-draw", "ellipse 150,150 136,100 0,360", "-blur", "0x5", ")",
                           "-alpha", "off", "-compose", "CopyOpacity", "-composite", "png:-"],
                          capture_output=True, check=True).stdout
    r = subprocess.run(["convert", "-size", "420x420", "gradient:#FFD3B0-#FFB3AD", "png:-", "-gravity", "center",
                        "-compose", "Over", "-composite", "-resize", f"{size}x{size}", "-strip", "png:-"],
                       input=bird, capture_output=True, check=True)
    q = subprocess.run(["pngquant", "--floyd=1", "256", "-"], input=r.stdout, capture_output=True)
    return q.stdout if q.returncode == 0 and q.stdout else r.stdout


SERVICE_WORKER = """// The game's service worker (written by tools/web/make_page.py for one build). It keeps every file
// of this build in one cache named by the build's version and serves them from there. The page
// comes from the cache at once too (a returning player on a slow link does not wait for the
// network), while the network's copy is fetched in the background: when it names another build,
// that build's worker is fetched now, installs, takes over at once (the save lives in IndexedDB,
// not in a cache) and deletes every other cache of the game, so the next open runs the new build.
const CACHE = 'tarrowby-' + @VERSION@;
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tarrowby-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function isPage(request, url) {
  return request.mode === 'navigate' || url.pathname.endsWith('/') || url.pathname.endsWith('/index.html');
}

// The page on the network: a page of another build makes this worker look for its successor.
function freshPage(request) {
  return fetch(request).then((fresh) => {
    if (fresh.ok) {
      fresh.clone().text().then((page) => {
        if (!page.includes('"version":' + JSON.stringify(@VERSION@))) self.registration.update().catch(() => {});
      }, () => {});
    }
    return fresh;
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (isPage(request, url)) {
    event.respondWith((async () => {
      const cached = await (await caches.open(CACHE)).match('index.html');
      const fresh = freshPage(request);
      if (!cached) return fresh.catch(() => Response.error());
      event.waitUntil(fresh.catch(() => {}));
      return cached;
    })());
    return;
  }
  // Every other file's name carries its content hash: the cached copy is the right one.
  event.respondWith(caches.match(request).then((hit) => hit || fetch(request)));
});
"""


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, link_dir, template, logo = argv[:4]
    stamp = argv[argv.index("--stamp") + 1] if "--stamp" in argv else ""

    for old in os.listdir(out):
        if re.fullmatch(r"(tarrowby|icon-[a-z0-9-]+)\.[0-9a-f]{12}\.(js|wasm|png)", old):
            os.remove(os.path.join(out, old))
    with open(os.path.join(link_dir, "tarrowby.js"), "rb") as fh:
        js = put_hashed(out, "tarrowby", "js", fh.read())
    with open(os.path.join(link_dir, "tarrowby.wasm"), "rb") as fh:
        wasm_bytes = fh.read()
    wasm = put_hashed(out, "tarrowby", "wasm", wasm_bytes)
    icons = {s: put_hashed(out, f"icon-{s}", "png", icon(logo, s)) for s in (192, 512)}
    maskable = put_hashed(out, "icon-maskable-512", "png", maskable_icon(logo, 512))
    with open(os.path.join(out, "packages.json")) as fh:
        packages = json.load(fh)["packages"]
    listed = [{k: p[k] for k in ("name", "file", "bytes", "resources") if k in p} for p in packages]

    manifest = {
        # The id keeps an installed copy the same app when the start address gains a query.
        "id": "./", "name": "Tarrowby", "short_name": "Tarrowby", "start_url": "./", "scope": "./",
        "display": "fullscreen", "display_override": ["fullscreen", "standalone"], "orientation": "landscape",
        "background_color": "#000000", "theme_color": THEME,
        "icons": [{"src": icons[s], "sizes": f"{s}x{s}", "type": "image/png", "purpose": "any"} for s in (192, 512)] +
                 [{"src": maskable, "sizes": "512x512", "type": "image/png", "purpose": "maskable"}],
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w") as fh:
        json.dump(manifest, fh, indent=1)

    files = ["index.html", "manifest.webmanifest", js, wasm, icons[192], icons[512], maskable] + [p["file"] for p in listed]
    version = digest(("\n".join(files) + stamp).encode())
    build = {"version": version, "js": js, "wasm": wasm, "wasmBytes": len(wasm_bytes), "serviceWorker": "sw.js",
             "packages": listed}
    head = "\n".join([
        '<link rel="manifest" href="manifest.webmanifest">',
        f'<link rel="icon" href="{icons[192]}" sizes="192x192">',
        f'<link rel="apple-touch-icon" href="{icons[192]}">',
        "<!-- The code starts downloading with the page, not after the script has run. -->",
        f'<link rel="preload" href="{wasm}" as="fetch" type="application/wasm" crossorigin>',
        f'<link rel="preload" href="{js}" as="script">',
        "<script>window.tarrowbyBuild = " + json.dumps(build, separators=(",", ":")) + ";</script>",
    ])
    with open(template, encoding="utf-8") as fh:
        page = fh.read()
    if "<!--tarrowby:build-->" not in page:
        print(f"make-page: {template} has no <!--tarrowby:build--> line", file=sys.stderr)
        return 1
    page = page.replace("<!--tarrowby:build-->", head).replace('<meta name="theme-color" content="#000000">',
                                                                 f'<meta name="theme-color" content="{THEME}">')
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as fh:
        fh.write(page)
    sw = SERVICE_WORKER.replace("@VERSION@", json.dumps(version)).replace("@FILES@", json.dumps(files))
    with open(os.path.join(out, "sw.js"), "w") as fh:
        fh.write(sw)
    # Nothing of an earlier layout stays (the single preloaded data file, unhashed code).
    for stale in ("tarrowby.js", "tarrowby.wasm", "tarrowby.data"):
        p = os.path.join(out, stale)
        if os.path.exists(p):
            os.remove(p)

    print(f"make-page: version {version}, {len(files)} files cached by the service worker")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
