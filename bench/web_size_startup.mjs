// Download size and start-up of the web build: each file Brotli-compressed at quality 11 (what a
// static host with precompressed files sends), listed per content package, with what the first
// frame, the first level and the whole game need; then the time from navigation to the first
// drawn frame (the logo) in headless Chromium, a fresh profile each cold load, the files served
// Brotli-compressed from 127.0.0.1, on loopback and on an emulated phone link (Chromium's network
// emulation), the two interleaved; then a second visit on the phone link with the service worker's
// cache, and one with the network cut.
// Usage: node bench/web_size_startup.mjs [BUILD_DIR] [RUNS]   (bench/web_size_startup.sh wraps it)
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { brotliBytes, emulateLink, launchChromium, startServer } from '../tests/web/lib.mjs';

const buildDir = resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 5);
const PHONE = { mbps: 10, latencyMs: 40 };
const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;
const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;

const build = JSON.parse(/window\.tarrowbyBuild = (\{.*?\});<\/script>/.exec(readFileSync(join(buildDir, 'index.html'), 'utf8'))[1]);
const sizeOf = (f) => {
  const raw = readFileSync(join(buildDir, f));
  return { raw: raw.length, br: brotliBytes(raw).length };
};
console.log('file                               raw     brotli-11');
const row = (label, s) => console.log(`${label.padEnd(28)} ${kb(s.raw).padStart(11)} ${kb(s.br).padStart(11)}`);
let code = 0;
for (const f of ['index.html', build.js, build.wasm]) {
  const s = sizeOf(f);
  code += s.br;
  row(f, s);
}
const pkg = {};
for (const p of build.packages) {
  pkg[p.name] = sizeOf(p.file);
  row(`package ${p.name}`, pkg[p.name]);
}
const sum = (names) => names.reduce((n, name) => n + (pkg[name] ? pkg[name].br : 0), 0);
const firstScene = build.packages.find((p) => p.name.startsWith('scene:'))?.name;
const all = code + sum(Object.keys(pkg));
console.log(`code (wasm+js+html) ${kb(code)}`);
console.log(`first frame after ${mb(code + sum(['boot']))} (code + boot); first level playable after ` +
  `${mb(code + sum(['boot', 'common', firstScene]))} (+ common + ${firstScene}); with the intro ` +
  `${mb(code + sum(['boot', 'common', 'intro', firstScene]))}; all content ${mb(all)}`);

const server = await startServer(buildDir, { brotli: true });
// Compress every file once before the timed loads.
for (const f of ['index.html', build.js, build.wasm, ...build.packages.map((p) => p.file)])
  await (await fetch(server.url + f, { headers: { 'accept-encoding': 'br' } })).arrayBuffer();

async function load(link, { profile = null, offline = false, wait = null } = {}) {
  const browser = await launchChromium({ profile });
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const cdp = await browser.context.newCDPSession(page);
  const js = async (expression) =>
    (await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  await emulateLink(cdp, link);
  if (offline) await browser.context.setOffline(true);
  await page.goto(server.url).catch(() => {});
  const end = Date.now() + 30000;
  let first = null;
  while (!(first = await js('window.tarrowby && tarrowby.firstFrameMs')) && Date.now() < end)
    await new Promise((ok) => setTimeout(ok, 20));
  const result = { first, marks: await js('window.tarrowby && tarrowby.marks'), js };
  if (wait) result.extra = await wait(js);
  await browser.close();
  return result;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const times = { loopback: [], phone: [] };
for (let i = 0; i < runs; i++) {
  for (const [name, link] of [['loopback', null], ['phone', PHONE]]) {
    const r = await load(link);
    if (!r.first) throw new Error(`no frame was drawn within 30 s (${name})`);
    times[name].push(r.first);
  }
}
const report = (label, v, kind = 'cold loads') => console.log(`${label}: median ${median(v).toFixed(0)} ms over ${v.length} ${kind} ` +
  `(best ${Math.min(...v).toFixed(0)}, worst ${Math.max(...v).toFixed(0)})`);
report('first frame, loopback', times.loopback);
report(`first frame, ${PHONE.mbps} Mbps / ${PHONE.latencyMs} ms`, times.phone);

// Second visit: the first one stays until every package is in and the service worker holds them.
const profile = mkdtempSync(join(tmpdir(), 'tarrowby-bench-profile-'));
try {
  await load(PHONE, {
    profile,
    wait: async (js) => {
      const end = Date.now() + 60000;
      while (Date.now() < end && !(await js(`navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))`)))
        await new Promise((ok) => setTimeout(ok, 100));
      await new Promise((ok) => setTimeout(ok, 500));
    },
  });
  const again = [];
  for (let i = 0; i < runs; i++) again.push((await load(PHONE, { profile })).first);
  report(`second visit (service worker cache), ${PHONE.mbps} Mbps / ${PHONE.latencyMs} ms`, again, 'loads');
  const cut = await load(null, {
    profile, offline: true,
    wait: async (js) => {
      const end = Date.now() + 20000;
      let state = null;
      while (Date.now() < end) {
        state = await js(`(() => { const s = tarrowby.trace.map((l) => JSON.parse(l)).filter((e) => e.ev === 'state').pop(); return s && s.state; })()`);
        if (state === 'WAITNG_FOR_SELECTING_SCENE_AND_LEVEL' || state === 'WATING_FOR_GAME_INTRO') break;
        await new Promise((ok) => setTimeout(ok, 100));
      }
      return state;
    },
  });
  console.log(`network cut: first frame ${cut.first ? cut.first.toFixed(0) + ' ms' : 'never'}, reached ${cut.extra}`);
} finally {
  rmSync(profile, { recursive: true, force: true });
}
await server.close();
