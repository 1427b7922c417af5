// The web build played in Debian's Chromium with touch events, as a phone player would: the page loads the boot package first and draws the logo, the
// intro is skipped with a tap (whose end starts the sound, with no other user activation before
// it), the selection screen shows; sound suspended as a phone call would is back at the next touch
// and when the page is shown again; the WebGL context is lost and restored there and in a level
// and the game is drawn again; the page follows the network and visibility, level 1 is played by
// dragging the sling holder (CDP Input.dispatchTouchEvent) until shots kill while two scene
// packages are still held back by the server, the page is resized and turned in the pause menu and
// in play, a setting is changed on the way; a scene whose package has not arrived shows
// the loading hint until it does; after a reload the progress and settings are still there and
// every file comes from the service worker's cache; with the network cut the game still starts;
// an update to a new build replaces the cache and keeps the save; quitting (the no-connection box,
// the exit question) shows a goodbye whose "Play again" starts again from the logo, as "Tap to
// continue" does when the graphics do not come back; offline early in a first visit, "Play again"
// waits for the connection;
// a new build deployed reaches the player on the next open, also offline, and keeps the save.
// Usage: node smoke.mjs BUILD_DIR [SCREENSHOT_DIR]. Prints "web: N passed, M failed"; exit 1 on failure.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as lib from './lib.mjs';
import { checks, launchChromium, pictureDifference, pictureStats, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const shotDir = resolve(process.argv[3] || join(buildDir, 'test-shots'));
mkdirSync(shotDir, { recursive: true });

const counts = checks();
const check = counts.check;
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
let page = browser.context.pages()[0] || (await browser.context.newPage());  // (a fresh visit replaces both)
const consoleProblems = [];
let linkCut = false;
const rendered = [];
const audioRefused = [];  // the browser's warnings about sound started without a gesture  // "audio: '<music>' rendered from its score (...) over N frames, M ms"
page.on('console', (m) => {
  // (While the test cuts the link, the browser reports each failed download.)
  if (m.type() === 'error' && !(linkCut && /^Failed to load resource: net::ERR_/.test(m.text())))
    consoleProblems.push(`console.error: ${m.text()}`);
  if (m.text().includes('rendered from its score')) rendered.push(m.text());
  if (m.text().includes('AudioContext was not allowed to start')) audioRefused.push(m.text());
});
page.on('pageerror', (e) => consoleProblems.push(`page error: ${e.message}`));
let cdp = await browser.context.newCDPSession(page);

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
// Reads the page through CDP without a user gesture (page.evaluate would count as one and let
// audio start before any touch).
async function js(expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}
// Screenshots through CDP: playwright's own screenshot gives the page user activation, which
// would let audio start without a touch.
async function shot(path) {
  const png = Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
  writeFileSync(path, png);
  return png;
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

// Loses the page's WebGL context as a phone does under memory pressure, then gets it back; returns
// screenshots before, while lost and after, and whether the page reports the context as lost.
async function loseGraphics(name) {
  const before = await shot(join(shotDir, `${name}-before-loss.png`));
  await js(`(() => {
    // (Asked once: a context that stayed lost offers no extensions.)
    window.__lose = window.__lose || Module.ctx.getExtension('WEBGL_lose_context');
    window.__lose.loseContext();
  })()`);
  await sleep(400);
  const lostNow = await js('Module.ctx.isContextLost()');
  const lost = await shot(join(shotDir, `${name}-lost.png`));
  await js('window.__lose.restoreContext()');
  await sleep(1200);
  const after = await shot(join(shotDir, `${name}-restored.png`));
  return { before, lost, after, lostNow, lostAfter: await js('Module.ctx.isContextLost()') };
}
const describePicture = (png) => {
  const s = pictureStats(png);
  return `${Math.round(s.lit * 100)} % lit`;
};

// The canvas matches its box on the page at one pixel per device pixel, the game lays out for that
// size, and the drawn picture reaches every edge of the page (nothing stretched or left blank).
async function checkLayout(what, viewport, set = true) {
  if (set) await page.setViewportSize(viewport);
  const asked = Date.now();
  const sizes = () => js(`(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio,
             game: tarrowby.screenSize ? tarrowby.screenSize() : null };
  })()`);
  const fits = (s) => s.cssW === viewport.width && s.cssH === viewport.height && s.w === Math.round(s.cssW * s.dpr) &&
    s.h === Math.round(s.cssH * s.dpr) && s.game && s.game.w === s.w && s.game.h === s.h;
  // Within a second (a few frames), then one more frame drawn at that size.
  await until(async () => fits(await sizes()), 1000, 'the layout').catch(() => {});
  const took = Date.now() - asked;
  await sleep(300);
  const s = await sizes();
  const picture = await shot(join(shotDir, `layout-${what.replace(/\W+/g, '-')}-${viewport.width}x${viewport.height}.png`));
  const stats = pictureStats(picture);
  const edges = edgeLit(picture);
  return { ok: fits(s) && edges, detail: `${viewport.width}x${viewport.height}: canvas ${s.w}x${s.h} for ${s.cssW}x${s.cssH} CSS px at ` +
    `${s.dpr}, game ${s.game ? `${s.game.w}x${s.game.h}` : '?'} (${took < 1000 ? `${took} ms` : 'not within 1 s'}), ` +
    `${Math.round(stats.lit * 100)} % lit, edges ${edges ? 'drawn' : 'blank'}` };
}
// Whether the right-most and bottom-most pixel columns and rows of a screenshot show the game.
function edgeLit(png) {
  const { decodePng } = lib;
  const p = decodePng(png);
  let lit = 0, n = 0;
  const at = (x, y) => { const i = (y * p.width + x) * 4; return p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2] > 30; };
  for (let y = 0; y < p.height; y += 4) { n++; if (at(p.width - 2, y)) lit++; }
  for (let x = 0; x < p.width; x += 4) { n++; if (at(x, p.height - 2)) lit++; }
  return lit / n > 0.6;
}

const url = `${server.url}index.html?arg=--seed&arg=7`;
let status = 0;
let fresh = null;  // a second phone's browser, for a first visit
try {
  // --- Loading and the first frame -------------------------------------------------------------
  await page.goto(url);
  await until(() => js('tarrowby.firstFrameMs'), 30000, 'the first drawn frame');
  await shot(join(shotDir, '1-logo.png'));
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
  const manifest = await js("fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())");
  check(manifest.id === './' && manifest.icons.length >= 2 && manifest.icons.some((i) => i.purpose === 'maskable'),
    'the web app manifest names the app by an id and has icons, one for launchers that cut their own shape',
    `id ${JSON.stringify(manifest.id)}, ${manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).join(', ')}`);

  // Held upright, the page asks to turn the phone; in landscape the hint is gone.
  await page.setViewportSize({ width: phone.height, height: phone.width });
  await sleep(200);
  const hintUpright = await js("getComputedStyle(document.getElementById('rotate')).display");
  await shot(join(shotDir, '1-portrait-hint.png'));
  await page.setViewportSize({ width: phone.width, height: phone.height });
  await sleep(200);
  const hintLandscape = await js("getComputedStyle(document.getElementById('rotate')).display");
  check(hintUpright !== 'none' && hintLandscape === 'none', 'a phone held upright is asked to turn sideways',
    `${hintUpright} / ${hintLandscape}`);

  // --- Intro, audio unlocked by the first touch --------------------------------------------------
  // Browsers let sound start only from a gesture's end (touchend, pointerup, click): the page must
  // start it there, with no other user activation before (nothing the test did counts as one).
  await waitState('WATING_FOR_GAME_INTRO');
  await sleep(500);
  const activatedBefore = await js('navigator.userActivation.hasBeenActive');
  const audioBefore = await js('tarrowby.audioState()');
  const skip = await until(() => locate('SkipButton'), 5000, 'the skip button');
  await touch('touchStart', [skip]);
  await sleep(300);
  const audioHeld = await js('tarrowby.audioState()');
  await touch('touchEnd', []);
  const audioOnEnd = await until(async () => {
    const s = await js('tarrowby.audioState()');
    return s === 'running' && s;
  }, 1000, 'audio running after the first touch').catch(() => js('tarrowby.audioState()'));
  check(!activatedBefore && audioOnEnd === 'running' && audioRefused.length === 0,
    'audio runs once the first touch lifts, with no other activation before it and no refused start',
    `activation before: ${activatedBefore}; ${audioBefore} -> ${audioHeld} (held) -> ${audioOnEnd} (lifted); ` +
    `${audioRefused.length} "not allowed to start" warnings`);

  // --- The selection screen ----------------------------------------------------------------------
  await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL');
  await sleep(1200);
  await shot(join(shotDir, '2-select.png'));
  check(true, 'the selection screen is reached by tapping skip');

  // --- Sound after an interruption ---------------------------------------------------------------
  // A phone call, the lock screen or another app's sound suspends the page's audio: it comes back
  // at the next touch, and when the page is shown again, every time.
  const emptySpot = { x: phone.width * 0.5, y: 6 };
  const suspendAudio = () => js('Module.SDL2.audioContext.suspend().then(() => tarrowby.audioState())');
  const runningWithin = (ms) => until(async () => (await js('tarrowby.audioState()')) === 'running', ms, 'audio running')
    .then(() => true, () => false);
  const afterTouch = [];
  for (let i = 0; i < 3; i++) {
    const suspended = await suspendAudio();
    await sleep(200);
    await tapAt(emptySpot);
    afterTouch.push(`${suspended} -> ${(await runningWithin(1000)) ? 'running' : await js('tarrowby.audioState()')}`);
  }
  check(afterTouch.every((s) => s === 'suspended -> running'), 'suspended audio runs again at the next touch, every time',
    afterTouch.join(', '));
  const setHidden = (hidden) => js(`(() => {
    if (${hidden}) {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  const afterShown = [];
  for (let i = 0; i < 2; i++) {
    await setHidden(true);
    const suspended = await suspendAudio();
    await sleep(200);
    await setHidden(false);
    afterShown.push(`${suspended} -> ${(await runningWithin(1000)) ? 'running' : await js('tarrowby.audioState()')}`);
  }
  check(afterShown.every((s) => s === 'suspended -> running'), 'suspended audio runs again within 1 s of the page being shown',
    afterShown.join(', '));

  // --- A lost graphics context in the selection screen ------------------------------------------
  {
    const g = await loseGraphics('2-select');
    const diff = pictureDifference(g.before, g.after);
    check(g.lostNow && !g.lostAfter && pictureDifference(g.before, g.lost) > 20 && diff < 3,
      'after the graphics context is lost and restored, the selection screen is drawn again',
      `lost: ${g.lostNow}, ${pictureDifference(g.before, g.lost).toFixed(1)} from the picture before; restored: ${!g.lostAfter}, ${describePicture(g.after)}, ` +
      `${diff.toFixed(2)} from the picture before`);
  }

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
  {
    // Turning the phone upright and back, and a narrower window, with the pause menu open.
    const layouts = [];
    for (const v of [{ width: 720, height: 540 }, { width: phone.height, height: phone.width },
      { width: phone.width, height: phone.height }])
      layouts.push(v.height > v.width ? await page.setViewportSize(v).then(() => sleep(400)).then(() => null)
        : await checkLayout('pause', v));
    check(layouts.every((l) => !l || l.ok), 'resizing and turning the page in the pause menu lays it out again at its pixel size',
      layouts.filter(Boolean).map((l) => l.detail).join('; '));
  }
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
      await shot(join(shotDir, '3-play.png'));
      const g = await loseGraphics('3-play');
      const a = pictureStats(g.before), b = pictureStats(g.after);
      const near = Math.max(...a.mean.map((v, k) => Math.abs(v - b.mean[k])));
      check(g.lostNow && !g.lostAfter && pictureDifference(g.before, g.lost) > 20 && b.lit > 0.8 * a.lit && near < 25,
        'after the graphics context is lost and restored in a level, the level is drawn again',
        `lost: ${g.lostNow}, ${pictureDifference(g.before, g.lost).toFixed(1)} from the picture before; restored: ${!g.lostAfter}, ${describePicture(g.after)} ` +
        `against ${describePicture(g.before)} before, mean colour within ${near.toFixed(1)}`);
      // In play the picture moves: the layout follows the page's size at once.
      const layouts = [];
      for (const v of [{ width: 800, height: 450 }, { width: 1000, height: 420 }, { width: phone.width, height: phone.height }])
        layouts.push(await checkLayout('play', v));
      // A new pixel ratio at the same size (a window moved to another screen).
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: phone.width, height: phone.height,
        deviceScaleFactor: phone.pixelRatio + 1, mobile: true });
      layouts.push(await checkLayout('play-ratio', { width: phone.width, height: phone.height }, false));
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: phone.width, height: phone.height,
        deviceScaleFactor: phone.pixelRatio, mobile: true });
      layouts.push(await checkLayout('play', { width: phone.width, height: phone.height }));
      check(layouts.every((l) => l.ok), 'resizing the page in play lays the game out again at its pixel size',
        layouts.map((l) => l.detail).join('; '));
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
  await shot(join(shotDir, '4-scene-still-loading.png'));
  // The link goes while the scene downloads: the page tries again with growing pauses (not every
  // frame the screen asks), says it waits for the connection, and goes on once it is back.
  const packFailures = [];
  const onFailed = (r) => { if (r.url().endsWith('.pack')) packFailures.push(Date.now()); };
  page.on('requestfailed', onFailed);
  linkCut = true;
  await browser.context.setOffline(true);
  server.dropHeld();
  await sleep(6000);
  const offlineText = await js("(document.querySelector('#fetching .text') || document.getElementById('fetching')).textContent");
  await shot(join(shotDir, '4-scene-waiting-for-connection.png'));
  page.off('requestfailed', onFailed);
  server.release();
  await browser.context.setOffline(false);
  const backOnline = Date.now();
  await until(() => js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 5000, 'every package once online')
    .catch(() => {});
  const onlineText = await js("(document.querySelector('#fetching .text') || document.getElementById('fetching')).textContent");
  linkCut = false;
  check(packFailures.length > 0 && packFailures.length <= 5 && /connection/i.test(offlineText) && onlineText === 'Loading…' &&
    (await js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`)),
    'downloads cut off by a lost connection back off, tell the player, and go on once online',
    `${packFailures.length} failed package downloads in 6 s offline (the page counted ${await js('tarrowby.downloadFailures')}); hint "${offlineText}", then "${onlineText}"; ` +
    `everything in ${Date.now() - backOnline} ms after the connection came back`);
  await until(() => js(`Object.values(tarrowby.packageStates()).every((s) => s === 'in')`), 20000, 'every package');
  await sleep(500);
  const hintGone = !(await js("document.getElementById('fetching').classList.contains('shown')"));
  await shot(join(shotDir, '5-scene-arrived.png'));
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
  await shot(join(shotDir, '6-after-reload.png'));

  // --- The network cut: the game starts from the cache --------------------------------------------
  await browser.context.setOffline(true);
  await page.reload().catch(() => {});
  const offlineFirst = await until(() => js('window.tarrowby && tarrowby.firstFrameMs'), 30000, 'the first frame offline')
    .catch(() => null);
  const offlineSelect = offlineFirst && (await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000).then(() => true, () => false));
  await sleep(800);
  await shot(join(shotDir, '7-offline.png'));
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

  // --- Quitting: a page cannot close itself, so it says goodbye and offers to play again ----------
  // First "Exit Game" on the box that says the connection is gone (and "Play again" still offline),
  // then "Yes" on the exit question that the back key opens.
  const quitBy = async (what, ask) => {
    await waitCurrent('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
    await sleep(800);
    const files = await js('tarrowby.dataFiles()');
    await ask();
    const shown = await until(() => js("getComputedStyle(document.getElementById('goodbye')).display !== 'none'"), 5000,
      'the goodbye screen').catch(() => false);
    const picture = await shot(join(shotDir, `8-goodbye-${what}.png`));
    const ended = await js('tarrowby.ended');
    const again = await js(`(() => {
      const b = document.getElementById('again');
      if (!b) return null;
      const r = b.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height, text: b.textContent };
    })()`).catch(() => null);
    let restarted = false, logoFirst = false, filesKept = false;
    if (shown && again) {
      await js('window.oldPage = true');
      await tapAt(again);
      restarted = await until(() => js('!window.oldPage && window.tarrowby && tarrowby.firstFrameMs && tarrowby.trace.length > 0'), 30000,
        'the game after "Play again"').then(() => true, () => false);
      await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000).catch(() => {});
      const scenes = (await events()).filter((e) => e.ev === 'scene');
      logoFirst = scenes.length > 0 && scenes[0].name === 'Logo';
      filesKept = JSON.stringify(await js('tarrowby.dataFiles()')) === JSON.stringify(files);
    }
    check(ended && shown && again && again.text === 'Play again' && again.w >= 44 && again.h >= 44 && restarted && logoFirst && filesKept,
      `${what} shows a goodbye screen whose "Play again" starts the game again from the logo with the save kept`,
      `loop ended: ${ended}, goodbye shown: ${shown} (${describePicture(picture)}), button: ${JSON.stringify(again)}, ` +
      `restarted: ${restarted}, logo first: ${logoFirst}, data folder the same: ${filesKept}`);
    if (!restarted) throw new Stop(`${what}: the game did not start again`);
  };
  await quitBy('no-connection', async () => {
    await browser.context.setOffline(true);
    await until(() => locate('YesButton'), 5000, 'the no-connection box').catch(() => {});
    await shot(join(shotDir, '8-no-connection.png'));
    await tap('YesButton');
  });
  await browser.context.setOffline(false);
  await quitBy('exit-question', async () => {
    await page.keyboard.press('Escape');
    await until(() => locate('YesButton'), 5000, 'the exit question');
    await tap('YesButton');
  });

  // --- Graphics that do not come back: "Tap to continue" starts again from the logo ---------------
  {
    await waitCurrent('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
    await sleep(500);
    const files = await js('tarrowby.dataFiles()');
    await js("Module.ctx.getExtension('WEBGL_lose_context').loseContext()");
    const offered = await until(() => js("document.getElementById('lost').classList.contains('shown')"), 6000,
      '"Tap to continue"').catch(() => false);
    const picture = await shot(join(shotDir, '9-tap-to-continue.png'));
    const text = await js("document.getElementById('lost').textContent");
    let restarted = false, logoFirst = false, filesKept = false;
    if (offered) {
      await js('window.oldPage = true');
      await tapAt({ x: phone.width / 2, y: phone.height / 2 });
      restarted = await until(() => js('!window.oldPage && window.tarrowby && tarrowby.firstFrameMs && tarrowby.trace.length > 0'), 30000,
        'the game after "Tap to continue"').then(() => true, () => false);
      await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000).catch(() => {});
      const scenes = (await events()).filter((e) => e.ev === 'scene');
      logoFirst = scenes.length > 0 && scenes[0].name === 'Logo';
      filesKept = JSON.stringify(await js('tarrowby.dataFiles()')) === JSON.stringify(files);
    }
    check(offered && text === 'Tap to continue' && restarted && logoFirst && filesKept,
      'graphics lost for good offer "Tap to continue", which starts the game again from the logo with the save kept',
      `offered: ${offered} (${describePicture(picture)}, "${text}"), restarted: ${restarted}, logo first: ${logoFirst}, ` +
      `data folder the same: ${filesKept}`);
  }

  // --- Quitting offline early in a first visit: "Play again" waits for the connection -----------
  // The service worker keeps its copy once every package is in; before that, loading the page
  // again offline would show the browser's error page.
  {
    server.setRoot(buildDir);  // (the update's folder is gone)
    server.hold(isHeld);
    fresh = await launchChromium(phone);
    page = fresh.context.pages()[0] || (await fresh.context.newPage());
    page.on('pageerror', (e) => consoleProblems.push(`page error: ${e.message}`));
    cdp = await fresh.context.newCDPSession(page);
    await page.goto(url);
    await until(() => js('tarrowby.firstFrameMs'), 30000, 'the first frame of a first visit');
    await tap('SkipButton');
    await waitState('WAITNG_FOR_SELECTING_SCENE_AND_LEVEL', 20000);
    await sleep(500);
    await fresh.context.setOffline(true);
    await until(() => locate('YesButton'), 5000, 'the no-connection box');
    await tap('YesButton');
    await until(() => js("document.getElementById('goodbye').classList.contains('shown')"), 5000, 'the goodbye');
    await js('window.oldPage = true');
    const again = await js(`(() => { const r = document.getElementById('again').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await tapAt(again);
    await sleep(1500);
    const stayed = await js('!!window.oldPage').catch(() => false);
    const note = await js("document.querySelector('#goodbye .note').textContent").catch(() => null);
    await shot(join(shotDir, '8-goodbye-offline-first-visit.png'));
    server.release();
    await fresh.context.setOffline(false);
    const restarted = await until(() => js('!window.oldPage && window.tarrowby && tarrowby.firstFrameMs'), 30000,
      'the game once online').then(() => true, () => false);
    check(stayed && /connect/i.test(note || '') && restarted,
      '"Play again" offline before the game is kept on the phone waits for the connection, then starts again',
      `stayed on the goodbye: ${stayed}, note "${note}", started once online: ${restarted}`);
  }
} catch (e) {
  if (!(e instanceof Stop)) console.log(e.stack);
  check(false, e.message);
  try {
    await shot(join(shotDir, 'failure.png'));
    console.log('# trace:\n' + (await js("tarrowby.trace.join('\\n')")));
  } catch {}
} finally {
  check(consoleProblems.length === 0, 'no console errors', consoleProblems.join(' | '));
  await browser.close();
  if (fresh) await fresh.close();
  await server.close();
}
console.log(`# screenshots in ${shotDir}`);
console.log(`web: ${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed ? 1 : status);
