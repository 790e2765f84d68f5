// Figures of the web page in headless Chromium, printed, never judged (this machine is
// shared and noisy): the size of build/web/ (raw, gzip -9 and brotli), the times from
// opening the page to its start prompt (on this machine, and at 10 Mbit/s with 40 ms of
// latency from a server that sends files as they are and from one that compresses them) and
// from the gesture to the first page, the page's own cost of a battle tick and of a quiet
// tick as ratios to a copy of the frame timed in the same page, the tab's CPU on a quiet
// page, and the CPU of all the browser's processes on a blank page, a quiet page with no
// song, the first page with its song and a battle with no key pressed, against the desktop
// game's on the same pages (scripts/measure-idle.sh) in the same run, with the threads that
// CPU went to.
//   node tests/web/measure.mjs      (ZANBOLO_WEB_DIR, ZANBOLO_REPLAY, CHROMIUM as for the tests)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { Browser, sleep } from './lib/browser.mjs';
import { serve } from './lib/server.mjs';
import { settings } from './lib/settings.mjs';
import { replayFrame } from './lib/replay.mjs';
import { openGame, startGame, waitForEvent, PICTURE_TOLERANCE } from './lib/game.mjs';
import { storyPage } from './lib/build.mjs';
import { writeShortStory } from './lib/stories.mjs';
import { turnToBattle, fightBattle } from './lib/battle.mjs';

const RUNS = 3;            // page openings timed
const QUIET_SECONDS = 10;  // the span the quiet page's CPU is read over

// Before the page's scripts: the page's state changes and the first gesture, on the page's
// own clock (performance.now(), 0 when the navigation started).
const STATE_CLOCK = `(() => {
  const seen = window.__stateTimes = {};
  new MutationObserver(() => {
    const state = document.body?.dataset.state;
    if (state && !(state in seen)) seen[state] = performance.now();
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-state'], childList: true});
  for (const type of ['keydown', 'pointerdown', 'touchstart']) {
    addEventListener(type, event => { seen.gesture ??= event.timeStamp; }, {capture: true});
  }
})();`;

function files(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap(entry => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? files(path) : [path];
  });
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = value => `${value.toFixed(0)} ms`;

function printSize() {
  const all = files(settings.web).map(path => {
    const bytes = readFileSync(path);
    return { name: relative(settings.web, path), size: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length,
             brotli: brotliCompressSync(bytes).length };
  }).sort((a, b) => b.size - a.size);
  const sum = key => all.reduce((total, file) => total + file[key], 0);
  console.log(`build/web: ${all.length} files, ${sum('size')} bytes (${(sum('size') / 1e6).toFixed(2)} MB; ` +
              `${(sum('gzipped') / 1e6).toFixed(2)} MB with gzip -9, ${(sum('brotli') / 1e6).toFixed(2)} MB with brotli)`);
  for (const file of all) {
    console.log(`  ${file.name.padEnd(28)} ${String(file.size).padStart(10)}  gzip -9 ${file.gzipped}, brotli ${file.brotli}`);
  }
}

// The page's own clock when its canvas first shows the picture (as the tests compare them),
// checked on every animation frame from now on; null if it has not in 10 s.
function whenPictureShows(page, picture) {
  return page.evaluate(`new Promise(resolve => {
    const expected = Uint8Array.from(atob(${JSON.stringify(picture.rgba.toString('base64'))}), c => c.charCodeAt(0));
    const canvas = document.getElementById('canvas');
    const copy = new OffscreenCanvas(canvas.width, canvas.height);
    const context = copy.getContext('2d', {willReadFrequently: true});
    const until = performance.now() + 10000;
    const check = () => {
      const now = performance.now();
      if (now > until) return resolve(null);
      context.clearRect(0, 0, copy.width, copy.height);
      context.drawImage(canvas, 0, 0);
      const data = context.getImageData(0, 0, copy.width, copy.height).data;
      let same = data.length === expected.length, pixels = 0;
      for (let i = 0; same && i < data.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(data[i + c] - expected[i + c]));
        if (worst > ${PICTURE_TOLERANCE.largest}) same = false;
        else if (worst && ++pixels > ${PICTURE_TOLERANCE.pixels}) same = false;
      }
      if (same) resolve(now); else requestAnimationFrame(check);
    };
    check();
  })`);
}

async function printStartTimes(browser, server, firstPage) {
  const prompts = [], starts = [];
  for (let run = 0; run < RUNS; ++run) {
    const page = await browser.newPage({ beforeScripts: [STATE_CLOCK] });
    try {
      await page.goto(`${server.url}?events=1`);
      await page.waitFor('document.body.dataset.state === "prompt"', { timeoutMs: 30_000 });
      const shown = whenPictureShows(page, firstPage);
      await page.key('Enter');
      const firstPageAt = await shown;
      const times = await page.evaluate('window.__stateTimes');
      prompts.push(times.prompt);
      if (firstPageAt !== null) starts.push(firstPageAt - times.gesture);
    } finally {
      await page.close();
    }
  }
  console.log(`opening the page to the start prompt: ${ms(median(prompts))} ` +
              `(median of ${RUNS}: ${prompts.map(ms).join(', ')})`);
  if (starts.length < RUNS) {
    console.log(`the gesture to the first page on the canvas: the replay tool's frame of it ` +
                `did not show within 10 s in ${RUNS - starts.length} of ${RUNS} runs`);
  }
  if (starts.length) {
    console.log(`the gesture to the first page on the canvas: ${ms(median(starts))} ` +
                `(median of ${starts.length}: ${starts.map(ms).join(', ')})`);
  }
}

// The median time of one copy of a 500x400 frame in the page: the bytes copied (as a frame
// is copied out of the game's memory) and put into a canvas (as a frame is shown).
async function frameCopyCost(page) {
  return page.evaluate(`(() => {
    const frame = new ImageData(500, 400);
    for (let i = 0; i < frame.data.length; ++i) frame.data[i] = (i * 7) & 255;
    const target = new Uint8ClampedArray(frame.data.length);
    const canvas = new OffscreenCanvas(500, 400).getContext('2d');
    const time = (copy, rounds = 50) => {
      const each = [];
      for (let r = 0; r < rounds; ++r) {
        const start = performance.now();
        for (let i = 0; i < 100; ++i) copy();
        each.push((performance.now() - start) / 100);
      }
      return each.sort((a, b) => a - b)[each.length >> 1];
    };
    return {bytes: time(() => target.set(frame.data)), canvas: time(() => canvas.putImageData(frame, 0, 0))};
  })()`);
}

async function tickTimes(page) {
  return page.evaluate(`performance.getEntriesByName('zanbolo-tick').map(entry => ({
    start: entry.startTime, duration: entry.duration, battle: Boolean(entry.detail?.battle)}))`);
}

const mean = values => values.reduce((sum, value) => sum + value, 0) / values.length;

async function printTicksAndCpu(browser, server) {
  const page = await openGame(browser, server, { query: { seed: 7, timing: 1 }, audioTap: false });
  try {
    // The tab's CPU over QUIET_SECONDS, as shares of one core: the renderer process, its main
    // thread, and the main thread's tasks.
    const cpu = async () => {
      const before = await page.metrics();
      const from = await page.evaluate('performance.now()');
      await sleep(QUIET_SECONDS * 1000);
      const after = await page.metrics();
      const to = await page.evaluate('performance.now()');
      const share = key => ((after[key] - before[key]) / (after.Timestamp - before.Timestamp) * 100)
        .toFixed(1);
      return { from, to, text: `renderer process ${share('ProcessTime')} % of a core, ` +
                               `its main thread ${share('ThreadTime')} %, tasks ${share('TaskDuration')} %` };
    };
    // The start prompt: the page loaded, the game not started, its sound not yet allowed.
    console.log(`the tab on the start prompt, over ${QUIET_SECONDS} s: ${(await cpu()).text}`);
    await page.key('Enter');
    await page.waitFor('document.body.dataset.state === "playing"');
    // The first page: its song is loaded and playing, and nothing changes until a key.
    await sleep(3000);
    const { from: quietFrom, to: quietTo, text } = await cpu();
    console.log(`the tab on a quiet page (the first, its song playing), over ${QUIET_SECONDS} s: ${text}`);
    const quiet = (await tickTimes(page))
      .filter(tick => !tick.battle && tick.start >= quietFrom && tick.start < quietTo)
      .map(tick => tick.duration);
    console.log(`  of which the game's own ticks (${quiet.length} in ${QUIET_SECONDS} s): ` +
                `${(quiet.reduce((sum, each) => sum + each, 0) / (quietTo - quietFrom) * 100).toFixed(2)} %; ` +
                'the rest is the rest of the page (its song is synthesised and mixed on the main thread)');
    await turnToBattle(page, 40);
    const { ended } = await fightBattle(page);
    const battle = (await tickTimes(page)).filter(tick => tick.battle).map(tick => tick.duration);
    const copy = await frameCopyCost(page);
    console.log(`a copy of the frame in the page: ${(copy.bytes * 1000).toFixed(1)} us as bytes, ` +
                `${(copy.canvas * 1000).toFixed(1)} us into a canvas`);
    if (!quiet.length || !battle.length) {
      throw new Error(`the page marked ${quiet.length} quiet and ${battle.length} battle ticks ` +
                      '(performance.measure "zanbolo-tick" with ?timing=1)');
    }
    for (const [name, ticks] of [['quiet tick (the first page, untouched)', quiet], ['battle tick', battle]]) {
      const each = mean(ticks);
      console.log(`a ${name}: ${(each * 1000).toFixed(1)} us (mean of ${ticks.length}; ` +
                  `median ${(median(ticks) * 1000).toFixed(1)} us), ` +
                  `${(each / copy.bytes).toFixed(2)}x the bytes' copy, ` +
                  `${(each / copy.canvas).toFixed(2)}x the canvas's` +
                  (name === 'battle tick' ? ` (the battle was ${ended === 'win' ? 'won' : ended})` : ''));
    }
  } finally {
    await page.close();
  }
}

// The time from opening the page to its prompt over a network of 10 Mbit/s with 40 ms of
// latency, from a server that sends the files as they are and from one that compresses them.
async function printThrottledStart(browser) {
  for (const compress of [null, 'gzip']) {
    const server = await serve(settings.web, { compress });
    const prompts = [];
    try {
      for (let run = 0; run < RUNS; ++run) {
        const page = await browser.newPage({ beforeScripts: [STATE_CLOCK] });
        try {
          await page.send('Network.enable');
          await page.send('Network.emulateNetworkConditions',
                          { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
          await page.goto(server.url);
          await page.waitFor('document.body.dataset.state === "prompt"', { timeoutMs: 60_000 });
          prompts.push((await page.evaluate('window.__stateTimes')).prompt);
        } finally {
          await page.close();
        }
      }
    } finally {
      await server.close();
    }
    console.log(`opening the page to the start prompt at 10 Mbit/s and 40 ms, ` +
                `${compress ? `files sent with ${compress}` : 'files sent as they are'}: ${ms(median(prompts))} ` +
                `(median of ${RUNS}: ${prompts.map(ms).join(', ')})`);
  }
}

// The CPU of all the browser's processes over QUIET_SECONDS, as a share of one core, with
// only the one tab open; and where it went, each thread of each kind of process (from /proc,
// in steps of 0.1 % over 10 s) from the most to the least, down to 0.1 %.
async function browserCpu(browser) {
  const total = async () => (await browser.processes()).reduce((sum, process) => sum + process.cpuTime, 0);
  const before = await total(), threadsBefore = browser.threadTimes(), from = Date.now();
  await sleep(QUIET_SECONDS * 1000);
  const seconds = (Date.now() - from) / 1000;
  const share = (await total() - before) / seconds * 100;
  const threads = [...browser.threadTimes()]
    .map(([name, time]) => [name, (time - (threadsBefore.get(name) ?? 0)) / seconds * 100])
    .filter(([, part]) => part >= 0.095).sort((a, b) => b[1] - a[1]);
  return { share, threads: threads.map(([name, part]) => `${name} ${part.toFixed(1)}`).join(', ') };
}

// The desktop game's CPU on the same pages, as scripts/measure-idle.sh measures it: its
// "story page, silent", "story page, music" and "battle, music" lines, in % of one core.
function desktopCpu() {
  const output = execFileSync(join(settings.source, 'scripts/measure-idle.sh'), [dirname(settings.replay)], {
    cwd: settings.source, encoding: 'utf8', env: { ...process.env, MEASURE_SECONDS: String(QUIET_SECONDS), MEASURE_STARTS: '1' },
  });
  const share = label => Number(new RegExp(`^${label}:\\s+process\\s+([\\d.]+) %`, 'm').exec(output)?.[1]);
  return { silent: share('story page, silent'), music: share('story page, music'), battle: share('battle, music') };
}

async function printBrowserCpu(browser, server) {
  const work = mkdtempSync(join(tmpdir(), 'zanbolo-measure-'));
  try {
    writeShortStory(join(work, 'story'));
    const quietServer = await serve(storyPage(join(work, 'story')));
    const figures = {};
    try {
      // The blank page after a few seconds of its own, so that nothing of the pages before
      // it (or of the browser's start) is still at work.
      const blank = await browser.newPage();
      await blank.goto('about:blank');
      await sleep(3000);
      figures.blank = await browserCpu(browser);
      await blank.close();
      // A page that has no song: the short story's first page.
      const quiet = await openGame(browser, quietServer, { audioTap: false });
      await startGame(quiet, 'Enter');
      await waitForEvent(quiet, event => event.ev === 'page', { what: 'the first page' });
      await sleep(3000);
      figures.silent = await browserCpu(browser);
      await quiet.close();
    } finally {
      await quietServer.close();
    }
    const page = await openGame(browser, server, { audioTap: false });
    try {
      await startGame(page, 'Enter');
      await sleep(3000);
      figures.music = await browserCpu(browser);
      await turnToBattle(page, 40);
      await sleep(1000);
      figures.battle = await browserCpu(browser);
    } finally {
      await page.close();
    }
    const desktop = desktopCpu();
    const pct = value => `${value.toFixed(2)} %`;
    const { blank, silent, music, battle } = Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, v.share]));
    console.log(`all the browser's processes, over ${QUIET_SECONDS} s each, in % of one core (aim in brackets):`);
    console.log(`  a blank page ${pct(blank)}; a page with no song ${pct(silent)}, ` +
                `${(silent - blank).toFixed(2)} points above the blank page (at most 1); ` +
                `the desktop game on such a page ${pct(desktop.silent)}`);
    console.log(`  the first page with its song ${pct(music)}, ${(music / desktop.music).toFixed(2)}x ` +
                `the desktop game's ${pct(desktop.music)} (at most 2x)`);
    console.log(`  the first battle, no key pressed, ${pct(battle)}, ${(battle / desktop.battle).toFixed(2)}x ` +
                `the desktop game's ${pct(desktop.battle)} (at most 2x)`);
    console.log("  by thread (the browser's process kinds and their threads' names, in %):");
    for (const [name, label] of [['blank', 'blank page'], ['silent', 'no song'], ['music', 'with its song'], ['battle', 'battle']])
      console.log(`    ${label}: ${figures[name].threads}`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Each figure is taken on its own: one that cannot be taken is told, the others still are,
// and the status is then 1.
let failures = 0;
async function figure(name, take) {
  try {
    await take();
  } catch (error) {
    ++failures;
    console.log(`${name}: not measured: ${error.message}`);
  }
}

await figure('the size of build/web', printSize);
const server = await serve(settings.web);
// The ticks and the CPU are read from a page served cross-origin isolated, for its clock's
// finer steps; the start times from one served as any static host serves it.
const isolated = await serve(settings.web, { isolated: true });
const browser = await Browser.launch();
try {
  const decoder = await browser.newPage();
  const firstPage = await decoder.decodePng(replayFrame({ at: 1000 }));
  await decoder.close();
  await figure('the start times', () => printStartTimes(browser, server, firstPage));
  await figure('the throttled start', () => printThrottledStart(browser));
  await figure('the ticks and the CPU', () => printTicksAndCpu(browser, isolated));
  await figure("the browser's CPU against the desktop's", () => printBrowserCpu(browser, server));
} finally {
  await browser.close();
  await server.close();
  await isolated.close();
}
process.exitCode = failures ? 1 : 0;
