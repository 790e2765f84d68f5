// The page offline and installable: its manifest and icons, a first visit that downloads each
// file once and keeps it, a second visit with the server gone that starts, plays and keeps
// its place, and a new build whose copy replaces the old one.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './lib/browser.mjs';
import { serve } from './lib/server.mjs';
import { settings, SUITE_LIMIT_MS } from './lib/settings.mjs';
import { openGame, reopenGame, startGame, gameEvents, waitForEvent, waitForPicture, SAME_PICTURE } from './lib/game.mjs';
import { replayFrame } from './lib/replay.mjs';

let browser, work;
before(async () => {
  browser = await Browser.launch();
  work = mkdtempSync(join(tmpdir(), 'zanbolo-web-offline-'));
});
after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A copy of the built page in a folder of a site of its own, served.
async function site(name) {
  const root = join(work, name);
  cpSync(settings.web, join(root, 'game'), { recursive: true });
  return { root, page: join(root, 'game'), server: await serve(root) };
}

const buildOf = folder => JSON.parse(/<script id="build" type="application\/json">(.*?)<\/script>/s
  .exec(readFileSync(join(folder, 'index.html'), 'utf8'))[1]);

// The page's caches, each with the addresses it holds.
const cacheContents = page => page.evaluate(`(async () => {
  const all = {};
  for (const name of await caches.keys()) all[name] = (await (await caches.open(name)).keys()).map(r => r.url);
  return all;
})()`);

// Waits until the page's copy of the build holds every file it loaded.
async function offlineCopy(page, build) {
  const wanted = Object.keys(build.files).length + build.documents.length + 1;
  await page.waitFor(`(async () => {
    const name = (await caches.keys()).find(name => name.endsWith(' ${build.hash}'));
    return name && (await (await caches.open(name)).keys()).length >= ${wanted} &&
           navigator.serviceWorker.controller !== null;
  })()`, { timeoutMs: 30_000, what: "the page's offline copy, and its worker in control" });
}

describe('the page installed and offline', { timeout: SUITE_LIMIT_MS }, () => {
  it('names itself, has its icons, and after one visit plays with the server gone', async () => {
    const { page: folder, server } = await site('first');
    const build = buildOf(folder);
    const page = await openGame(browser, server, { path: 'game/' });
    try {
      const manifest = JSON.parse(readFileSync(join(folder, 'manifest.webmanifest'), 'utf8'));
      assert.equal(manifest.name, build.title);
      assert.equal(manifest.background_color, '#000000');
      assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
      const icons = await page.evaluate(`Promise.all(${JSON.stringify(manifest.icons.map(icon => icon.src))}
        .map(async src => { const image = new Image(); image.src = src; await image.decode();
                            return image.naturalWidth + 'x' + image.naturalHeight; }))`);
      assert.deepEqual(icons, manifest.icons.map(icon => icon.sizes));

      await offlineCopy(page, build);
      // Each file came once: the page's own fetches filled the copy.
      const times = {};
      for (const { path } of server.requests) times[path] = (times[path] ?? 0) + 1;
      const twice = Object.entries(times).filter(([path, n]) => n > 1 && !path.endsWith('.png'));
      assert.deepEqual(twice, [], `files downloaded more than once: ${JSON.stringify(times)}`);
      assert.ok(server.requests.some(({ path, status }) => path === '/game/favicon.ico' && status === 200),
                'no favicon was sent');

      await server.close();
      const png = replayFrame({ at: 1000 });
      const firstPage = { ...(await page.decodePng(png)), png };
      await reopenGame(page, server, { path: 'game/' });
      await startGame(page, 'Enter');
      await waitForPicture(page, firstPage, { tolerance: SAME_PICTURE, what: 'the first page offline' });
      for (let turn = 0; turn < 2; ++turn) {
        const from = gameEvents(page).length;
        await page.key('Enter');
        await waitForEvent(page, event => event.ev === 'page', { from, what: `page ${turn + 2} offline` });
      }
      await page.setHidden(true);
      await page.waitFor('new Promise(resolve => setTimeout(() => resolve(true), 500))');
      await reopenGame(page, server, { path: 'game/' });
      assert.equal(await page.evaluate("!document.getElementById('continue').hidden"), true,
                   'the place was not kept offline');
    } finally {
      await page.close();
      await server.close();
    }
  });

  it("is replaced by a new build's copy on the next visit", async () => {
    const { page: folder, server } = await site('rebuilt');
    const page = await openGame(browser, server, { path: 'game/' });
    try {
      const old = buildOf(folder);
      await offlineCopy(page, old);
      // A new build: another page.css, and the page's own files written again.
      appendFileSync(join(folder, 'page.css'), '/* rebuilt */\n');
      execFileSync('python3', [join(settings.source, 'platform/web/finish-page.py'), folder,
                               join(settings.source, 'platform/web'), 'rebuilt']);
      const rebuilt = buildOf(folder);
      assert.notEqual(rebuilt.hash, old.hash);
      await reopenGame(page, server, { path: 'game/' });
      await offlineCopy(page, rebuilt);
      await page.waitFor(`caches.keys().then(names => names.length === 1)`,
                         { what: 'the old copy to be deleted' });
      const names = Object.keys(await cacheContents(page));
      assert.ok(names[0].endsWith(` ${rebuilt.hash}`), `the copy left is ${names[0]}`);
    } finally {
      await page.close();
      await server.close();
    }
  });
});
