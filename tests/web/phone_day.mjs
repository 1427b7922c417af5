// What a phone does to the page in a day, in Debian's Chromium: a weak mobile link on a first
// visit (the loading screen, the first frame and the first level, timed over several cold loads),
// a CPU four times slower (the main thread's long tasks through the first tap, Skip and a level),
// the wasm heap over three levels, screens where nothing moves presenting no new frames and running
// only a few game frames a second (yet answering a tap at once, with the sound still fed), and a
// returning player whose link does not answer starting from the cache at once.
// Usage: node phone_day.mjs BUILD_DIR [SCREENSHOT_DIR]. TARROWBY_WEB_LOADS sets the number of cold
// loads on the slow link (default 5; 0 leaves them out). Prints "phone day: N passed, M failed"; exit 1 on failure.
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliBytes, checks, emulateLink, launchChromium, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const shotDir = resolve(process.argv[3] || join(buildDir, 'test-shots'));
mkdirSync(shotDir, { recursive: true });
const build = JSON.parse(/window\.tarrowbyBuild = (\{.*?\});<\/script>/.exec(readFileSync(join(buildDir, 'index.html'), 'utf8'))[1]);

const counts = checks();
const check = counts.check;
// A speed figure: printed for the record, never a pass or a fail (a loaded machine is slower).
function figure(what, detail) {
  console.log(`# figure - ${what} (${detail})`);
}
class Stop extends Error {}
class Skip extends Error {}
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
  // From the end of the trace: the test's own polling must stay short on a throttled CPU.
  const currentState = () => js(`(() => {
    const t = window.tarrowby ? tarrowby.trace : [];
    for (let i = t.length - 1; i >= 0; i--) if (t[i].includes('"ev":"state"')) return JSON.parse(t[i]).state;
  })()`);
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
// selection shows. Returns the page's clock at each step; `play` is when the level is on screen
// with its "3, 2, 1, Go!" running (the countdown is part of the game, not of the loading).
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
    if (seen[seen.length - 1]?.[1] !== st) seen.push([stamp, st]);
    return st === 'READY_TO_PLAY' || st === 'GAME_PLAY';
  }, ms, 'the level on screen');
  if (process.env.TARROWBY_WEB_DEBUG) console.log(`# level tapped ${tapped.toFixed(0)}: ${JSON.stringify(seen)}`);
  return { skip, select, play: Number(seen[seen.length - 1][0]) };
}

const server = await startServer(buildDir, { brotli: true });
// Compress every file once, before anything is timed.
for (const f of ['index.html', build.js, build.wasm, ...build.packages.map((p) => p.file)])
  await (await fetch(server.url + f, { headers: { 'accept-encoding': 'br' } })).arrayBuffer();
const url = `${server.url}index.html?arg=--seed&arg=7`;

try {
  // --- A weak mobile link: what the player sees while the code and the boot package arrive --------
  const LINK = { mbps: 1.6, latencyMs: 150 };
  const loads = Number(process.env.TARROWBY_WEB_LOADS ?? 5);
  if (!loads) throw new Skip();
  const times = { paint: [], first: [], playable: [] };
  let barMoved = true;
  let nameShown = true;
  let barEarly = 0;
  let falseMissing = 0;  // "not found" warnings for content that was only still downloading
  for (let i = 0; i < loads; i++) {
    const g = await open();
    try {
      await emulateLink(g.cdp, LINK);
      await g.page.goto(url, { waitUntil: 'commit' });
      // The loading bar's width as the bytes arrive, until the game draws.
      const widths = [];
      let text = '';
      let fullAt = null;
      const first = await g.until(async () => {
        const w = await g.js("(() => { const b = document.querySelector('#loading .bar'); return b ? parseFloat(b.style.width) || 0 : -1; })()");
        if (!text && w > 20) {
          text = await g.js("document.getElementById('loading').innerText");
          if (i === 0) await g.page.screenshot({ path: join(shotDir, 'slow-link-loading.png') });
        }
        if (w >= 0 && widths[widths.length - 1] !== w) widths.push(w);
        if (w >= 99 && fullAt === null) fullAt = await g.js('performance.now()');
        return g.js('window.tarrowby && tarrowby.firstFrameMs');
      }, 30000, 'the first frame', 50);
      nameShown = nameShown && text.includes('Tarrowby');
      // The bar is full when the code and the boot package are in, not while the code still downloads.
      barEarly = Math.max(barEarly, first - (fullAt ?? first));
      if (i === 0) {
        console.log(`# loading screen: ${JSON.stringify(text)}`);
        console.log(`# loading bar widths seen: ${widths.map((w) => w.toFixed(0)).join(' ')}`);
        barMoved = widths.filter((w) => w > 0 && w < 100).length >= 3;
      }
      const paint = await g.js(`(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || null`);
      const { skip, select, play } = await playFirstLevel(g);
      if (i === 0) {
        console.log(`# skip shown ${skip.toFixed(0)} ms, selection ${select.toFixed(0)} ms; packages: ` + (await g.js('tarrowby.packageLog'))
          .map((p) => `${p.name} ${p.start.toFixed(0)}-${p.end.toFixed(0)}`).join(', '));
      }
      falseMissing += g.lines.filter((l) => l.includes('below the asset root')).length;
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
  // What the link itself takes: the bytes (Brotli, as served) before the first frame (the page, the
  // code and the boot package) and before the first level (with common, the intro and its scene).
  const sent = (f) => brotliBytes(readFileSync(join(buildDir, f))).length;
  const pack = (name) => sent(build.packages.find((p) => p.name === name).file);
  const firstBytes = sent('index.html') + sent(build.js) + sent(build.wasm) + pack('boot');
  const levelBytes = firstBytes + pack('common') + pack('intro') + pack(build.packages.find((p) => p.name.startsWith('scene:')).name);
  const linkMs = (bytes) => (bytes * 8 * 1000) / (LINK.mbps * 1e6);
  console.log(`# the link alone: first frame after ${(firstBytes / 1024).toFixed(0)} KiB = ${linkMs(firstBytes).toFixed(0)} ms, ` +
    `first level after ${(levelBytes / 1024).toFixed(0)} KiB = ${linkMs(levelBytes).toFixed(0)} ms`);
  console.log(`# goals at ${LINK.mbps} Mbps / ${LINK.latencyMs} ms: loading screen <= 500 ms (${m.paint.toFixed(0)}), ` +
    `first frame <= 2500 ms (${m.first.toFixed(0)}), first level <= 6000 ms (${m.playable.toFixed(0)})`);
  check(barMoved && barEarly <= 1500, 'on a weak link the loading bar moves with the bytes of the code and the boot package',
    `full at most ${barEarly.toFixed(0)} ms before the first frame`);
  check(nameShown, "the loading screen shows the game's name before the code is in");
  // The configuration loads while later packages still download: what is on its way is not missing.
  check(falseMissing === 0, 'a first visit on a weak link logs no content as missing while it downloads',
    `${falseMissing} "not found" warnings over ${loads} cold loads`);
  figure(`at ${LINK.mbps} Mbps / ${LINK.latencyMs} ms the loading screen is painted (goal 0.5 s)`,
    `median ${m.paint.toFixed(0)} ms over ${loads} cold loads`);
  // The downloads keep the link busy: the first frame and the level come soon after their bytes.
  figure("the game's first frame after the bytes it needs (goal: within a second)",
    `median ${m.first.toFixed(0)} ms, the link alone ${linkMs(firstBytes).toFixed(0)} ms`);
  figure('the first level after its bytes, the intro\'s first picture and two taps (goal: within three seconds)',
    `median ${m.playable.toFixed(0)} ms, the link alone ${linkMs(levelBytes).toFixed(0)} ms`);
} catch (e) {
  if (!(e instanceof Skip)) {
    if (!(e instanceof Stop)) console.log(e.stack);
    check(false, e.message);
  }
}

// --- A returning player on a link that does not answer: the page comes from the cache at once -----
{
  const g = await open();
  try {
    await g.page.goto(url);
    await g.until(() => g.js(`window.tarrowby && Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 30000, 'every package', 100);
    await g.until(() => g.js('!!navigator.serviceWorker.controller'), 20000, 'the service worker taking over', 100);
    server.hold((path) => path === '/' || path.endsWith('/index.html'));
    await g.page.reload({ waitUntil: 'commit' });
    const first = await g.until(() => g.js('window.tarrowby && tarrowby.firstFrameMs'), 20000, 'the first frame', 50);
    server.release();
    check(first <= 1500, 'a returning player whose link does not answer starts from the cache at once',
      `first frame ${first.toFixed(0)} ms with the page's request unanswered`);
  } catch (e) {
    server.release();
    if (!(e instanceof Stop)) console.log(e.stack);
    check(false, e.message);
  } finally {
    await g.close();
  }
}

// The main thread's tasks longer than 50 ms, from the page's start (a PerformanceObserver).
const WATCH_LONG_TASKS = `window.tarrowbyLongTasks = [];
  new PerformanceObserver((list) => list.getEntries().forEach((e) =>
    window.tarrowbyLongTasks.push({ start: e.startTime, ms: e.duration }))).observe({ type: 'longtask', buffered: true });`;
// What the page's main thread spent over `ms` of an unchanging screen: presented frames and the
// share of a core its tasks took (DevTools' TaskDuration).
async function idle(g, ms) {
  const taskSeconds = async () => (await g.cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const frames0 = await g.js('tarrowby.presentedFrames()');
  const loops0 = await g.js('tarrowby.stats.frames');
  const task0 = await taskSeconds();
  const t0 = Date.now();
  await sleep(ms);
  const frames = (await g.js('tarrowby.presentedFrames()')) - frames0;
  const seconds = (Date.now() - t0) / 1000;
  const core = (await taskSeconds() - task0) / seconds;
  const loopsPerSecond = ((await g.js('tarrowby.stats.frames')) - loops0) / seconds;
  return { frames, core, loopsPerSecond };
}

// A tap on a still screen, watched from the page: when the finger touched and whether the loop was
// still idle once the page had seen the touch, when the next game frame ran, and the frames at which
// the finger lifted and the flow's state next changed.
const WATCH_TAP = `(() => {
  const s = tarrowby.stats, w = (window.tarrowbyTap = { idle: tarrowby.loopIdle, start: null, idleAtTouch: null,
    firstFrame: null, endFrame: null, stateFrame: null });
  let n = s.frames;
  Object.defineProperty(s, 'frames', { configurable: true, get: () => n, set: (v) => {
    n = v;
    if (w.start !== null && w.firstFrame === null) w.firstFrame = performance.now();
  } });
  addEventListener('touchstart', () => {
    if (w.start !== null) return;
    w.start = performance.now();
    w.idleAtTouch = tarrowby.loopIdle;
  }, { capture: true, passive: true });
  addEventListener('touchend', () => { if (w.endFrame === null) w.endFrame = n; }, { capture: true, passive: true });
  const t = tarrowby.trace, push = t.push;
  t.push = function (...lines) {
    if (w.endFrame !== null && w.stateFrame === null && lines.some((l) => l.includes('"ev":"state"'))) w.stateFrame = n;
    return push.apply(this, lines);
  };
  return w.idle;
})()`;
// Calls of the sound device's callback from the Web Audio side, counted from now.
const COUNT_AUDIO = `(() => {
  const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
  window.tarrowbyAudioCalls = 0;
  if (!node || node.tarrowbyCounted) return !!node;
  const feed = node.onaudioprocess;
  node.onaudioprocess = function (e) { window.tarrowbyAudioCalls++; return feed.call(this, e); };
  node.tarrowbyCounted = true;
  return true;
})()`;

{
  const g = await open({ gpu: true });
  try {
    // --- A CPU four times slower: the first tap, Skip and a level tap never freeze the page ------
    await g.cdp.send('Page.enable');
    await g.cdp.send('Page.addScriptToEvaluateOnNewDocument', { source: WATCH_LONG_TASKS });
    await g.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await g.page.goto(url);
    const first = await g.until(() => g.js('window.tarrowby && tarrowby.firstFrameMs'), 60000, 'the first frame', 50);
    await g.until(() => g.js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 60000, 'every package', 100);
    await g.until(() => g.locate('SkipButton'), 30000, 'the skip button');
    await sleep(1000);
    // The page's clock at each step, to say in which one a long task fell.
    const steps = [['the Skip tap and the selection built', await g.js('performance.now()')]];
    await g.tap('SkipButton');
    await g.waitCurrent(SELECT, 30000);
    steps.push(['the selection shown', await g.js('performance.now()')]);
    await sleep(2500);
    steps.push(['the level tap and the level built', await g.js('performance.now()')]);
    await g.tap('LevelButton', 0);
    await g.waitCurrent('GAME_PLAY', 30000);
    steps.push(['play', await g.js('performance.now()')]);
    await sleep(1500);
    await g.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const tasks = await g.js('window.tarrowbyLongTasks');
    const round = (l) => l.map((t) => `${t.ms.toFixed(0)} ms at ${t.start.toFixed(0)}`).join(', ') || 'none';
    const tapped = steps[0][1];
    const start = tasks.filter((t) => t.start < first);
    const after = tasks.filter((t) => t.start >= tapped);
    const stepOf = (t) => steps.filter(([, at]) => at <= t.start).pop()[0];
    console.log(`# 4x CPU: first frame ${first.toFixed(0)} ms; long tasks before it: ${round(start)}`);
    console.log(`# 4x CPU: main-thread tasks over 50 ms from the first tap (Skip) through the level tap and a second ` +
      `and a half of play: ${after.length}: ${round(after)}`);
    const longest = after.reduce((a, t) => (!a || t.ms > a.ms ? t : a), null);
    // Speed goals are figures (a loaded machine is slower); tests/web/long_tasks_profile.mjs says
    // what a task ran. Only a freeze no machine excuses is a failure.
    figure('the longest main-thread task from the first tap through the first level (goal: 50 ms)', longest
      ? `${longest.ms.toFixed(0)} ms, in ${stepOf(longest)}; ${after.filter((t) => t.ms > 100).length} over 100 ms`
      : 'none over 50 ms');
    const freezes = after.filter((t) => t.ms > 250);
    check(freezes.length === 0, 'at 4x CPU no main-thread task from the first tap through the first level lasts over 250 ms',
      freezes.map((t) => `${t.ms.toFixed(0)} ms in ${stepOf(t)}`).join(', '));
    for (const l of g.lines.filter((l) => l.includes('rendered from its score'))) console.log(`# ${l.replace(/^\[info\] /, '')}`);

    // --- Screens where nothing moves present no new frames -----------------------------------------
    await g.cdp.send('Performance.enable');
    await g.tap('MenuButton');
    await g.waitCurrent('GAME_PAUSED', 10000);
    await sleep(1500);
    const audioCounted = await g.js(COUNT_AUDIO);
    const paused = await idle(g, 3000);
    const audioCalls = await g.js('window.tarrowbyAudioCalls');
    const audioState = await g.js('tarrowby.audioState()');
    // The pause menu has stood still for seconds: its button still answers the very next frames.
    const idleBeforeTap = await g.js(WATCH_TAP);
    await g.tap('BackButton');
    await g.waitCurrent(SELECT, 20000);
    const tap = await g.js('window.tarrowbyTap');
    await sleep(2500);
    const select = await idle(g, 3000);
    console.log(`# idle 3 s: pause menu ${paused.frames} frames presented, ${(100 * paused.core).toFixed(1)} % of a core on the ` +
      `page's main thread, ${paused.loopsPerSecond.toFixed(1)} game frames a second; selection ${select.frames} frames, ` +
      `${(100 * select.core).toFixed(1)} %, ${select.loopsPerSecond.toFixed(1)} game frames a second`);
    check(paused.frames === 0 && select.frames === 0, 'the pause menu and the selection screen present no frames while nothing changes',
      `pause ${paused.frames}, selection ${select.frames} in 3 s`);
    // A loaded machine runs fewer frames, never more: at most this many is robust anywhere.
    check(paused.loopsPerSecond <= 12 && select.loopsPerSecond <= 12,
      'on the still pause menu and selection screen the game runs a few frames a second, not every animation frame',
      `pause ${paused.loopsPerSecond.toFixed(1)}, selection ${select.loopsPerSecond.toFixed(1)} a second`);
    figure('share of a core on the page\'s main thread while idle (goal: at most 3 %)',
      `pause menu ${(100 * paused.core).toFixed(1)} %, selection ${(100 * select.core).toFixed(1)} %`);
    const firstFrameMs = tap.firstFrame - tap.start;
    const framesToReact = tap.stateFrame - tap.endFrame + 1;
    check(idleBeforeTap === true && tap.idleAtTouch === false && framesToReact <= 2,
      'a tap on a still screen is handled at once: the loop leaves its idle pace at the touch and the button acts in the next frames',
      `idle before ${idleBeforeTap}, idle once touched ${tap.idleAtTouch}, acted in frame ${framesToReact} after the lift`);
    figure('the first game frame after a touch on the idle pause menu (an animation frame: at most 1/60 s)',
      `${firstFrameMs.toFixed(1)} ms`);
    if (audioCounted && audioState === 'running') {
      check(audioCalls >= 60, 'the sound device is fed from the Web Audio side while the loop idles',
        `${audioCalls} callbacks in 3 s`);
    } else {
      console.log(`# the sound device's callback was not counted (device ${audioCounted ? 'open' : 'not open'}, audio ${audioState})`);
    }

    // --- The wasm heap over three levels ---------------------------------------------------------
    const heaps = [];
    for (let level = 2; level <= 3; level++) {
      await g.tap('LevelButton', 0);
      await g.waitCurrent('GAME_PLAY', 20000);
      await sleep(1000);
      heaps.push(await g.js('tarrowby.heapBytes()'));
      await g.tap('MenuButton');
      await g.waitCurrent('GAME_PAUSED', 10000);
      await g.tap('BackButton');
      await g.waitCurrent(SELECT, 20000);
      await sleep(500);
    }
    const logged = g.lines.filter((l) => l.includes('memory: level'));
    for (const l of logged) console.log(`# ${l.replace(/^\[info\] /, '')}`);
    const peak = Math.max(...heaps, await g.js('tarrowby.heapBytes()'));
    check(logged.length === 3, 'the wasm heap is logged for each level left', `${logged.length} lines`);
    check(peak <= 128 * 1024 * 1024, 'the wasm heap stays within 128 MiB over three levels', `peak ${(peak / 1048576).toFixed(1)} MiB`);
    check(g.problems.length === 0, 'no console errors', g.problems.join(' | '));
  } catch (e) {
    if (!(e instanceof Stop)) console.log(e.stack);
    check(false, e.message);
    await g.page.screenshot({ path: join(shotDir, 'phone-day-failure.png') }).catch(() => {});
  } finally {
    await g.close();
  }
}
await server.close();
console.log(`phone day: ${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed ? 1 : 0);
