// No dead ends: the keyboard's way to Continue on the prompt, the way on after a lost battle,
// the page's own end screen after the story's end, a start that fails, and a story's files
// outside its dat folder (packed into the page, or the build refused).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './lib/server.mjs';
import { settings, SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { openGame, reopenGame, startGame, gameEvents, waitForEvent, waitForPicture, SAME_PICTURE } from './lib/game.mjs';
import { replayEvents, replayFrame } from './lib/replay.mjs';
import { storyPage } from './lib/build.mjs';
import { writeStory, writeShortStory, SHORT_TITLE, SHORT_FIRST_PAGE } from './lib/stories.mjs';
import { replayFirstBattle, turnToBattle, fightBattle } from './lib/battle.mjs';

const SEED = 7;
const web = browserAndServer();

const state = page => page.evaluate('document.body.dataset.state');
const chosen = page => page.evaluate("document.querySelector('button.chosen:not([hidden])')?.id ?? null");
const pageLines = (page, from = 0) => waitForEvent(page, event => event.ev === 'page', { from, what: 'a page' })
  .then(({ event }) => event.lines);

// Turns `turns` pages with Enter after the first; gives the lines of each page shown.
async function turnPages(page, turns) {
  const lines = [await pageLines(page)];
  for (let turn = 0; turn < turns; ++turn) {
    const from = gameEvents(page).length;
    await page.key('Enter');
    lines.push(await pageLines(page, from));
  }
  return lines;
}

describe('the prompt, with a place remembered,', { timeout: SUITE_LIMIT_MS }, () => {
  // [keys on the prompt, whether they continue]
  const ways = [
    [['Enter'], false],
    [['Tab', 'Enter'], true],
    [['ArrowDown', 'Enter'], true],
    [['ArrowRight', 'ArrowRight', 'Enter'], false],
  ];
  for (const [keys, continues] of ways) {
    it(`${continues ? 'continues' : 'starts from the beginning'} after ${keys.join(', ')}`, async () => {
      const page = await openGame(web.browser, web.server);
      try {
        await startGame(page, 'Enter');
        const read = await turnPages(page, 3);
        await page.setHidden(true);   // which saves the place
        await page.waitFor('new Promise(resolve => setTimeout(() => resolve(true), 500))');
        await page.setHidden(false);
        await reopenGame(page, web.server);
        assert.equal(await page.evaluate("!document.getElementById('continue').hidden"), true,
                     'the prompt offers no Continue');
        assert.equal(await chosen(page), 'begin');
        for (const key of keys) await page.key(key);
        await page.waitFor('document.body.dataset.state === "playing"', { what: 'the game to start' });
        assert.deepEqual(await pageLines(page), continues ? read.at(-1) : read[0]);
      } finally {
        await page.close();
      }
    });
  }
});

describe('after a lost battle', { timeout: SUITE_LIMIT_MS }, () => {
  it('the page offers to fight it again, and to start over', async () => {
    const expected = replayFirstBattle(SEED);
    const page = await openGame(web.browser, web.server, { query: { seed: SEED } });
    try {
      await startGame(page, 'Enter');
      const { battle } = await turnToBattle(page, expected.pages.length);
      assert.equal((await fightBattle(page, { toLose: true })).ended, 'lose');
      await page.waitFor('document.body.dataset.state === "lost"', { what: 'the choices after the lost battle' });
      assert.equal(await chosen(page), 'fight-again');
      // The game-over picture stays in view above the choices: the replay's frame after a
      // lost battle is not needed to tell, the canvas is only not cleared.
      let from = gameEvents(page).length;
      await page.key('Enter');
      const { event: again } = await waitForEvent(page, event => event.ev === 'battle',
                                                  { from, what: 'the battle fought again' });
      assert.equal(again.enemy, battle.enemy);
      assert.equal(await state(page), 'playing');
      assert.equal((await fightBattle(page, { toLose: true })).ended, 'lose');
      await page.waitFor('document.body.dataset.state === "lost"', { what: 'the choices again' });
      from = gameEvents(page).length;
      await page.key('ArrowRight');
      assert.equal(await chosen(page), 'start-over');
      await page.key('Enter');
      assert.deepEqual(await pageLines(page, from), expected.pages[0]);
    } finally {
      await page.close();
    }
  });
});

describe('a story with a picture outside its dat folder, read to its end', { timeout: SUITE_LIMIT_MS }, () => {
  let work, storyServer;
  const story = () => join(work, 'story');
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'zanbolo-web-end-'));
    writeShortStory(story());
    storyServer = await serve(storyPage(story()));
  });
  after(async () => {
    await storyServer?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("shows the picture as the desktop game does, then the page's end screen, and plays again", async () => {
    const png = replayFrame({ storyDir: story(), at: 1000 });
    const decoder = await web.browser.newPage();
    const first = { ...(await decoder.decodePng(png)), png };
    await decoder.close();
    assert.ok(!replayEvents({ storyDir: story(), until: 1000 }).some(event => event.ev === 'error'),
              'the replay tool cannot open the picture either');
    const page = await openGame(web.browser, storyServer);
    try {
      await startGame(page, 'Enter');
      await waitForPicture(page, first, { tolerance: SAME_PICTURE, what: 'the first page with its outside picture' });
      assert.equal(await page.evaluate("document.getElementById('messages').innerText"), '');
      await page.key('Enter');
      await page.key('Enter');
      await page.waitFor('document.body.dataset.state === "ended"', { what: 'the end screen' });
      assert.equal(await page.evaluate("document.getElementById('end-title').textContent"), SHORT_TITLE);
      assert.equal(await chosen(page), 'again');
      const from = gameEvents(page).length;
      await page.key('Enter');
      assert.deepEqual(await pageLines(page, from), SHORT_FIRST_PAGE);
      assert.equal(await state(page), 'playing');
    } finally {
      await page.close();
    }
  });
});

describe('a story that cannot start', { timeout: SUITE_LIMIT_MS }, () => {
  let work, storyServer;
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'zanbolo-web-fail-'));
    writeStory(join(work, 'story'), ['#chara nobody', 'はじめの　ページ。', '#end', '// おわり']);
    storyServer = await serve(storyPage(join(work, 'story')));
  });
  after(async () => {
    await storyServer?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it('says the game cannot go on, and offers nothing', async () => {
    const page = await openGame(web.browser, storyServer);
    try {
      await page.key('Enter');
      const text = await page.waitFor(`document.body.dataset.state === 'error' &&
                                        document.getElementById('prompt-text').textContent`,
                                      { what: 'the prompt after the failed start' });
      assert.match(text, /cannot go on/);
      assert.match(await page.evaluate("document.getElementById('messages').innerText"), /nobody\.bmp/);
      assert.equal(await page.evaluate("[...document.querySelectorAll('button')].filter(b => " +
        "!b.hidden && b.offsetParent && !['fullscreen'].includes(b.id) && !b.classList.contains('close')).length"), 0);
    } finally {
      await page.close();
    }
  });
});

describe('a story naming a file above the folders a page can hold', () => {
  it('is refused with one message naming its line, and no page is made', () => {
    const work = mkdtempSync(join(tmpdir(), 'zanbolo-web-refused-'));
    try {
      // Enough ..\ to reach the root from the story's dat folder, whatever the folder.
      const up = '..\\'.repeat(work.split('/').length + 2);
      writeStory(join(work, 'story'), ['// 遠い話', `#wave ${up}etc\\passwd`, 'ページ。', '// おわり']);
      const run = spawnSync(join(settings.source, 'scripts/web.sh'), [join(work, 'story')], {
        cwd: settings.source, encoding: 'utf8', env: { ...process.env, ZANBOLO_WEB_OUT: join(work, 'web') },
      });
      assert.equal(run.status, 1);
      const lines = run.stderr.trim().split('\n');
      assert.equal(lines.length, 1, run.stderr);
      assert.match(lines[0], /story\.txt:2: /);
      assert.ok(!existsSync(join(work, 'web')), 'a page was made');
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
});
