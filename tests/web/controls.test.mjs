// The page's own parts around the game: its progress while loading, its pause while hidden,
// the volume's indicator and touch buttons, the picture's scale at several device pixel
// ratios, the storage of each story's folder, and what it says where it cannot run.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { sleep } from './lib/browser.mjs';
import { serve } from './lib/server.mjs';
import { settings, SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { openGame, reopenGame, startGame, gameEvents, waitForEvent } from './lib/game.mjs';
import { turnToBattle } from './lib/battle.mjs';

const web = browserAndServer();

const state = page => page.evaluate('document.body.dataset.state');

describe('while loading', { timeout: SUITE_LIMIT_MS }, () => {
  it('the prompt shows how much of the page has arrived', async () => {
    // Every text the prompt shows, from the first on.
    const page = await web.browser.newPage({ beforeScripts: [`
      window.__promptTexts = [];
      new MutationObserver(() => {
        const text = document.getElementById('prompt-text')?.textContent;
        if (text && window.__promptTexts.at(-1) !== text) window.__promptTexts.push(text);
      }).observe(document, {subtree: true, childList: true, characterData: true});`] });
    try {
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 });
      await page.goto(web.server.url);
      await page.waitFor('document.body.dataset.state === "prompt"', { timeoutMs: 60_000 });
      const texts = await page.evaluate('window.__promptTexts');
      const counts = texts.map(text => /^Loading… ([\d.]+) of ([\d.]+) MB$/.exec(text)).filter(Boolean)
        .map(match => [Number(match[1]), Number(match[2])]);
      assert.ok(counts.some(([done, total]) => done > 0 && done < total),
                `the prompt never showed a part of the page arrived: ${JSON.stringify(texts)}`);
      for (let i = 1; i < counts.length; ++i) assert.ok(counts[i][0] >= counts[i - 1][0], 'the count went back');
      assert.equal(texts.at(-1), 'click, tap or press a key to play');
    } finally {
      await page.close();
    }
  });
});

describe('a hidden page', { timeout: SUITE_LIMIT_MS }, () => {
  it('stops the battle and its sound, and goes on where it was when shown', async t => {
    const page = await openGame(web.browser, web.server, { query: { seed: 7 } });
    try {
      await startGame(page, 'Enter');
      await turnToBattle(page, 40);
      // The opponent moves on its own: a judgement comes within a few seconds.
      const judgements = () => gameEvents(page).filter(event => event.ev === 'judge');
      await waitForEvent(page, event => event.ev === 'judge', { what: 'a first judgement' });
      await page.setHidden(true);
      const hiddenAt = judgements().length;
      const lastBefore = judgements().at(-1);
      await sleep(4000);
      assert.equal(judgements().length, hiddenAt, 'judgements came while the page was hidden');
      assert.equal(await page.evaluate('window.__audioTap && document.body.dataset.state'), 'playing');
      const context = await page.evaluate(`(() => {
        const blocks = window.__audioTap.blocks.length;
        return new Promise(resolve => setTimeout(() => resolve(window.__audioTap.blocks.length - blocks), 1000));
      })()`);
      assert.equal(context, 0, 'the page sounded while hidden');
      await page.setHidden(false);
      // Left is rock: the next judgement after it has the player on rock, on a tick of its own.
      const from = gameEvents(page).length;
      await page.key('ArrowLeft');
      const { event } = await waitForEvent(page, e => e.ev === 'judge',
                                           { from, what: 'a judgement after the page was shown' });
      assert.equal(event.player, 'rock');
      // The game's clock left the hidden time out: from the last judgement before to the first
      // after is less than the time the page was hidden.
      t.diagnostic(`the game's clock from the last judgement before hiding to the first after: ` +
                   `${event.t - lastBefore.t} ms (hidden for 4 s and more)`);
      assert.ok(event.t - lastBefore.t < 4000, `the game's clock ran while hidden: ${event.t - lastBefore.t} ms`);
      await waitForEvent(page, e => e.ev === 'judge', { from: from + 1, what: 'the battle going on' });
    } finally {
      await page.close();
    }
  });
});

describe("the page's volume", { timeout: SUITE_LIMIT_MS }, () => {
  const indicatorShows = page => page.waitFor(`(() => {
    const indicator = document.getElementById('indicator');
    return !indicator.hidden && indicator.textContent;
  })()`, { what: 'the volume indicator' });

  it('shows each change for a moment, and no message', async () => {
    const page = await openGame(web.browser, web.server);
    try {
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      const shown = [];
      for (let i = 0; i < 3; ++i) {
        await page.key('Minus');
        await page.waitFor(`document.getElementById('indicator').textContent !== ${JSON.stringify(shown.at(-1) ?? '')}`);
        shown.push(await indicatorShows(page));
      }
      assert.deepEqual(shown, ['volume -3 dB', 'volume -6 dB', 'volume -9 dB']);
      assert.equal(await page.evaluate("document.querySelectorAll('#messages .message').length"), 0);
      await page.waitFor("document.getElementById('indicator').hidden", { timeoutMs: 4000, what: 'the indicator to go' });
    } finally {
      await page.close();
    }
  });

  it('has touch buttons beside the picture, which step it as M, - and + do', async () => {
    const page = await openGame(web.browser, web.server, { touch: true });
    try {
      await startGame(page, 'tap');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      const overlaps = await page.evaluate(`(() => {
        const picture = document.getElementById('canvas').getBoundingClientRect();
        return ['key-mute', 'key-quieter', 'key-louder'].map(id => {
          const box = document.getElementById(id).getBoundingClientRect();
          const visible = box.width > 0 && box.height > 0;
          const over = box.left < picture.right && box.right > picture.left &&
                       box.top < picture.bottom && box.bottom > picture.top;
          return visible && !over ? '' : id + (visible ? ' lies over the picture' : ' is not shown');
        }).filter(Boolean);
      })()`);
      assert.deepEqual(overlaps, []);
      const steps = [['#key-quieter', 'volume -3 dB'], ['#key-louder', 'volume 0 dB (the loudest)'],
                     ['#key-mute', 'muted (M unmutes)'], ['#key-mute', 'volume 0 dB (the loudest)']];
      for (const [button, text] of steps) {
        await page.tap(button);
        await page.waitFor(`document.getElementById('indicator').textContent === ${JSON.stringify(text)}`,
                           { what: `"${text}" after ${button}` });
      }
      // The buttons' taps turned no page.
      assert.equal(gameEvents(page).filter(event => event.ev === 'page').length, 1);
    } finally {
      await page.close();
    }
  });
});

describe('the picture', { timeout: SUITE_LIMIT_MS }, () => {
  // [CSS width, height, device pixels per CSS pixel, the picture's scale in device pixels]
  const screens = [
    [1100, 900, 1, 2],
    [390, 844, 3, 2],      // a phone held upright
    [844, 390, 3, 2],      // and on its side
    [800, 700, 2, 3],
    [400, 300, 1, 0.75],   // smaller than the picture: it still fits, at the scale that does
  ];
  for (const [width, height, ratio, scale] of screens) {
    it(`is ${scale}x in device pixels at ${width}x${height} CSS pixels, ${ratio} device pixels each`, async () => {
      const page = await web.browser.newPage();
      try {
        await page.send('Emulation.setDeviceMetricsOverride',
                        { width, height, deviceScaleFactor: ratio, mobile: false });
        await page.goto(web.server.url);
        const box = await page.evaluate(`(() => {
          const box = document.getElementById('canvas').getBoundingClientRect();
          return {width: box.width * devicePixelRatio, height: box.height * devicePixelRatio};
        })()`);
        // Layout keeps sizes in 64ths of a CSS pixel, which the picture's edge is rounded to.
        const near = (size, want) => Math.abs(size - want) <= ratio / 64;
        assert.ok(near(box.width, 500 * scale) && near(box.height, 400 * scale),
                  `the picture is ${box.width}x${box.height} device pixels`);
      } finally {
        await page.close();
      }
    });
  }
});

describe('two stories in two folders of one site', { timeout: SUITE_LIMIT_MS }, () => {
  let site, siteServer;
  before(async () => {
    site = mkdtempSync(join(tmpdir(), 'zanbolo-web-site-'));
    for (const folder of ['first', 'second']) cpSync(settings.web, join(site, folder), { recursive: true });
    siteServer = await serve(site);
  });
  after(async () => {
    await siteServer?.close();
    if (site) rmSync(site, { recursive: true, force: true });
  });

  it('keep their own place and volume', async () => {
    const page = await openGame(web.browser, siteServer, { path: 'first/' });
    try {
      await startGame(page, 'Enter');
      for (let turn = 0; turn < 2; ++turn) {
        const from = gameEvents(page).length;
        await page.key('Enter');
        await waitForEvent(page, event => event.ev === 'page', { from, what: `turn ${turn + 1}` });
      }
      await page.key('Minus');
      await page.waitFor("document.getElementById('indicator').textContent === 'volume -3 dB'");
      // Hiding the page saves the place.
      await page.setHidden(true);
      await sleep(500);
      await page.setHidden(false);
      const continues = () => page.evaluate("!document.getElementById('continue').hidden");
      await reopenGame(page, siteServer, { path: 'second/' });
      assert.equal(await continues(), false, 'the second story offers to continue the first');
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: "the second story's first page" });
      await page.key('Minus');
      await page.waitFor("document.getElementById('indicator').textContent === 'volume -3 dB'",
                         { what: "the second story's volume, one step down from its own" });
      await reopenGame(page, siteServer, { path: 'first/' });
      assert.equal(await continues(), true, 'the first story forgot its place');
    } finally {
      await page.close();
    }
  });
});

describe('where the page cannot run', { timeout: SUITE_LIMIT_MS }, () => {
  const cases = [
    ['without WebAssembly', null, 'delete window.WebAssembly;', /cannot run WebAssembly/],
    ['opened as a file', pathToFileURL(join(settings.web, 'index.html')).href, '', /served by a web server/],
  ];
  for (const [title, url, script, says] of cases) {
    it(`says so plainly ${title}`, async () => {
      const page = await web.browser.newPage({ beforeScripts: script ? [script] : [] });
      try {
        await page.goto(url ?? web.server.url);
        const text = await page.waitFor(`document.body.dataset.state === 'error' &&
                                          document.getElementById('prompt-text').textContent`,
                                        { what: 'the page to say what is missing' });
        assert.match(text, says);
        assert.equal(await page.evaluate("document.querySelectorAll('#prompt button:not([hidden])').length"), 0);
      } finally {
        await page.close();
      }
    });
  }
});
