// Where the main thread's long tasks go on a CPU four times slower: plays the way a new player goes
// (the logo, Skip, the first level and a few seconds of play) under CDP CPU throttling with
// Chrome's sampling profiler running, and prints every task over 50 ms with the functions it spent
// its time in (inclusive and self). Meant for a build with the functions' names kept
// (TARROWBY_WEB_PROFILING=1 scripts/build-web); without them the code shows as wasm-function[N].
// Usage: node long_tasks_profile.mjs BUILD_DIR [PROFILE_JSON]. TARROWBY_WEB_THROTTLE sets the
// slowdown (default 4). The profile itself is written to PROFILE_JSON when given (DevTools opens it).
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchChromium, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const profileFile = process.argv[3];
const rate = Number(process.env.TARROWBY_WEB_THROTTLE || 4);
const LONG_MS = 50;
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const SELECT = 'WAITNG_FOR_SELECTING_SCENE_AND_LEVEL';
readFileSync(join(buildDir, 'index.html'));  // fails early on a folder with no build

const server = await startServer(buildDir, { brotli: true });
const browser = await launchChromium({ gpu: true });  // composited as on a phone
const page = browser.context.pages()[0] || (await browser.context.newPage());
const cdp = await browser.context.newCDPSession(page);
const js = async (expression) => {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
  return r.result.value;
};
const until = async (fn, ms, what) => {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn().catch(() => null);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
};
const currentState = () => js(`(() => {
  const t = window.tarrowby ? tarrowby.trace : [];
  for (let i = t.length - 1; i >= 0; i--) if (t[i].includes('"ev":"state"')) return JSON.parse(t[i]).state;
})()`);
const locate = (name) => js(`window.tarrowby && tarrowby.locate(${JSON.stringify(name)}, 0)`);
const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
  type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
});
const tap = async (name) => {
  const p = await until(() => locate(name), 30000, name);
  await touch('touchStart', [p]);
  await sleep(80);
  await touch('touchEnd', []);
};
// A named busy moment in the profile, at a known performance.now(): lines the profile's clock up
// with the page's.
const mark = () => js(`(function tarrowbyProfileMark() {
  const t = performance.now(); while (performance.now() - t < 3); return t; })()`);

await cdp.send('Page.enable');
await cdp.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.tarrowbyLongTasks = [];
  new PerformanceObserver((l) => l.getEntries().forEach((e) => window.tarrowbyLongTasks.push({ start: e.startTime, ms: e.duration })))
    .observe({ type: 'longtask', buffered: true });` });
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
await cdp.send('Emulation.setCPUThrottlingRate', { rate });
await cdp.send('Profiler.start');
await page.goto(`${server.url}index.html?arg=--seed&arg=7`);
await until(() => js('window.tarrowby && tarrowby.firstFrameMs'), 60000, 'the first frame');
await until(() => js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 60000, 'every package');
await until(() => locate('SkipButton'), 30000, 'the skip button');
await sleep(1000);
const marked = await mark();
const steps = [['skip tapped', await js('performance.now()')]];
await tap('SkipButton');
await until(async () => (await currentState()) === SELECT, 30000, 'the selection');
steps.push(['selection', await js('performance.now()')]);
await sleep(2500);
steps.push(['level tapped', await js('performance.now()')]);
await tap('LevelButton');
await until(async () => (await currentState()) === 'GAME_PLAY', 30000, 'play');
steps.push(['play', await js('performance.now()')]);
await sleep(3000);
const { profile } = await cdp.send('Profiler.stop');
await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
const observed = await js('window.tarrowbyLongTasks');
await browser.close();
await server.close();
if (profileFile) writeFileSync(profileFile, JSON.stringify(profile));

// The profile: a tree of call frames (nodes), one sample (a leaf node) every timeDeltas µs.
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
for (const n of profile.nodes) for (const c of n.children || []) byId.get(c).parent = n.id;
// A C++ name without its parameters (and without the library's inline namespace).
const name = (n) => {
  const f = n.callFrame.functionName.replaceAll('std::__2::', 'std::');
  if (!f) return `(anonymous ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber})`;
  const paren = f.indexOf('(', 1);
  return f.startsWith('(') || paren < 0 ? f : f.slice(0, paren);
};
// The frames every game frame runs under, left out of the list.
const OUTER = new Set(['(root)', 'Browser_mainLoop_runner', 'js-to-wasm', 'runIter', 'callUserCallback',
  'tb::web::(anonymous namespace)::Tick', 'tb::GameApp::Frame', 'std::__function::__func<(anonymous namespace)::RunInBrowser']);
const times = [];
let t = profile.startTime;
for (const d of profile.timeDeltas) times.push((t += d));
// The mark's first sample is at `marked` on the page's clock (ms); the profile counts µs.
const markIndex = profile.samples.findIndex((s) => {
  for (let n = byId.get(s); n; n = byId.get(n.parent)) if (n.callFrame.functionName === 'tarrowbyProfileMark') return true;
  return false;
});
const toPage = (us) => marked + (us - times[markIndex]) / 1000;
const fromTap = steps[0][1];
console.log(`# ${rate}x CPU throttling; page clock: ${steps.map(([s, at]) => `${s} ${at.toFixed(0)}`).join(', ')}`);
// The tasks are the ones the page's PerformanceObserver saw; the profile says what ran in them.
const tasks = observed.filter((o) => o.start >= fromTap);
console.log(`# from the Skip tap: ${tasks.length} tasks over ${LONG_MS} ms, longest ` +
  `${Math.max(0, ...tasks.map((o) => o.ms)).toFixed(0)} ms: ${tasks.map((o) => `${o.ms.toFixed(0)}@${o.start.toFixed(0)}`).join(' ')}`);
for (const task of tasks) {
  const incl = new Map(), self = new Map();
  for (let i = 1; i < times.length; i++) {
    const at = toPage(times[i]);
    if (at < task.start || at > task.start + task.ms) continue;
    const dt = (times[i] - times[i - 1]) / 1000;
    const leaf = byId.get(profile.samples[i]);
    self.set(name(leaf), (self.get(name(leaf)) || 0) + dt);
    const seen = new Set();
    for (let n = leaf; n; n = byId.get(n.parent)) {
      const f = name(n);
      if (seen.has(f)) continue;
      seen.add(f);
      incl.set(f, (incl.get(f) || 0) + dt);
    }
  }
  const top = (m, k) => [...m].filter(([f]) => !OUTER.has(f)).sort((a, b) => b[1] - a[1]).slice(0, k)
    .map(([f, v]) => `${f} ${v.toFixed(0)}`).join(', ');
  console.log(`\n== task ${task.ms.toFixed(0)} ms at ${task.start.toFixed(0)}`);
  console.log(`   inclusive: ${top(incl, 22)}`);
  console.log(`   self: ${top(self, 10)}`);
}
