// Shared by the browser test and the web benchmark: a static file server for build-web/ on
// 127.0.0.1 (an ephemeral port), and Debian's Chromium started through playwright-core.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.pack': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// As a static host would send them: a file whose name carries its content hash never changes, so
// the browser may keep it; the page, the service worker and the lists are checked every time.
export function cacheControl(file) {
  return /\.[0-9a-f]{12}\.[a-z]+$/.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
}

// Serves `root` read-only. With `brotli`, every file is sent Brotli-compressed (quality 11,
// compressed once and kept), as a static host with precompressed files serves them.
// setRoot(dir) switches to another folder (a new build going live); requests lists the paths asked
// for; hold(test) keeps the answers to the paths `test` matches until release() (a slow link for
// some files only: later content still on its way while the game plays).
export async function startServer(root, { brotli = false } = {}) {
  let base = resolve(root);
  const requests = [];
  let holdTest = null;
  let held = [];
  const compressed = new Map();
  const brotliOf = (file) => {
    if (!compressed.has(file)) compressed.set(file, brotliBytes(readFileSync(file)));
    return compressed.get(file);
  };
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(path);
    if (holdTest && holdTest(path)) {
      held.push(() => answer(req, res, path));
      return;
    }
    answer(req, res, path);
  });
  const answer = (req, res, path) => {
    const file = normalize(join(base, path === '/' ? 'index.html' : path));
    if ((file !== base && !file.startsWith(base + sep)) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': cacheControl(file) };
    if (brotli && /\bbr\b/.test(req.headers['accept-encoding'] || '')) {
      const body = brotliOf(file);
      res.writeHead(200, { ...headers, 'Content-Encoding': 'br', 'Content-Length': body.length });
      res.end(body);
    } else {
      res.writeHead(200, { ...headers, 'Content-Length': statSync(file).size });
      createReadStream(file).pipe(res);
    }
  };
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    setRoot: (dir) => { base = resolve(dir); compressed.clear(); },
    hold: (test) => { holdTest = test; },
    release: () => {
      holdTest = null;
      const waiting = held;
      held = [];
      waiting.forEach((go) => go());
    },
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}

export function brotliBytes(bytes) {
  return zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
}

// The chromium on PATH (Debian's package); playwright never downloads a browser here.
export function chromiumPath() {
  const found = execFileSync('sh', ['-c', 'command -v chromium || true']).toString().trim();
  if (!found) throw new Error('chromium is not on PATH (scripts/install-deps --web installs it)');
  return found;
}

export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-quic',
  '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-features=Translate,MediaRouter,OptimizationHints', '--mute-audio',
  // As on a phone: audio starts only after a gesture (headless would allow it at once).
  '--autoplay-policy=document-user-activation-required',
];

// A fresh profile every launch, so IndexedDB and the caches start empty; the folder is removed by
// close(). With `profile`, that folder is used and kept (a second visit of the same phone).
export async function launchChromium({ profile: keep = null, width = 960, height = 540, pixelRatio = 2 } = {}) {
  const profile = keep || mkdtempSync(join(tmpdir(), 'tarrowby-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: CHROMIUM_ARGS,
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
    viewport: { width, height },
    screen: { width, height },
    deviceScaleFactor: pixelRatio,
    hasTouch: true,
    isMobile: true,
  });
  return {
    context,
    close: async () => {
      await context.close();
      if (!keep) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A phone's link in Chromium's network emulation (DevTools protocol), or none.
export async function emulateLink(cdp, link) {
  await cdp.send('Network.enable');
  if (!link) {
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    return;
  }
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: link.latencyMs, downloadThroughput: (link.mbps * 1e6) / 8, uploadThroughput: (link.mbps * 1e6) / 8,
  });
}
