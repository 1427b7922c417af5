// Download size and start-up of the web build: each file Brotli-compressed at quality 11 (what a
// static host with precompressed files sends), and the time from navigation to the first drawn
// frame (the logo) in headless Chromium with a fresh profile each run, the files served
// Brotli-compressed from 127.0.0.1. Also the game's frame time on the logo and intro screens.
// Usage: node bench/web_size_startup.mjs [BUILD_DIR] [RUNS]   (bench/web_size_startup.sh wraps it)
import { readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliBytes, launchChromium, startServer } from '../tests/web/lib.mjs';

const buildDir = resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 5);
const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;

console.log('file              raw          brotli-11');
let total = 0;
let code = 0;
for (const f of ['tarrowby.wasm', 'tarrowby.js', 'tarrowby.data', 'index.html']) {
  const path = join(buildDir, f);
  const br = brotliBytes(readFileSync(path)).length;
  total += br;
  if (f !== 'tarrowby.data') code += br;
  console.log(`${f.padEnd(16)}  ${kb(statSync(path).size).padStart(11)}  ${kb(br).padStart(11)}`);
}
console.log(`code (wasm+js+html) ${kb(code)}; total download ${kb(total)} (${(total / 1e6).toFixed(2)} MB)`);

const server = await startServer(buildDir, { brotli: true });
// Compress every file once before the timed loads.
for (const f of ['index.html', 'tarrowby.js', 'tarrowby.wasm', 'tarrowby.data'])
  await (await fetch(server.url + f, { headers: { 'accept-encoding': 'br' } })).arrayBuffer();
const marks = [];
const firstFrames = [];
let frameWork = null;
for (let i = 0; i < runs; i++) {
  const browser = await launchChromium();
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const cdp = await browser.context.newCDPSession(page);
  const js = async (expression) =>
    (await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  await page.goto(server.url);
  const end = Date.now() + 30000;
  let first = null;
  while (!(first = await js('window.tarrowby && tarrowby.firstFrameMs')) && Date.now() < end)
    await new Promise((ok) => setTimeout(ok, 20));
  if (!first) throw new Error('no frame was drawn within 30 s');
  firstFrames.push(first);
  marks.push(await js('tarrowby.marks'));
  if (i === runs - 1) {
    await new Promise((ok) => setTimeout(ok, 5000));  // logo, configuration load, intro
    frameWork = await js('({ ...tarrowby.stats })');
  }
  await browser.close();
}
await server.close();

const order = firstFrames.map((ms, i) => i).sort((a, b) => firstFrames[a] - firstFrames[b]);
const mid = marks[order[Math.floor(order.length / 2)]];
firstFrames.sort((a, b) => a - b);
const median = firstFrames[Math.floor(firstFrames.length / 2)];
console.log(`navigation to first drawn frame over ${runs} cold loads: median ${median.toFixed(0)} ms, ` +
  `best ${firstFrames[0].toFixed(0)} ms, worst ${firstFrames[firstFrames.length - 1].toFixed(0)} ms`);
if (mid) {
  const m = (k) => (mid[k] === undefined ? '?' : mid[k].toFixed(0));
  console.log(`  steps of one load (ms after navigation): script running ${m('script')}, ` +
    `IndexedDB read ${m('preInit')}-${m('data')}, code and assets in ${m('preRun')}, main ${m('main')}, ` +
    `first frame ${median.toFixed(0)}`);
}
if (frameWork)
  console.log(`game frame work (first 5 s): ${(frameWork.workMsSum / frameWork.frames).toFixed(2)} ms average, ` +
    `${frameWork.workMsMax.toFixed(1)} ms worst, over ${frameWork.frames} frames`);
