// The page in Debian's Firefox ESR, headless, driven through Marionette (lib/firefox.mjs), each
// case in a Firefox of its own: the prompt and the first page as the replay tool shows it, a
// page turned by a key and by a click, the first battle won by the demo test's key script, the
// page's own end screen, and the music where headless Firefox gives the page a running audio
// context.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { FirefoxBrowser, firefoxPath } from './lib/firefox.mjs';
import { serve } from './lib/server.mjs';
import { settings, SUITE_LIMIT_MS } from './lib/settings.mjs';
import { replayFrame } from './lib/replay.mjs';
import { openGame, startGame, gesture, gameEvents, waitForEvent, waitForPicture, SAME_PICTURE } from './lib/game.mjs';
import { replayFirstBattle, turnToBattle, fightBattle } from './lib/battle.mjs';
import { audioLevels, CEILING } from './lib/audio.mjs';
import { storyPage } from './lib/build.mjs';
import { writeShortStory, SHORT_TITLE, SHORT_FIRST_PAGE } from './lib/stories.mjs';

const skip = firefoxPath() ? false : 'firefox-esr is not installed (scripts/install-deps.sh --test installs it)';
const SEED = 7;
const browser = new FirefoxBrowser();
let server, firstPage, secondPage;

before(async () => {
  if (skip) return;
  server = await serve(settings.web);
  const decoder = await browser.newPage();
  try {
    const decode = async png => ({ ...(await decoder.decodePng(png)), png });
    firstPage = await decode(replayFrame({ at: 1000 }));
    secondPage = await decode(replayFrame({ keys: [[500, 'Return']], at: 1500 }));
  } finally {
    await decoder.close();
  }
});
after(() => server?.close());

// Opens the page in a Firefox of its own, runs the case, and closes it.
async function inFirefox(options, use) {
  const page = await openGame(browser, server, options);
  try {
    return await use(page);
  } finally {
    await page.close();
  }
}

describe('in Firefox', { timeout: SUITE_LIMIT_MS, skip }, () => {
  for (const how of ['Enter', 'click']) {
    it(`the prompt starts the game, and ${how} turns the first page`, () => inFirefox({}, async page => {
      await startGame(page, how);
      await waitForPicture(page, firstPage, { tolerance: SAME_PICTURE, what: `the first page in Firefox after ${how}` });
      await gesture(page, how);
      await waitForPicture(page, secondPage, { tolerance: SAME_PICTURE, what: `the second page in Firefox after ${how}` });
    }));
  }

  it(`the first battle is won with ?seed=${SEED} by the demo test's key script`, () =>
    inFirefox({ query: { seed: SEED } }, async page => {
      const expected = replayFirstBattle(SEED);
      await startGame(page, 'Enter');
      const { pages, battle } = await turnToBattle(page, expected.pages.length);
      assert.deepEqual(pages, expected.pages);
      assert.equal(battle.enemy, expected.battle.enemy);
      const { ended, judgements } = await fightBattle(page);
      assert.equal(ended, 'win', `the battle was not won: ${JSON.stringify(judgements.at(-1))}`);
    }));

  it('the story read to its end shows the page\'s end screen', async () => {
    const work = mkdtempSync(join(tmpdir(), 'zanbolo-firefox-story-'));
    let storyServer;
    try {
      writeShortStory(join(work, 'story'));
      storyServer = await serve(storyPage(join(work, 'story')));
      const page = await openGame(browser, storyServer);
      try {
        await startGame(page, 'Enter');
        await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
        await page.key('Enter');
        await page.key('Enter');
        await page.waitFor('document.body.dataset.state === "ended"', { what: 'the end screen' });
        assert.equal(await page.evaluate("document.getElementById('end-title').textContent"), SHORT_TITLE);
        const from = gameEvents(page).length;
        await page.key('Enter');
        const { event } = await waitForEvent(page, e => e.ev === 'page', { from, what: 'the first page again' });
        assert.deepEqual(event.lines, SHORT_FIRST_PAGE);
      } finally {
        await page.close();
      }
    } finally {
      await storyServer?.close();
      rmSync(work, { recursive: true, force: true });
    }
  });

  it('the first page sounds its music, never above -1 dBFS', async t => {
    await inFirefox({}, async page => {
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      // Headless Firefox runs an audio context only where it finds a sound device to play to:
      // without one the tap records nothing.
      const running = await page.waitFor('window.__audioTap.blocks.length > 0', { timeoutMs: 5000 })
        .catch(() => false);
      if (!running) {
        t.skip('headless Firefox gave the page no running audio context here (no sound device)');
        return;
      }
      const levels = await audioLevels(page, { seconds: 5 });
      t.diagnostic(`${levels.rmsDb.toFixed(1)} dBFS RMS, peak ${levels.peakDb.toFixed(2)} dBFS`);
      assert.ok(levels.rmsDb > -50, `the first page is silent in Firefox: ${levels.rmsDb.toFixed(1)} dBFS`);
      assert.ok(levels.peak <= CEILING, `the output reaches ${levels.peakDb.toFixed(2)} dBFS`);
    });
  });
});
