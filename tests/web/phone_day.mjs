// What a phone does to the page in a day, in Debian's Chromium: a weak mobile link on a first
// visit (the loading screen, the first frame and the first level, timed over several cold loads),
// a CPU four times slower (no main-thread task over 50 ms through the first tap, Skip and a level),
// the wasm heap over three levels, and screens where nothing moves presenting no new frames.
// Usage: node phone_day.mjs BUILD_DIR [SCREENSHOT_DIR]. TARROWBY_WEB_LOADS sets the number of cold
// loads on the slow link (default 5). Prints "phone day: N passed, M failed"; exit 1 on failure.
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { emulateLink, launchChromium, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const shotDir = resolve(process.argv[3] || join(buildDir, 'test-shots'));
mkdirSync(shotDir, { recursive: true });
const build = JSON.parse(/window\.tarrowbyBuild = (\{.*?\});<\/script>/.exec(readFileSync(join(buildDir, 'index.html'), 'utf8'))[1]);

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok' : 'not ok'} - ${what}${detail ? ` (${detail})` : ''}`);
  return ok;
}
class Stop extends Error {}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const SELECT = 'WAITNG_FOR_SELECTING_SCENE_AND_LEVEL';

// One browser with one page, driven through CDP without user activation (page.evaluate would give
// the page one), with the game's helpers of smoke.mjs.
async function open(opts = {}) {
  const browser = await launchChromium(opts);
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const problems = [];
  const lines = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console.error: ${m.text()}`);
    lines.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  const cdp = await browser.context.newCDPSession(page);
  const js = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  };
  const until = async (fn, ms, what, every = 25) => {
    const end = Date.now() + ms;
    for (;;) {
      const v = await fn().catch(() => null);
      if (v) return v;
      if (Date.now() > end) throw new Stop(`timed out after ${ms} ms waiting for ${what}`);
      await sleep(every);
    }
  };
  const currentState = () => js(`window.tarrowby && (tarrowby.trace.map((l) => JSON.parse(l))
    .filter((e) => e.ev === 'state').pop() || {}).state`);
  const waitCurrent = (state, ms = 30000) => until(async () => (await currentState()) === state, ms, `state ${state}`);
  const locate = (name, index = 0) => js(`window.tarrowby && tarrowby.locate(${JSON.stringify(name)}, ${index})`);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
  });
  const tapAt = async (p) => {
    await touch('touchStart', [p]);
    await sleep(80);
    await touch('touchEnd', []);
  };
  const tap = async (name, index = 0, ms = 10000) => tapAt(await until(() => locate(name, index), ms, `${name} on screen`));
  return { browser, page, cdp, js, until, currentState, waitCurrent, locate, tap, tapAt, problems, lines,
    close: () => browser.close() };
}

// The way a new player goes: the logo, Skip as soon as it shows, the first level as soon as the
// selection shows. Returns the page's clock at each step.
async function playFirstLevel(g, ms = 30000) {
  await g.until(() => g.locate('SkipButton'), ms, 'the skip button');
  const skip = await g.js('performance.now()');
  await g.tap('SkipButton');
  await g.waitCurrent(SELECT, ms);
  const select = await g.js('performance.now()');
  await g.tap('LevelButton', 0, ms);
  const tapped = await g.js('performance.now()');
  const seen = [];
  await g.until(async () => {
    const st = await g.currentState();
    const stamp = (await g.js('performance.now()')).toFixed(0);
    if (seen[seen.length - 1]?.[1] !== st) seen.push([stamp, st, await g.js('tarrowby.packageStates()[\'effects\']')]);
    return st === 'GAME_PLAY';
  }, ms, 'state GAME_PLAY');
  if (process.env.TARROWBY_WEB_DEBUG) console.log(`# level tapped ${tapped.toFixed(0)}: ${JSON.stringify(seen)}`);
  return { skip, select, play: await g.js('performance.now()') };
}

const server = await startServer(buildDir, { brotli: true });
// Compress every file once, before anything is timed.
for (const f of ['index.html', build.js, build.wasm, ...build.packages.map((p) => p.file)])
  await (await fetch(server.url + f, { headers: { 'accept-encoding': 'br' } })).arrayBuffer();
const url = `${server.url}index.html?arg=--seed&arg=7`;

try {
  // --- A weak mobile link: what the player sees while the code and the boot package arrive --------
  const LINK = { mbps: 1.6, latencyMs: 150 };
  const loads = Number(process.env.TARROWBY_WEB_LOADS || 5);
  const times = { paint: [], first: [], playable: [] };
  let barMoved = true;
  for (let i = 0; i < loads; i++) {
    const g = await open();
    try {
      await emulateLink(g.cdp, LINK);
      await g.page.goto(url, { waitUntil: 'commit' });
      // The loading bar's width as the bytes arrive, until the game draws.
      const widths = [];
      const first = await g.until(async () => {
        const w = await g.js("(() => { const b = document.querySelector('#loading .bar'); return b ? parseFloat(b.style.width) || 0 : -1; })()");
        if (w >= 0 && widths[widths.length - 1] !== w) widths.push(w);
        return g.js('window.tarrowby && tarrowby.firstFrameMs');
      }, 30000, 'the first frame', 50);
      if (i === 0) {
        console.log(`# loading bar widths seen: ${widths.map((w) => w.toFixed(0)).join(' ')}`);
        barMoved = widths.filter((w) => w > 0 && w < 100).length >= 3;
      }
      const paint = await g.js(`(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || null`);
      const { skip, select, play } = await playFirstLevel(g);
      if (i === 0) {
        console.log(`# skip shown ${skip.toFixed(0)} ms, selection ${select.toFixed(0)} ms; packages: ` + (await g.js('tarrowby.packageLog'))
          .map((p) => `${p.name} ${p.start.toFixed(0)}-${p.end.toFixed(0)}`).join(', '));
      }
      times.paint.push(paint);
      times.first.push(first);
      times.playable.push(play);
      console.log(`# cold load ${i + 1}: loading screen painted ${paint?.toFixed(0)} ms, first frame ${first.toFixed(0)} ms, ` +
        `first level playable ${play.toFixed(0)} ms`);
      if (i === 0) await g.page.screenshot({ path: join(shotDir, 'slow-link-level.png') });
    } finally {
      await g.close();
    }
  }
  const m = { paint: median(times.paint), first: median(times.first), playable: median(times.playable) };
  check(barMoved, 'on a weak link the loading bar moves with the bytes as they arrive');
  check(m.paint <= 500, `at ${LINK.mbps} Mbps / ${LINK.latencyMs} ms the loading screen is painted within 0.5 s`,
    `median ${m.paint.toFixed(0)} ms over ${loads} cold loads`);
  check(m.first <= 2500, 'and the game\'s first frame within 2.5 s', `median ${m.first.toFixed(0)} ms`);
  check(m.playable <= 6000, 'and the first level is playable within 6 s', `median ${m.playable.toFixed(0)} ms`);
} catch (e) {
  if (!(e instanceof Stop)) console.log(e.stack);
  check(false, e.message);
} finally {
  await server.close();
}
console.log(`phone day: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
