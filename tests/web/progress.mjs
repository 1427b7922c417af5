// Progress kept outside the browser, in Debian's Chromium: a progress file is imported through the
// settings panel's file picker (the browser is then asked, once, to keep the site's storage), the
// progress is exported as a download, the site's IndexedDB is cleared and the page loaded again
// (no progress), the downloaded file is imported and the progress is back, and a damaged file is
// refused with its message and changes nothing. navigator.storage.persist is stubbed to count calls.
// Usage: node progress.mjs BUILD_DIR [SCREENSHOT_DIR]. Prints "web progress: N passed, M failed".
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checks, launchChromium, startServer } from './lib.mjs';

const buildDir = resolve(process.argv[2] || '../../build-web');
const shotDir = resolve(process.argv[3] || join(buildDir, 'test-shots'));
mkdirSync(shotDir, { recursive: true });
const here = dirname(fileURLToPath(import.meta.url));
// Five stars in the first scene: levels 1 and 2 rated, level 3 unlocked.
const fixture = join(here, 'fixtures', 'tarrowby-progress.json');
const fixtureSave = Buffer.from(JSON.parse(readFileSync(fixture, 'utf8')).save, 'base64');

const counts = checks();
const check = counts.check;
class Stop extends Error {}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

const server = await startServer(buildDir);
const browser = await launchChromium({ width: 960, height: 540, pixelRatio: 2 });
const context = browser.context;
// The browser's answer to persist() would depend on its heuristics: count the calls instead.
await context.addInitScript(() => {
  window.__persistCalls = 0;
  if (navigator.storage) {
    navigator.storage.persisted = () => Promise.resolve(false);
    navigator.storage.persist = () => {
      window.__persistCalls++;
      return Promise.resolve(true);
    };
  }
});
const page = context.pages()[0] || (await context.newPage());
const consoleProblems = [];
const consoleLines = [];
page.on('console', (m) => {
  consoleLines.push(m.text());
  if (m.type() === 'error') consoleProblems.push(`console.error: ${m.text()}`);
});
page.on('pageerror', (e) => consoleProblems.push(`page error: ${e.message}`));
const cdp = await context.newCDPSession(page);
const url = `${server.url}index.html?arg=--seed&arg=7`;

async function js(expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}
async function until(fn, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn().catch(() => null);
    if (v) return v;
    if (Date.now() > end) throw new Stop(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(50);
  }
}
const states = async () => (await js('tarrowby.trace')).map((l) => JSON.parse(l)).filter((e) => e.ev === 'state');
const currentState = async () => (await states()).pop()?.state;
const locate = (name, index = 0) => js(`tarrowby.locate(${JSON.stringify(name)}, ${index})`);
const textOf = (name, index = 0) => js(`tarrowby.textOf(${JSON.stringify(name)}, ${index})`);
const touch = (type, points) =>
  cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
  });
async function tap(name, index = 0) {
  const p = await until(() => locate(name, index), 5000, `${name} on screen`);
  await touch('touchStart', [p]);
  await sleep(80);
  await touch('touchEnd', []);
}
async function shot(name) {
  writeFileSync(join(shotDir, name), Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
}
// The page from its start to the selection screen (the intro skipped when it shows), one entered
// after the first `after` state changes.
async function toSelection(after = 0) {
  await until(async () => {
    if ((await states()).length <= after) return false;
    const s = await currentState();
    if (s === 'WATING_FOR_GAME_INTRO' && (await locate('SkipButton'))) await tap('SkipButton');
    return s === 'WAITNG_FOR_SELECTING_SCENE_AND_LEVEL' && (await locate('SettingButton'));
  }, 30000, 'the selection screen');
  await sleep(300);
}
// The save file in the page's data folder, or null.
const saveBytes = async () => {
  const b = await js("(() => { try { return Array.from(FS.readFile('/data/save_file.save')); } catch (e) { return null; } })()");
  return b && Buffer.from(b);
};
// Opens the settings, taps Import and gives the file picker `file`; the panel's message then shows.
async function importFile(file) {
  await tap('SettingButton');
  await until(() => locate('ImportButton'), 5000, 'the Import button');
  const chooser = page.waitForEvent('filechooser', { timeout: 5000 });
  await tap('ImportButton');
  await (await chooser).setFiles(file);
  await until(() => textOf('Message'), 5000, 'the message about the file');
  return textOf('Message');
}
const settled = () => until(() => js('!tarrowby.persistPending'), 5000, 'the IndexedDB sync');

let status = 0;
try {
  await page.goto(url);
  await toSelection();
  check((await textOf('StarAmount')) === '0' && (await js('window.__persistCalls')) === 0,
    'a first visit starts with no stars and has not asked to keep the storage',
    `stars "${await textOf('StarAmount')}", persist() calls ${await js('window.__persistCalls')}`);

  // --- Import a progress file: the question, then the progress ----------------------------------
  const question = await importFile(fixture);
  await shot('progress-1-question.png');
  await tap('YesButton');
  const imported = await until(async () => {
    const t = await textOf('Message');
    return t && t !== question && t;
  }, 5000, 'the imported message');
  await shot('progress-2-imported.png');
  let seen = (await states()).length;
  await tap('OkButton');
  await toSelection(seen);
  const starsImported = await textOf('StarAmount');
  check(/5/.test(question) && /5/.test(imported) && starsImported === '5',
    'a picked progress file is imported after the question, and the selection screen shows its stars',
    `"${question}" -> "${imported}", stars shown ${starsImported}`);
  const persistAnswer = await until(() => js('tarrowby.storageKept'), 3000, 'the answer to persist()');
  check((await js('window.__persistCalls')) === 1 && persistAnswer.asked && persistAnswer.granted &&
      consoleLines.some((l) => l.includes('asked the browser to keep the saved progress: granted')),
    'after the import the browser is asked once to keep the storage, and the answer is logged',
    `persist() calls ${await js('window.__persistCalls')}, ${JSON.stringify(persistAnswer)}`);
  check(fixtureSave.equals((await saveBytes()) || Buffer.alloc(0)), 'the save file holds the imported bytes');

  // --- Export: a download -------------------------------------------------------------------------
  await tap('SettingButton');
  await until(() => locate('ExportButton'), 5000, 'the Export button');
  await shot('progress-3-settings.png');
  const downloading = page.waitForEvent('download', { timeout: 5000 });
  await tap('ExportButton');
  const download = await downloading;
  const exportedPath = join(shotDir, 'exported-progress.json');
  await download.saveAs(exportedPath);
  const exported = JSON.parse(readFileSync(exportedPath, 'utf8'));
  const exportMessage = await until(() => textOf('Message'), 5000, 'the export message');
  check(download.suggestedFilename() === 'tarrowby-progress.json' && exported.format === 'tarrowby-progress' &&
      exported.version === 1 && fixtureSave.equals(Buffer.from(exported.save, 'base64')) &&
      exported.prefs.music_volumn === 0.25,
    'Export downloads tarrowby-progress.json with the save bytes and the settings',
    `${download.suggestedFilename()}, "${exportMessage}"`);
  await tap('OkButton');
  await tap('CloseButton');
  await settled();

  // --- The browser clears the site's storage; the page starts with nothing ----------------------
  await cdp.send('Storage.clearDataForOrigin', { origin: server.url.replace(/\/$/, ''), storageTypes: 'indexeddb' });
  await page.reload();
  await toSelection();
  check((await saveBytes()) === null && (await textOf('StarAmount')) === '0',
    'with IndexedDB cleared the page starts with no save and no stars');

  // --- A damaged file is refused and changes nothing ----------------------------------------------
  const damaged = join(shotDir, 'damaged-progress.json');
  const text = readFileSync(exportedPath, 'utf8');
  writeFileSync(damaged, text.slice(0, text.length / 2));
  const refused = await importFile(damaged);
  await shot('progress-4-refused.png');
  await tap('OkButton');
  await sleep(300);
  check(/damaged/i.test(refused) && (await saveBytes()) === null && (await textOf('StarAmount')) === '0',
    'a damaged progress file is refused with its message and nothing changes', `"${refused}"`);
  await tap('CloseButton');

  // --- The exported file brings the progress back -------------------------------------------------
  await importFile(exportedPath);
  await tap('YesButton');
  await until(async () => /5/.test((await textOf('Message')) || '') && (await locate('OkButton')), 5000, 'the import');
  seen = (await states()).length;
  await tap('OkButton');
  await toSelection(seen);
  await shot('progress-5-back.png');
  const starsBack = await textOf('StarAmount');
  check(starsBack === '5' && fixtureSave.equals((await saveBytes()) || Buffer.alloc(0)),
    'importing the exported file after the storage was cleared brings the progress back', `stars shown ${starsBack}`);
} catch (e) {
  if (!(e instanceof Stop)) console.log(e.stack);
  check(false, e.message);
  status = 1;
  try {
    await shot('progress-failure.png');
    console.log('# trace:\n' + (await js("tarrowby.trace.join('\\n')")));
  } catch {}
} finally {
  check(consoleProblems.length === 0, 'no console errors', consoleProblems.join(' | '));
  await browser.close();
  await server.close();
}
console.log(`web progress: ${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed ? 1 : status);
