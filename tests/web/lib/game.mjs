// The game's page in the browser: opening it, starting it with a gesture, its game events
// and its picture.
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { sleep } from './browser.mjs';

const AUDIO_TAP = readFileSync(new URL('./audio-tap.js', import.meta.url), 'utf8');

// A game event is a console line that is one of the replay tool's JSON lines ({"t":..,"ev":..}),
// as it is or after the page's label for them.
const EVENT_LABEL = 'zanbolo-event ';
function eventOf(text) {
  if (typeof text !== 'string') return null;
  if (text.startsWith(EVENT_LABEL)) text = text.slice(EVENT_LABEL.length);
  if (!text.startsWith('{"t":')) return null;
  try {
    const event = JSON.parse(text);
    return typeof event.ev === 'string' ? event : null;
  } catch {
    return null;
  }
}

// A new tab on the page at server, at the start prompt. query: the address's parameters
// (seed, events, timing); path: the page's folder on the server; touch: an emulated touch
// screen; audioTap: the sound sent to the output is recorded (which costs the page time:
// measurements go without).
export async function openGame(browser, server, { query = {}, path = '', touch = false, audioTap = true } = {}) {
  const page = await browser.newPage({ touch, beforeScripts: audioTap ? [AUDIO_TAP] : [] });
  page.openedAt = Date.now();
  try {
    await reopenGame(page, server, { query, path });
  } catch (error) {
    // A page that never reached its prompt is closed here (in Firefox, a browser of its own).
    await page.close();
    throw error;
  }
  return page;
}

// The page opened again in the same tab (its storage and offline copy kept), at the prompt.
export async function reopenGame(page, server, { query = {}, path = '' } = {}) {
  const search = new URLSearchParams({ events: '1', ...query }).toString();
  page.console.length = 0;
  await page.goto(`${server.url}${path}?${search}`);
  await page.waitFor('document.body.dataset.state === "prompt"',
                     { timeoutMs: 30_000, what: 'the start prompt' });
}

// The gesture that starts the game: a key, a click or a tap, as the player gives it.
export async function gesture(page, how) {
  if (how === 'click') await page.click();
  else if (how === 'tap') await page.tap();
  else await page.key(how);
}

export async function startGame(page, how = 'Enter') {
  await gesture(page, how);
  await page.waitFor('document.body.dataset.state === "playing"',
                     { timeoutMs: 10_000, what: `the game to start after ${how}` });
}

// The game events the page has reported (the replay tool's lines, see tools/replay).
export function gameEvents(page) {
  return page.console.map(line => ({ event: eventOf(line.text), at: line.at }))
    .filter(({ event }) => event).map(({ event, at }) => ({ ...event, seenAt: at }));
}

// Waits for the first game event from index `from` on that satisfies the predicate.
export async function waitForEvent(page, predicate, { from = 0, timeoutMs = 10_000, what }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const events = gameEvents(page);
    const index = events.findIndex((event, i) => i >= from && predicate(event));
    if (index >= 0) return { event: events[index], index };
    if (Date.now() > deadline) {
      const last = events.slice(-5).map(event => JSON.stringify(event)).join('\n  ');
      throw new Error(`waited ${timeoutMs} ms for ${what}; last game events:\n  ${last}\n` +
                      await page.describe());
    }
    await sleep(10);
  }
}

// How two pictures ({width, height, rgba}) differ: the pixels that differ, the largest
// difference of one colour channel, and the box around them.
export function pictureDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sizes: `${a.width}x${a.height} against ${b.width}x${b.height}`, pixels: Infinity };
  }
  let pixels = 0, largest = 0;
  let left = Infinity, top = Infinity, right = -1, bottom = -1;
  for (let i = 0; i < a.rgba.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(a.rgba[i + c] - b.rgba[i + c]));
    if (worst === 0) continue;
    ++pixels;
    largest = Math.max(largest, worst);
    const x = (i / 4) % a.width, y = Math.floor(i / 4 / a.width);
    left = Math.min(left, x); right = Math.max(right, x);
    top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  return { pixels, largest, box: pixels ? `${right - left + 1}x${bottom - top + 1}+${left}+${top}` : '' };
}

// Waits until the canvas shows the expected picture (within the tolerance, see the caller);
// on failure, the last canvas and the expected picture are left as PNG files, named in the
// error.
export async function waitForPicture(page, expected, { tolerance, timeoutMs = 10_000, what }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const shown = await page.canvasPixels();
    const difference = pictureDifference(shown, expected);
    if (tolerance(difference)) return difference;
    if (Date.now() > deadline) {
      const folder = join(process.env.ZANBOLO_WEB_ARTIFACTS ?? tmpdir(), `zanbolo-web-${process.pid}`);
      mkdirSync(folder, { recursive: true });
      const name = what.replace(/[^a-z0-9]+/gi, '-');
      writeFileSync(join(folder, `${name}-canvas.png`), await page.canvasPng());
      writeFileSync(join(folder, `${name}-expected.png`), expected.png);
      throw new Error(`the canvas did not show ${what} in ${timeoutMs} ms: ` +
                      `${JSON.stringify(difference)}; pictures in ${folder}; ${await page.describe()}`);
    }
    await sleep(50);
  }
}

// The browser's picture against the replay tool's. The text's antialiased edges come out of
// FreeType's fixed-point arithmetic, which takes other routines where a C long has 32 bits
// (the browser's wasm32) than where it has 64 (the desktop's x86-64), and those round a few
// values otherwise: a handful of edge pixels differ by one level (3 pixels on the first
// page). A wrong font, size, place, colour or line moves thousands of pixels by far more.
export const PICTURE_TOLERANCE = { largest: 1, pixels: 100 };
export const SAME_PICTURE = difference => difference.largest <= PICTURE_TOLERANCE.largest &&
                                          difference.pixels <= PICTURE_TOLERANCE.pixels;

// Calls handle(event) for each game event the page reports from now on, as it arrives;
// returns a function that stops it.
export function onGameEvent(page, handle) {
  const listener = message => {
    if (message.method !== 'Runtime.consoleAPICalled') return;
    const event = eventOf(message.params.args[0]?.value);
    if (event) handle(event);
  };
  page.eventWaiters.add(listener);
  return () => page.eventWaiters.delete(listener);
}
