// Headless Firefox (Debian's firefox-esr) driven through Marionette, its own protocol: JSON
// messages, each "LENGTH:" and the text, on a TCP port on 127.0.0.1 that Firefox picks and
// writes into its profile. No WebDriver server and no npm package are needed.
//
// Each page is a Firefox of its own with a new profile (as each Chromium tab has a browser
// context of its own), offering what the tests ask of a Chromium page (browser.mjs): goto,
// evaluate, waitFor, key, click, the canvas's pixels and the console's lines. Marionette has
// no console events and no scripts run before a document's own, so the page's console is
// wrapped just after each load (the game prints nothing before it starts) and read every few
// milliseconds, and beforeScripts run at that moment too.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Page, sleep } from './browser.mjs';

const COMMAND_TIMEOUT_MS = 30_000;

// The browser to run: $FIREFOX, else firefox-esr or firefox on PATH; null when there is none.
export function firefoxPath() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const name of ['firefox-esr', 'firefox']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* the next */ }
  }
  return null;
}

// WebDriver's key values of the keys the tests press.
const KEYS = {
  Enter: '\uE007', Space: ' ', Tab: '\uE004', Escape: '\uE00C', Minus: '-',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};

// What the page's console says, kept in the page until read.
const CONSOLE_HOOK = `(() => {
  if (window.__consoleLines) return;
  const lines = window.__consoleLines = [];
  for (const type of ['log', 'warn', 'error', 'info']) {
    const original = console[type].bind(console);
    console[type] = (...args) => { lines.push({type, text: args.map(String).join(' ')}); original(...args); };
  }
})()`;

export class FirefoxBrowser {
  static async launch() { return new FirefoxBrowser(); }

  async newPage({ beforeScripts = [] } = {}) {
    const page = new FirefoxPage(beforeScripts);
    await page.start();
    return page;
  }

  async close() {}
}

export class FirefoxPage {
  constructor(beforeScripts) {
    this.beforeScripts = beforeScripts;
    this.console = [];
    this.eventWaiters = new Set();
    this.nextId = 1;
    this.pending = new Map();
  }

  async start() {
    const binary = firefoxPath();
    if (!binary) throw new Error('firefox-esr is not installed (scripts/install-deps.sh --test installs it)');
    this.profile = mkdtempSync(join(tmpdir(), 'zanbolo-firefox-'));
    writeFileSync(join(this.profile, 'user.js'), [
      'user_pref("marionette.port", 0);',   // a free port, written into MarionetteActivePort
      'user_pref("browser.shell.checkDefaultBrowser", false);',
      'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
      'user_pref("app.update.disabledForTesting", true);',
      '',
    ].join('\n'));
    this.child = spawn(firefoxPath(), ['--headless', '--marionette', '--no-remote', '-profile', this.profile,
                                       'about:blank'],
                       { stdio: 'ignore', detached: true, env: { ...process.env, MOZ_HEADLESS_WIDTH: '1100',
                                                                 MOZ_HEADLESS_HEIGHT: '900' } });
    this.exited = new Promise(resolve => this.child.once('exit', resolve));
    const portFile = join(this.profile, 'MarionetteActivePort');
    const deadline = Date.now() + 30_000;
    while (!existsSync(portFile) || !readFileSync(portFile, 'utf8').trim()) {
      if (Date.now() > deadline) throw new Error('firefox wrote no Marionette port in 30 s');
      await sleep(50);
    }
    await this.connect(Number(readFileSync(portFile, 'utf8')));
    await this.send('WebDriver:NewSession', { capabilities: { alwaysMatch: { pageLoadStrategy: 'normal' } } });
    await this.send('WebDriver:SetWindowRect', { width: 1100, height: 900 }).catch(() => {});
    this.poller = setInterval(() => this.readConsole().catch(() => {}), 20);
  }

  connect(port) {
    return new Promise((resolve, reject) => {
      this.socket = connect(port, '127.0.0.1');
      let buffered = Buffer.alloc(0), greeted = false;
      this.socket.on('error', reject);
      this.socket.on('data', chunk => {
        buffered = Buffer.concat([buffered, chunk]);
        for (;;) {
          const colon = buffered.indexOf(':');
          if (colon < 0) break;
          const length = Number(buffered.subarray(0, colon).toString());
          if (buffered.length < colon + 1 + length) break;
          const message = JSON.parse(buffered.subarray(colon + 1, colon + 1 + length).toString('utf8'));
          buffered = buffered.subarray(colon + 1 + length);
          if (!greeted) { greeted = true; resolve(); continue; }
          const [, id, error, result] = message;
          const waiting = this.pending.get(id);
          if (!waiting) continue;
          this.pending.delete(id);
          clearTimeout(waiting.timer);
          if (error) waiting.reject(new Error(`${waiting.name}: ${error.error}: ${error.message}`));
          else waiting.resolve(result);
        }
      });
    });
  }

  send(name, params = {}) {
    const id = this.nextId++;
    const text = JSON.stringify([0, id, name, params]);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${name}: no answer from firefox in ${COMMAND_TIMEOUT_MS} ms`));
      }, COMMAND_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer, name });
      this.socket.write(`${Buffer.byteLength(text)}:${text}`);
    });
  }

  async goto(url) {
    await this.send('WebDriver:Navigate', { url });
    await this.evaluate(CONSOLE_HOOK);
    for (const source of this.beforeScripts) await this.evaluate(source);
  }

  // The value of a JavaScript expression (or the last of some statements) in the page,
  // awaited when it is a promise.
  async evaluate(expression) {
    const { value } = await this.send('WebDriver:ExecuteScript',
                                      { script: 'return (0, eval)(arguments[0]);', args: [expression] });
    return value;
  }

  // The console's new lines, given to the game's event waiters as Chromium's protocol gives
  // them (onGameEvent in game.mjs).
  async readConsole() {
    const lines = await this.evaluate('(window.__consoleLines || []).splice(0)');
    for (const { type, text } of lines || []) {
      this.console.push({ type, text, at: Date.now() });
      const message = { method: 'Runtime.consoleAPICalled', params: { args: [{ value: text }] } };
      for (const waiter of this.eventWaiters) waiter(message);
    }
  }

  async key(name) {
    const value = KEYS[name];
    if (!value) throw new Error(`no key called ${name}`);
    await this.send('WebDriver:PerformActions', { actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value }, { type: 'keyUp', value }] }] });
  }

  async click(selector = '#canvas') {
    const { x, y } = await this.centreOf(selector);
    await this.send('WebDriver:PerformActions', { actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
    await this.send('WebDriver:ReleaseActions').catch(() => {});
  }

  async close() {
    clearInterval(this.poller);
    await Promise.race([this.send('WebDriver:DeleteSession').catch(() => {}), sleep(3000)]);
    try { process.kill(-this.child.pid, 'SIGTERM'); } catch { /* already gone */ }
    await Promise.race([this.exited, sleep(5000)]);
    try { process.kill(-this.child.pid, 'SIGKILL'); } catch { /* gone */ }
    this.socket?.destroy();
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// What a Chromium page does with nothing but evaluate, the same here.
for (const name of ['waitFor', 'describe', 'centreOf', 'canvasPixels', 'pixelsOf', 'decodePng', 'setHidden'])
  FirefoxPage.prototype[name] = Page.prototype[name];
