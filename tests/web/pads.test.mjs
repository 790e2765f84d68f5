// Gamepads on the page: a pad pressed on the start prompt starts the game and plays it; with
// no pad, nothing listens for pads while the game plays (a page that listens has the browser
// read its pads 60 times a second). The pad is the browser's Gamepad API played by the test:
// navigator.getGamepads gives what the test holds, and its first press is announced as a
// browser announces a pad.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { sleep } from './lib/browser.mjs';
import { SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { reopenGame, startGame, gameEvents, waitForEvent } from './lib/game.mjs';
import { replayEvents } from './lib/replay.mjs';

const web = browserAndServer();

// Before the page's scripts: the pad, the page's listeners for pads, the reads of the pads.
const VIRTUAL_PAD = `(() => {
  const pad = window.__pad = {connected: false, buttons: new Array(17).fill(false), axes: [0, 0, 0, 0], reads: 0};
  const state = () => ({id: 'Virtual pad', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: pad.axes.slice(),
    buttons: pad.buttons.map(down => ({pressed: down, touched: down, value: down ? 1 : 0}))});
  Object.defineProperty(Navigator.prototype, 'getGamepads', {configurable: true, value() {
    pad.reads += 1;
    return [pad.connected ? state() : null, null, null, null];
  }});
  const listening = window.__padListeners = new Set();
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  const isPad = type => type === 'gamepadconnected' || type === 'gamepaddisconnected';
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (this === window && isPad(type)) listening.add(listener);
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    if (this === window && isPad(type)) listening.delete(listener);
    return remove.call(this, type, listener, options);
  };
  // A button pressed: the first press makes the pad known, as a browser's does.
  window.__press = button => {
    pad.buttons[button] = true;
    if (pad.connected) return;
    pad.connected = true;
    const event = new Event('gamepadconnected');
    event.gamepad = state();
    window.dispatchEvent(event);
  };
  window.__release = button => { pad.buttons[button] = false; };
})();`;

const A = 0;

async function padPage() {
  const page = await web.browser.newPage({ beforeScripts: [VIRTUAL_PAD] });
  await reopenGame(page, web.server);
  return page;
}

// A press of the pad's button long enough for a page's frame and a game's tick to see it.
async function pressButton(page, button) {
  await page.evaluate(`window.__press(${button})`);
  await sleep(150);
  await page.evaluate(`window.__release(${button})`);
}

const listeners = page => page.evaluate('window.__padListeners.size');

describe('gamepads', { timeout: SUITE_LIMIT_MS }, () => {
  it('a pad pressed on the prompt starts the game, and its A turns the pages', async () => {
    const page = await padPage();
    try {
      assert.ok(await listeners(page) > 0, 'the prompt does not listen for pads');
      await pressButton(page, A);
      await page.waitFor('document.body.dataset.state === "playing"',
                         { timeoutMs: 10_000, what: "the game to start after the pad's A" });
      const { index } = await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      // The game opens its pads once the first page is shown.
      await sleep(1000);
      await pressButton(page, A);
      const { event } = await waitForEvent(page, e => e.ev === 'page', { from: index + 1, what: "the page after the pad's A" });
      const replayed = replayEvents({ keys: [[1500, 'Return']], until: 3000 }).filter(e => e.ev === 'page');
      assert.deepEqual(event.lines, replayed[1].lines);
      assert.ok(await listeners(page) > 0, 'the page stopped listening for the pad in use');
    } finally {
      await page.close();
    }
  });

  it('with no pad, nothing listens for pads or reads them while the game plays', async () => {
    const page = await padPage();
    try {
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      const reads = await page.evaluate('window.__pad.reads');
      // Past the moment the game would open its pads.
      await sleep(1500);
      assert.equal(await listeners(page), 0, 'a listener for pads is left while the game plays');
      assert.equal(await page.evaluate('window.__pad.reads'), reads, 'the pads are read while the game plays');
      assert.equal(gameEvents(page).filter(event => event.ev === 'error').length, 0);
    } finally {
      await page.close();
    }
  });
});
