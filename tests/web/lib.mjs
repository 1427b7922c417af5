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
// some files only: later content still on its way while the game plays), or drops them (dropHeld).
export async function startServer(root, { brotli = false } = {}) {
  let base = resolve(root);
  const requests = [];
  let holdTest = null;
  let dropping = false;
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
      if (dropping) {
        req.socket.destroy();
        return;
      }
      held.push({ go: () => answer(req, res, path), drop: () => req.socket.destroy() });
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
      dropping = false;
      const waiting = held;
      held = [];
      waiting.forEach((h) => h.go());
    },
    // Drops the connections of the held answers and of every later request for those paths until
    // release() (a link lost mid-download).
    dropHeld: () => {
      dropping = true;
      const waiting = held;
      held = [];
      waiting.forEach((h) => h.drop());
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
// `gpu`: the page is composited on a GPU, as on a phone (SwiftShader stands in for one). Without
// it Chromium composites in software and reads the WebGL canvas back from the GPU process every
// frame (about 20 ms a frame of the page's main thread at 4x CPU throttling, which no phone does).
export async function launchChromium({ profile: keep = null, width = 960, height = 540, pixelRatio = 2, gpu = false } = {}) {
  const profile = keep || mkdtempSync(join(tmpdir(), 'tarrowby-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: gpu ? [...CHROMIUM_ARGS.filter((a) => a !== '--disable-gpu'), '--ignore-gpu-blocklist'] : CHROMIUM_ARGS,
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

// Decodes a PNG as Chromium's screenshots write it (8 bits a channel, RGB or RGBA, not interlaced)
// into {width, height, rgba}; other kinds throw.
export function decodePng(bytes) {
  const buf = Buffer.from(bytes);
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buf.length) {
    const length = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    const body = buf.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      channels = colour === 6 ? 4 : colour === 2 ? 3 : 0;
      if (depth !== 8 || !channels || interlace) throw new Error(`PNG kind ${depth}/${colour}/${interlace} is not read here`);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[y * stride + x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) rgba[i * 4 + k] = px[i * channels + k];
    rgba[i * 4 + 3] = channels === 4 ? px[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// What a screenshot shows, in numbers: the share of pixels that are not near black, and the
// mean colour, over the whole picture.
export function pictureStats(png) {
  const { width, height, rgba } = decodePng(png);
  let lit = 0, r = 0, g = 0, b = 0;
  for (let i = 0; i < width * height; i++) {
    const R = rgba[i * 4], G = rgba[i * 4 + 1], B = rgba[i * 4 + 2];
    if (R + G + B > 48) lit++;
    r += R; g += G; b += B;
  }
  const n = width * height;
  return { width, height, lit: lit / n, mean: [r / n, g / n, b / n] };
}

// How far two screenshots of the same size differ: the mean absolute difference per channel (0..255).
export function pictureDifference(pngA, pngB) {
  const a = decodePng(pngA), b = decodePng(pngB);
  if (a.width !== b.width || a.height !== b.height) return 255;
  let sum = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    for (let k = 0; k < 3; k++) sum += Math.abs(a.rgba[i + k] - b.rgba[i + k]);
  return sum / ((a.rgba.length / 4) * 3);
}

// The checks of one test file, printed as "ok - ..." / "not ok - ..." and counted.
export function checks() {
  const counts = { passed: 0, failed: 0 };
  counts.check = (ok, what, detail = '') => {
    if (ok) counts.passed++;
    else counts.failed++;
    console.log(`${ok ? 'ok' : 'not ok'} - ${what}${detail ? ` (${detail})` : ''}`);
    return ok;
  };
  return counts;
}
