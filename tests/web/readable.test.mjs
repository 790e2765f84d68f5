// The page's text for those who read text rather than pixels: every page's lines in the
// accessibility tree (the live region), laid over the canvas so that the character under a
// point over a glyph is that glyph, following the backlog, selectable and copied as the
// page's text, with a click on it still turning the page; and V reading the pages with the browser's Japanese voice, or
// saying that the browser has none.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sleep } from './lib/browser.mjs';
import { SUITE_LIMIT_MS } from './lib/settings.mjs';
import { browserAndServer } from './lib/session.mjs';
import { openGame, startGame, waitForEvent, gameEvents } from './lib/game.mjs';

// A stand-in for the browser's speech: one Japanese voice, and every utterance recorded.
const FAKE_SPEECH = `(() => {
  const spoken = window.zanboloSpoken = [];
  const speech = {
    speaking: false, pending: false,
    getVoices: () => [{ name: 'Stand-in', lang: 'ja-JP' }],
    addEventListener() {},
    speak(utterance) {
      spoken.push({ text: utterance.text, lang: utterance.lang, volume: utterance.volume });
      this.speaking = true;
    },
    cancel() { spoken.push('cancel'); this.speaking = false; },
  };
  Object.defineProperty(window, 'speechSynthesis', { value: speech, configurable: true });
  window.SpeechSynthesisUtterance = function (text) { this.text = text; };
})();`;

const web = browserAndServer();

// V as a keyboard gives it: the key down, its character, the key up.
async function pressV(page) {
  const v = { key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86 };
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...v });
  await page.send('Input.dispatchKeyEvent', { type: 'char', ...v, text: 'v' });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...v });
}

// The names the accessibility tree gives its text, joined.
async function accessibleText(page) {
  const { nodes } = await page.send('Accessibility.getFullAXTree');
  return nodes.filter(node => !node.ignored).map(node => node.name?.value ?? '').join('\n');
}

// The pages the game has shown so far, as the replay tool's page events tell.
const pagesShown = page => gameEvents(page).filter(event => event.ev === 'page');

describe("the page's text", { timeout: SUITE_LIMIT_MS }, () => {
  let page;
  before(async () => {
    page = await openGame(web.browser, web.server, { audioTap: false });
    await startGame(page, 'Enter');
    await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
    await page.send('Accessibility.enable');
  });
  after(() => page?.close());

  it('is in the accessibility tree, page after page', async () => {
    for (let turn = 0; turn < 3; ++turn) {
      const shown = pagesShown(page);
      const lines = shown[shown.length - 1].lines;
      await page.waitFor(`document.getElementById('page-live')?.textContent === ${JSON.stringify(lines.join('\n'))}`,
                         { what: `page ${shown.length} in the live region` });
      const tree = await accessibleText(page);
      for (const line of lines.filter(line => line.trim() !== ''))
        assert.ok(tree.includes(line.trim()), `"${line}" is not in the accessibility tree:\n${tree}`);
      const from = gameEvents(page).length;
      await page.key('Enter');
      await waitForEvent(page, event => event.ev === 'page', { from, what: 'the next page' });
    }
  });

  it('has the character under a point over each glyph of the canvas', async t => {
    // Each character of the page's first line: the middle of its box in the text laid over
    // the canvas must be over ink of the canvas (dark pixels in the column, within the line),
    // and the character found there is that character. The line's last ink ends where its
    // last character's box does.
    // The canvas shows a page at the next tick after the text is laid over it.
    await sleep(300);
    const result = await page.evaluate(`(async () => {
      await document.fonts.ready;
      const canvas = document.getElementById('canvas');
      const line = document.querySelector('#page-text .line');
      const text = line.firstChild;
      const scale = canvas.clientWidth / 500;
      const box = canvas.getBoundingClientRect();
      const copy = document.createElement('canvas');
      copy.width = 500; copy.height = 400;
      const context = copy.getContext('2d');
      context.drawImage(canvas, 0, 0);
      const pixels = context.getImageData(0, 0, 500, 400).data;
      const top = parseInt(line.style.top), height = parseInt(line.style.height);
      const ink = x => {
        for (let y = top; y < top + height; ++y) {
          const i = 4 * (y * 500 + x);
          if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 3 * 128) return true;
        }
        return false;
      };
      const chars = Array.from(text.data);
      const out = [];
      let offset = 0, lastRight = 0;
      for (const c of chars) {
        const range = document.createRange();
        range.setStart(text, offset);
        range.setEnd(text, offset + c.length);
        const r = range.getBoundingClientRect();
        const x = r.x + r.width / 2, y = r.y + r.height / 2;
        const canvasX = Math.floor((x - box.x) / scale);
        let inked = false;
        for (let dx = -3; dx <= 3; ++dx) inked = inked || ink(canvasX + dx);
        const found = document.caretRangeFromPoint(x, y);
        const at = found && found.startContainer === text ? found.startOffset : -1;
        // The caret goes before or after the character, by the half of it the point is in.
        const under = at === offset || at === offset + c.length;
        out.push({ c, inked: inked || c.trim() === '' || c === '\u3000', under });
        lastRight = (r.right - box.x) / scale;
        offset += c.length;
      }
      let inkRight = 0;
      for (let x = 0; x < 500; ++x) if (ink(x)) inkRight = x + 1;
      return { line: text.data, chars: out, lastRight, inkRight };
    })()`);
    t.diagnostic(`the first line "${result.line}": last box ends at ${result.lastRight.toFixed(1)}, ink at ${result.inkRight}`);
    for (const { c, inked, under } of result.chars) {
      assert.ok(inked, `"${c}" of "${result.line}" is laid over no glyph of the canvas`);
      assert.ok(under, `the character under the middle of "${c}" is not "${c}"`);
    }
    assert.ok(Math.abs(result.lastRight - result.inkRight) <= 4,
              `the line's text ends at ${result.lastRight}, its glyphs at ${result.inkRight}`);
  });

  it('follows the backlog: Page Up shows the page before, as text too', async () => {
    const shown = pagesShown(page);
    const before = shown[shown.length - 2].lines.join('\n');
    const key = { key: 'PageUp', code: 'PageUp', windowsVirtualKeyCode: 33 };
    await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    await page.waitFor(`document.getElementById('page-live').textContent === ${JSON.stringify(before)} &&
                        Array.from(document.querySelectorAll('#page-text .line')).map(l => l.textContent).join('\\n') === ${JSON.stringify(before)}`,
                       { what: 'the page before in the text after Page Up' });
    await page.key('Escape');
    const now = shown[shown.length - 1].lines.join('\n');
    await page.waitFor(`document.getElementById('page-live').textContent === ${JSON.stringify(now)}`,
                       { what: 'the story\'s own page again after Escape' });
  });

  it('is selected and copied as text, and a click on it still turns the page', async () => {
    const box = await page.evaluate(`(() => {
      const r = document.querySelector('#page-text .line').getBoundingClientRect();
      return { left: r.left + 1, right: r.right - 1, y: r.top + r.height / 2 };
    })()`);
    const mouse = (type, x, extra = {}) => page.send('Input.dispatchMouseEvent',
      { type, x, y: box.y, button: 'left', clickCount: 1, ...extra });
    await mouse('mouseMoved', box.left);
    await mouse('mousePressed', box.left, { buttons: 1 });
    await mouse('mouseMoved', box.right, { buttons: 1 });
    await mouse('mouseReleased', box.right, { buttons: 0 });
    const [selected, line] = await page.evaluate(
      `[getSelection().toString(), document.querySelector('#page-text .line').textContent]`);
    assert.equal(selected, line);
    await page.evaluate('getSelection().removeAllRanges()');
    const from = gameEvents(page).length;
    await mouse('mousePressed', (box.left + box.right) / 2, { buttons: 1 });
    await mouse('mouseReleased', (box.left + box.right) / 2, { buttons: 0 });
    await waitForEvent(page, event => event.ev === 'page',
                       { from, timeoutMs: 5000, what: 'a page turned by a click on the text' });
  });
});

describe('V in the page', { timeout: SUITE_LIMIT_MS }, () => {
  it("reads each page with the browser's Japanese voice, and a page turned anew", async () => {
    const page = await web.browser.newPage({ beforeScripts: [FAKE_SPEECH] });
    try {
      await page.goto(`${web.server.url}?events=1`);
      await page.waitFor('document.body.dataset.state === "prompt"', { timeoutMs: 30_000 });
      await startGame(page, 'Enter');
      const { event: first } = await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      // The keyboard is the game's once its window has the focus, a moment after it starts.
      await sleep(500);
      await pressV(page);
      await page.waitFor('window.zanboloSpoken.some(u => u.text)', { what: 'the first page spoken' });
      const spokenFirst = await page.evaluate('window.zanboloSpoken.filter(u => u.text)');
      assert.deepEqual(spokenFirst.map(u => u.text), first.lines.filter(line => line.trim() !== ''));
      assert.ok(spokenFirst.every(u => u.lang === 'ja-JP' && u.volume === 1));
      await page.evaluate('window.zanboloSpoken.length = 0');
      await page.key('Enter');
      await page.waitFor('window.zanboloSpoken.some(u => u.text)', { what: 'the second page spoken' });
      const next = await page.evaluate('window.zanboloSpoken');
      assert.equal(next[0], 'cancel', 'what was being said is not cut at the page turn');
    } finally {
      await page.close();
    }
  });

  it('says that the browser has no Japanese voice when it has none', async () => {
    const NO_VOICE = FAKE_SPEECH.replace("[{ name: 'Stand-in', lang: 'ja-JP' }]", "[{ name: 'English', lang: 'en-US' }]");
    const page = await web.browser.newPage({ beforeScripts: [NO_VOICE] });
    try {
      await page.goto(`${web.server.url}?events=1`);
      await page.waitFor('document.body.dataset.state === "prompt"', { timeoutMs: 30_000 });
      await startGame(page, 'Enter');
      await waitForEvent(page, event => event.ev === 'page', { what: 'the first page' });
      await sleep(500);
      await pressV(page);
      await page.waitFor(`document.getElementById('messages').textContent.includes('no Japanese voice')`,
                         { what: 'the message that the browser has no Japanese voice' });
      assert.equal(await page.evaluate('window.zanboloSpoken.length'), 0);
    } finally {
      await page.close();
    }
  });
});
