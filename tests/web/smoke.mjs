// The web build played in Debian's Chromium with touch events, as a phone player would: the page loads the boot package first and draws the logo, the
// intro is skipped with a tap (which also unlocks audio on its touchstart), the selection screen
// shows, the page follows the network and visibility, level 1 is played by dragging the sling
// holder (CDP Input.dispatchTouchEvent) until shots kill while two scene packages are still held
// back by the server, a setting is changed on the way; a scene whose package has not arrived shows
// the loading hint until it does; after a reload the progress and settings are still there and
// every file comes from the service worker's cache; with the network cut the game still starts;
// a new build deployed reaches the player on the next open, also offline, and keeps the save.
// Usage: node smoke.mjs BUILD_DIR [SCREENSHOT_DIR]. Prints "web: N passed, M failed"; exit 1 on failure.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const shotDir = resolve(process.argv[3] || join(buildDir, 'test-shots'));
mkdirSync(shotDir, { recursive: true });

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok' : 'not ok'} - ${what}${detail ? ` (${detail})` : ''}`);
  return ok;
}
class Stop extends Error {}

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const buildOf = (dir) => JSON.parse(/window\.tarrowbyBuild = (\{.*?\});<\/script>/.exec(readFileSync(join(dir, 'index.html'), 'utf8'))[1]);
const build = buildOf(buildDir);
const scenePackages = build.packages.filter((p) => p.name.startsWith('scene:'));
// The last two scenes stay on their way until the test lets them through.
const heldPackages = scenePackages.slice(-2);
const isHeld = (path) => heldPackages.some((p) => path.endsWith('/' + p.file));

const server = await startServer(buildDir);
server.hold(isHeld);
// 960x540 at pixel ratio 2 by default: SwiftShader draws a 844x390 phone at ratio 3 (2532x1170
// pixels) at half the frame rate, too slow for the scripted shots. TARROWBY_WEB_PHONE=WxH@R changes it
// (screenshots of a phone: TARROWBY_WEB_PHONE=844x390@3).
const [, phoneW, phoneH, phoneR] = /^(\d+)x(\d+)@(\d+)$/.exec(process.env.TARROWBY_WEB_PHONE || '960x540@2');
const phone = { width: +phoneW, height: +phoneH, pixelRatio: +phoneR };
const browser = await launchChromium(phone);
const page = browser.context.pages()[0] || (await browser.context.newPage());
const consoleProblems = [];
const rendered = [];  // "audio: '<music>' rendered from its score (...) over N frames, M ms"
page.on('console', (m) => {
  if (m.type() === 'error') consoleProblems.push(`console.error: ${m.text()}`);
  if (m.text().includes('rendered from its score')) rendered.push(m.text());
});
page.on('pageerror', (e) => consoleProblems.push(`page error: ${e.message}`));
const cdp = await browser.context.newCDPSession(page);

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
// Reads the page through CDP without a user gesture (page.evaluate would count as one and let
// audio start before any touch).
async function js(expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}
const events = async () => (await js('tarrowby.trace')).map((l) => JSON.parse(l));
async function until(fn, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Stop(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(50);
  }
}
const hasState = async (state) => (await events()).some((e) => e.ev === 'state' && e.state === state);
const waitState = (state, ms = 20000) => until(() => hasState(state), ms, `state ${state}`);
const currentState = async () => (await events()).filter((e) => e.ev === 'state').pop()?.state;
const waitCurrent = (state, ms = 20000) => until(async () => (await currentState()) === state, ms, `state ${state} now`);
const locate = (name, index = 0) => js(`tarrowby.locate(${JSON.stringify(name)}, ${index})`);

// Touches in CSS pixels of the page, as a finger on the phone's screen.
const touch = (type, points) =>
  cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
  });
async function tapAt(p) {
  await touch('touchStart', [p]);
  await sleep(100);
  await touch('touchEnd', []);
}
async function tap(name, index = 0) {
  const p = await until(() => locate(name, index), 5000, `${name} on screen`);
  await tapAt(p);
  return p;
}
async function drag(from, to, ms = 300, steps = 8) {
  await touch('touchStart', [from]);
  for (let i = 1; i <= steps; i++) {
    await sleep(ms / steps);
    const t = i / steps;
    await touch('touchMove', [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }]);
  }
  await sleep(50);
  await touch('touchEnd', []);
}

const url = `${server.url}index.html?arg=--seed&arg=7`;
let status = 0;
try {
  // --- Loading and the first frame -------------------------------------------------------------
  await page.goto(url);
  await until(() => js('tarrowby.firstFrameMs'), 30000, 'the first drawn frame');
  await page.screenshot({ path: join(shotDir, '1-logo.png') });
  const firstMs = await js('tarrowby.firstFrameMs');
  check(true, 'the logo frame is drawn', `${Math.round(firstMs)} ms after navigation`);
  const atFirst = await js('tarrowby.packagesAtFirstFrame');
  const firstPack = server.requests.find((r) => r.endsWith('.pack'));
  check(JSON.stringify(atFirst) === '["boot"]' && firstPack === '/' + build.packages.find((p) => p.name === 'boot').file,
    'the boot package is the first download and the only one the first frame waits for',
    `in at the first frame: ${atFirst}; first asked for: ${firstPack}`);
  const sizes = await js(`(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio };
  })()`);
  check(sizes.w === sizes.cssW * sizes.dpr && sizes.h === sizes.cssH * sizes.dpr,
    'the canvas has a pixel per device pixel', JSON.stringify(sizes));
  check(await js("getComputedStyle(document.getElementById('loading')).display === 'none'"),
    'the loading bar is gone once the game draws');

  // Held upright, the page asks to turn the phone; in landscape the hint is gone.
  await page.setViewportSize({ width: phone.height, height: phone.width });
  await sleep(200);
  const hintUpright = await js("getComputedStyle(document.getElementById('rotate')).display");
  await page.screenshot({ path: join(shotDir, '1-portrait-hint.png') });
  await page.setViewportSize({ width: phone.width, height: phone.height });
  await sleep(200);
  const hintLandscape = await js("getComputedStyle(document.getElementById('rotate')).display");
  check(hintUpright !== 'none' && hintLandscape === 'none', 'a phone held upright is asked to turn sideways',
    `${hintUpright} / ${hintLandscape}`);

  // --- Intro, audio unlock on touchstart ---------------------------------------------------------
  await waitState('WATING_FOR_GAME_INTRO');
  await sleep(500);
  const audioBefore = await js('tarrowby.audioState()');
  const skip = await until(() => locate('SkipButton'), 5000, 'the skip button');
  await touch('touchStart', [skip]);
  const audioOnStart = await until(async () => {
    const s = await js('tarrowby.audioState()');
    return s === 'running' && s;
  }, 2000, 'audio running after touchstart').catch(() => js('tarrowby.audioState()'));
  await sleep(100);
  await touch('touchEnd', []);
  check(audioOnStart === 'running', 'audio is resumed by the first touchstart, before the finger lifts',
    `${audioBefore} -> ${audioOnStart}`);

  // --- The selection screen ----------------------------------------------------------------------
  await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL');
  await sleep(1200);
  await page.screenshot({ path: join(shotDir, '2-select.png') });
  check(true, 'the selection screen is reached by tapping skip');

  // --- Network and visibility --------------------------------------------------------------------
  check(await js('tarrowby.online()'), 'the game sees the network while the browser is online');
  await browser.context.setOffline(true);
  const offline = await until(async () => !(await js('tarrowby.online()')), 3000, 'offline')
    .catch(() => false);
  await browser.context.setOffline(false);
  const online = await until(() => js('tarrowby.online()'), 3000, 'online').catch(() => false);
  check(offline && online, 'the browser going offline and online again reaches the game');

  // A frame runs inside the event, so the game has seen the focus loss when dispatchEvent returns.
  const focusWhenHidden = await js(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    return tarrowby.focus();
  })()`);
  await js(`(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  const focusBack = await until(() => js('tarrowby.focus()'), 3000, 'focus back').catch(() => false);
  check(focusWhenHidden === false && focusBack === true, 'hiding the page takes the focus at once; showing gives it back');

  // --- Level 1: a setting changed from the pause menu, then shots until kills --------------------
  await tap('LevelButton', 0);
  await waitState('GAME_PLAY', 20000);
  const statesInPlay = await js('tarrowby.packageStates()');
  check(heldPackages.every((p) => statesInPlay[p.name] !== 'in') && statesInPlay[scenePackages[0].name] === 'in',
    'level 1 plays while later packages are still on their way', JSON.stringify(statesInPlay));
  await sleep(300);
  await tap('MenuButton');
  await waitState('GAME_PAUSED', 5000);
  await sleep(300);
  await tap('SettingButton');
  await sleep(500);
  await tap('MusicButton');
  await sleep(300);
  await tap('CloseButton', 0);
  await sleep(500);
  await js('tarrowby.stats.reset()');

  const holder = await until(() => locate('Player_gun_controller'), 5000, 'the sling holder');
  let shotTaken = false;
  for (let i = 0; i < 60 && !(await hasState('LEVEL_FINISH')); i++) {
    // Pull away from the nearest enemy above the holder (the sling shoots opposite the pull).
    let target = null;
    for (let k = 0; k < 8; k++) {
      const e = await locate('EnemyObject', k);
      if (!e) break;
      if (e.y < holder.y - 20 && (!target || Math.hypot(e.x - holder.x, e.y - holder.y) <
          Math.hypot(target.x - holder.x, target.y - holder.y))) target = e;
    }
    const dir = target ? { x: target.x - holder.x, y: target.y - holder.y } : { x: 0, y: -1 };
    const len = Math.hypot(dir.x, dir.y) || 1;
    await drag(holder, { x: holder.x - (dir.x / len) * 70, y: holder.y - (dir.y / len) * 70 }, 240, 6);
    await sleep(350);
    if (!shotTaken && (await events()).some((e) => e.ev === 'shot')) {
      shotTaken = true;
      await sleep(150);
      await page.screenshot({ path: join(shotDir, '3-play.png') });
    }
  }
  const play = await events();
  const stats = await js('({ ...tarrowby.stats })');
  const shots = play.filter((e) => e.ev === 'shot').length;
  const kills = play.filter((e) => e.ev === 'kill' && e.by === 'player').length;
  check(shots > 0, 'dragging the holder shoots', `${shots} shots`);
  check(kills > 0, 'shots kill enemies', `${kills} kills by the player`);
  const levelMusic = rendered.find((l) => l.includes('meadow_theme'));
  // Rendered while the selection screen is shown, so the level normally starts with it; a late one
  // starts once rendered (music_arrived).
  const late = play.some((e) => e.ev === 'music_arrived' && e.clip.includes('meadow_theme'));
  check(levelMusic, "the level's music is rendered from its score in the browser",
    `${late ? 'started after the level' : 'ready when the level started'}; ${levelMusic}`);
  for (const line of rendered) console.log(`# ${line.replace(/^\[info\] /, '')}`);
  console.log(`# frame time in play: ${(stats.workMsSum / stats.frames).toFixed(2)} ms average game work, ` +
    `${stats.workMsMax.toFixed(1)} ms worst, ${(stats.intervalMsSum / stats.intervals).toFixed(1)} ms between frames ` +
    `over ${stats.frames} frames`);
  await waitState('LEVEL_FINISH', 60000);
  // A narrow loss first offers to go on (an ad or a star): the player says no and gets the result.
  const ending = await until(async () => (await events()).find((e) => e.ev === 'result' || e.ev === 'offer'), 10000,
    'the result or an offer to go on');
  if (ending.ev === 'offer') {
    console.log(`# a narrow loss: the ${ending.kind} offer is declined`);
    await tap('NoButton');
  }
  const result = await until(async () => (await events()).find((e) => e.ev === 'result'), 10000, 'the result');
  const won = result.score >= result.target;
  console.log(`# result: ${result.score} of ${result.target}, ${result.stars} stars`);
  if (won) await until(async () => (await events()).some((e) => e.ev === 'save'), 5000, 'the save');
  // Wait for IndexedDB to hold the last writes.
  await sleep(300);
  await until(() => js('!tarrowby.persistPending && tarrowby.persisted > 0'), 5000, 'the IndexedDB sync');
  const filesBefore = await js('tarrowby.dataFiles()');
  check(Object.keys(filesBefore).length > 0, 'the data folder holds the preference store' + (won ? ' and the save' : ''),
    Object.keys(filesBefore).join(', '));

  // --- A scene whose package has not arrived: the loading hint, then the picture ------------------
  await tap('MainMenuButton');
  await waitCurrent('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
  await sleep(800);
  for (let i = 0; i < scenePackages.length - 1; i++) {
    await tap('NextButton').catch(() => {});
    await sleep(300);
  }
  const hintShown = await js("document.getElementById('fetching').classList.contains('shown')");
  await page.screenshot({ path: join(shotDir, '4-scene-still-loading.png') });
  server.release();
  await until(() => js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 20000, 'every package');
  await sleep(500);
  const hintGone = !(await js("document.getElementById('fetching').classList.contains('shown')"));
  await page.screenshot({ path: join(shotDir, '5-scene-arrived.png') });
  check(hintShown && hintGone, 'a scene still downloading shows the loading hint until its package is in',
    `${hintShown} / ${hintGone}`);
  const log = await js('tarrowby.packageLog');
  console.log('# packages: ' + log.map((p) => `${p.name} ${(p.bytes / 1024).toFixed(0)} KiB at ${p.end.toFixed(0)} ms`).join(', '));
  await until(() => js('navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))'), 20000,
    'the service worker');
  await until(() => js('!!navigator.serviceWorker.controller'), 10000, 'the service worker taking over the page');

  // --- Reload: progress and settings are still there, every file from the cache ------------------
  const asked = server.requests.length;
  await page.reload();
  await until(() => js('tarrowby.firstFrameMs'), 30000, 'the first frame after the reload');
  await until(() => js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 20000, 'every package again');
  const fromNetwork = server.requests.slice(asked).filter((r) => /\.[0-9a-f]{12}\.[a-z]+$/.test(r));
  check(fromNetwork.length === 0, 'the reload takes the code and every package from the service worker\'s cache',
    `asked the server for ${server.requests.slice(asked).join(', ') || 'nothing'}`);
  const filesAfter = await js('tarrowby.dataFiles()');
  check(JSON.stringify(filesAfter) === JSON.stringify(filesBefore), 'the reloaded page reads the same data folder',
    JSON.stringify(filesAfter));
  if (won) check('save_file.save' in filesAfter, 'the saved progress survives the reload');
  else console.log('# level 1 was not won in this run, so it saved no progress record; the settings are checked');
  await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
  const again = await events();
  check(!again.some((e) => e.ev === 'state' && e.state === 'GAME_INTRO'), 'the second visit skips the intro');
  const settings = again.filter((e) => e.ev === 'settings').pop();
  check(settings && settings.music === false, 'the music setting changed in play is still off',
    JSON.stringify(settings));
  await sleep(1200);
  await page.screenshot({ path: join(shotDir, '6-after-reload.png') });

  // --- The network cut: the game starts from the cache --------------------------------------------
  await browser.context.setOffline(true);
  await page.reload().catch(() => {});
  const offlineFirst = await until(() => js('window.tarrowby && tarrowby.firstFrameMs'), 30000, 'the first frame offline')
    .catch(() => null);
  const offlineSelect = offlineFirst && (await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000).then(() => true, () => false));
  await sleep(800);
  await page.screenshot({ path: join(shotDir, '7-offline.png') });
  await browser.context.setOffline(false);
  check(offlineFirst && offlineSelect, 'with the network cut the game starts from the cache and reaches the selection screen',
    offlineFirst ? `first frame ${Math.round(offlineFirst)} ms` : 'no frame');

  // --- An update: a new build goes live; its worker replaces the cache and the save stays ---------
  const update = mkdtempSync(join(tmpdir(), 'tarrowby-update-'));
  try {
    for (const f of readdirSync(buildDir))
      if (statSync(join(buildDir, f)).isFile()) copyFileSync(join(buildDir, f), join(update, f));
    const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
    execFileSync(python, [join(repo, 'tools/web/make_page.py'), update, join(buildDir, 'obj/bin'),
      join(repo, 'src/app/web_index.html'), join(repo, 'assets/Sprites/Quillmark/Logo/logo_screen.png'),
      '--stamp', 'update-test'], { stdio: 'ignore' });
    const next = buildOf(update);
    server.setRoot(update);
    // As a player: the page opens once (from the cache at once; the new build's worker installs in
    // the background), then opens again with the network gone and runs the new build.
    await page.reload();
    await until(() => js('window.tarrowby && tarrowby.firstFrameMs'), 30000, 'the first frame after the deployment');
    const oldShown = await js('window.tarrowbyBuild.version');
    const replaced = () => js(`caches.keys().then((k) => k.length === 1 && k[0] === ${JSON.stringify('tarrowby-' + next.version)})`);
    const took = await until(replaced, 30000, 'the new build\'s cache alone').then(() => true, () => false);
    const worker = await js(`navigator.serviceWorker.getRegistration().then((r) => r && ['installing', 'waiting', 'active']
      .map((k) => k + ':' + (r[k] ? r[k].state : '-')).join(' '))`);
    await browser.context.setOffline(true);
    await page.reload().catch(() => {});
    await until(() => js('window.tarrowby && tarrowby.firstFrameMs'), 30000, 'the first frame of the new build offline')
      .catch(() => {});
    const shown = await js('window.tarrowbyBuild && window.tarrowbyBuild.version').catch(() => null);
    const cacheNames = await js('caches.keys()');
    const cached = await js(`caches.open(${JSON.stringify('tarrowby-' + next.version)}).then((c) => c.keys())
      .then((r) => r.map((q) => new URL(q.url).pathname.slice(1)).sort())`);
    const expected = [...new Set(JSON.parse(/const FILES = (\[.*?\]);/.exec(readFileSync(join(update, 'sw.js'), 'utf8'))[1]))].sort();
    check(took && shown === next.version && JSON.stringify(cacheNames) === JSON.stringify(['tarrowby-' + next.version]) &&
      JSON.stringify(cached) === JSON.stringify(expected),
      'a new build deployed: one open installs it, the next open offline runs it, with nothing of the old cache left',
      `first open ${oldShown === build.version ? 'the old build from the cache' : oldShown}, offline open ${shown}, ` +
      `caches ${JSON.stringify(cacheNames)}, ${cached.length} of ${expected.length} files, worker ${worker}`);
    await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
    const filesUpdated = await js('tarrowby.dataFiles()');
    await browser.context.setOffline(false);
    check(JSON.stringify(filesUpdated) === JSON.stringify(filesBefore) && (!won || 'save_file.save' in filesUpdated),
      'the save and the settings survive the update', JSON.stringify(filesUpdated));
  } finally {
    rmSync(update, { recursive: true, force: true });
  }
} catch (e) {
  if (!(e instanceof Stop)) console.log(e.stack);
  check(false, e.message);
  try {
    await page.screenshot({ path: join(shotDir, 'failure.png') });
    console.log('# trace:\n' + (await js("tarrowby.trace.join('\\n')")));
  } catch {}
} finally {
  check(consoleProblems.length === 0, 'no console errors', consoleProblems.join(' | '));
  await browser.close();
  await server.close();
}
console.log(`# screenshots in ${shotDir}`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : status);
