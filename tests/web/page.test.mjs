// The first page in the browser: its picture is the desktop game's, its music is heard
// within the limiter's ceiling, and each of the player's ways to turn a page turns it.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { replayFrame } from './lib/replay.mjs';
import { openGame, startGame, gesture, waitForPicture, SAME_PICTURE } from './lib/game.mjs';
import { audioLevels, CEILING } from './lib/audio.mjs';

let firstPage, secondPage;
// The replay tool's frames: the first page, and the second after one Enter. Each is taken
// well after its page shows, when the picture no longer changes.
const web = browserAndServer(async ({ browser }) => {
  const decoder = await browser.newPage();
  const decode = async png => ({ ...(await decoder.decodePng(png)), png });
  firstPage = await decode(replayFrame({ at: 1000 }));
  secondPage = await decode(replayFrame({ keys: [[500, 'Return']], at: 1500 }));
  await decoder.close();
});

describe('the first page', { timeout: SUITE_LIMIT_MS }, () => {
  let page;
  before(async () => {
    page = await openGame(web.browser, web.server);
    await startGame(page, 'Enter');
  });
  after(() => page?.close());

  it("shows the replay tool's frame of it", async t => {
    const difference = await waitForPicture(page, firstPage,
                                            { tolerance: SAME_PICTURE, what: 'the first page' });
    t.diagnostic(`pixels that differ from the replay's: ${difference.pixels}` +
                 (difference.pixels ? `, by ${difference.largest} at most, in ${difference.box}` : ''));
  });

  it('sounds its music for 5 s, never above -1 dBFS', async t => {
    const levels = await audioLevels(page, { seconds: 5 });
    t.diagnostic(`over ${levels.seconds.toFixed(2)} s: ${levels.rmsDb.toFixed(1)} dBFS RMS, ` +
                 `peak ${levels.peakDb.toFixed(2)} dBFS`);
    assert.ok(levels.rmsDb > -50,
              `the first page is silent: ${levels.rmsDb.toFixed(1)} dBFS RMS over 5 s`);
    assert.ok(levels.peak <= CEILING,
              `the page's output reaches ${levels.peakDb.toFixed(2)} dBFS, above -1 dBFS`);
  });
});

// Each way to turn a page also starts the game from the prompt; the gesture that starts it
// must not also turn the first page.
describe('a page turns with', { timeout: SUITE_LIMIT_MS }, () => {
  const ways = [
    ['Enter', 'Enter', false],
    ['Space', 'Space', false],
    ['a click on the picture', 'click', false],
    ['a tap on a touch screen', 'tap', true],
  ];
  for (const [title, how, touch] of ways) {
    it(title, async t => {
      const page = await openGame(web.browser, web.server, { touch });
      try {
        await startGame(page, how);
        await waitForPicture(page, firstPage,
                             { tolerance: SAME_PICTURE, what: `the first page after ${how} started the game` });
        await gesture(page, how);
        const difference = await waitForPicture(
          page, secondPage, { tolerance: SAME_PICTURE, what: `the second page after ${how}` });
        t.diagnostic(`the second page: ${difference.pixels} pixels differ from the replay's`);
      } finally {
        await page.close();
      }
    });
  }
});
