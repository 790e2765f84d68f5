// The story played on in the browser: the first battle is won as the desktop's demo test
// wins it, and a picture missing from the story's folder is told in the page while the game
// goes on.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './lib/server.mjs';
import { settings, SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { openGame, startGame, gameEvents, waitForEvent } from './lib/game.mjs';
import { replayEvents } from './lib/replay.mjs';
import { buildPage } from './lib/build.mjs';
import { replayFirstBattle, turnToBattle, fightBattle, agreeingJudgements, judgementTicks } from './lib/battle.mjs';

const SEED = 7;

const web = browserAndServer();

describe('the first battle', { timeout: SUITE_LIMIT_MS }, () => {
  it(`is reached and won with ?seed=${SEED} as the demo test's key script wins it`, async t => {
    const expected = replayFirstBattle(SEED);
    assert.equal(expected.outcome, 'win', "the replay's key script does not win the first battle");
    const page = await openGame(web.browser, web.server, { query: { seed: SEED } });
    try {
      await startGame(page, 'Enter');
      const { pages, battle } = await turnToBattle(page, expected.pages.length);
      assert.deepEqual(pages, expected.pages, "the pages before the battle are not the replay's");
      assert.equal(battle.enemy, expected.battle.enemy);
      const { ended, judgements } = await fightBattle(page);
      assert.equal(ended, 'win', `the battle was not won: last judgement ` +
                   `${JSON.stringify(judgements.at(-1))}; ${await page.describe()}`);
      // The opponent's own moves come on ticks and with hands the seed draws, so they are the
      // replay's. They are the judgements that are not wins, but for a draw of the hands the
      // battle starts with on its first tick, when the player's first key came too late for
      // it. A late key costs the player a point, not a move; it may add a tick at the end,
      // and with it a move that the replay's shorter battle did not have. The game's ticks
      // keep their own beat, and the battle starts anywhere between two of them, so a move's
      // tick counted from the start is the replay's to within one.
      const moves = (battleEvent, list) => {
        const ticks = judgementTicks(battleEvent, list);
        return list.map((judge, i) => ({ tick: ticks[i], player: judge.player, enemy: judge.enemy,
                                         outcome: judge.outcome, php: judge.php }))
          .filter(move => move.outcome !== 'win' &&
                          !(move.tick === 1 && move.player === 'rock' && move.enemy === 'rock'));
      };
      const expectedMoves = moves(expected.battle, expected.judgements);
      const pageMoves = moves(battle, judgements).slice(0, expectedMoves.length);
      const withoutTicks = list => list.map(({ tick, ...move }) => move);
      assert.deepEqual(withoutTicks(pageMoves), withoutTicks(expectedMoves),
                       `the opponent's moves are not the replay's with seed ${SEED}`);
      pageMoves.forEach((move, i) => assert.ok(Math.abs(move.tick - expectedMoves[i].tick) <= 1,
        `the opponent's move ${i + 1} comes on tick ${move.tick}, the replay's on ` +
        `${expectedMoves[i].tick} (seed ${SEED})`));
      t.diagnostic(`${agreeingJudgements(judgements, expected.judgements)} of the page's ` +
                   `${judgements.length} judgements are the replay's (${expected.judgements.length}), ` +
                   `and so are the opponent's ${expectedMoves.length} own moves; ` +
                   `Pemmira keeps ${judgements.at(-1).php} of 30`);
    } finally {
      await page.close();
    }
  });
});

describe('a story folder with a picture missing', { timeout: SUITE_LIMIT_MS }, () => {
  const MISSING = '長老.bmp';   // shown from the third page on
  let work, storyServer;
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'zanbolo-web-story-'));
    cpSync(join(settings.source, 'dat'), join(work, 'story/dat'), { recursive: true });
    rmSync(join(work, 'story/dat', MISSING));
    buildPage(join(work, 'story'), join(work, 'web'));
    storyServer = await serve(join(work, 'web'));
  });
  after(async () => {
    await storyServer?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("shows the desktop game's message in the page, and the game goes on", async () => {
    const turns = [[500, 'Return'], [750, 'Return'], [1000, 'Return']];
    const events = replayEvents({ storyDir: join(work, 'story'), keys: turns, until: 1200 });
    const error = events.find(event => event.ev === 'error');
    assert.ok(error, `the replay reports no error for the missing ${MISSING}`);
    const after = events.filter(event => event.ev === 'page' && event.t > error.t)[0];
    assert.ok(after, 'the replay shows no page after the error');

    const page = await openGame(web.browser, storyServer);
    try {
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      // The replay's turns before the one that meets the missing picture, each a page.
      for (const [time] of turns.filter(([time]) => time < error.t)) {
        const from = gameEvents(page).length;
        await page.key('Enter');
        await waitForEvent(page, event => event.ev === 'page', { from, what: `the page at ${time} ms` });
      }
      await page.key('Enter');
      await page.waitFor(`document.getElementById('messages').innerText.includes(${JSON.stringify(error.message)})`,
                         { what: `the message "${error.message}" in #messages` });
      const from = gameEvents(page).length;
      await page.key('Enter');
      const { event } = await waitForEvent(page, e => e.ev === 'page',
                                           { from, what: 'the page after the message' });
      assert.deepEqual(event.lines, after.lines);
      assert.equal(await page.evaluate('document.body.dataset.state'), 'playing');
    } finally {
      await page.close();
    }
  });
});
