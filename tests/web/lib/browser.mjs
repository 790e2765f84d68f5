// Headless Chromium driven through its DevTools protocol over --remote-debugging-pipe: the
// browser reads JSON commands, each ended by a NUL byte, on its fd 3 and writes answers and
// events the same way on fd 4. No WebSocket and no npm package are needed, and the browser
// goes away with the pipe if the test process dies.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, openSync, closeSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const COMMAND_TIMEOUT_MS = 30_000;

// The browser to run: $CHROMIUM, else chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('chromium is not installed (scripts/install-deps.sh --test installs it), ' +
                    'or set CHROMIUM to the browser to run');
  }
}

export class Browser {
  // extraArgs: more command-line flags (e.g. a window size).
  static async launch({ extraArgs = [] } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'zanbolo-chromium-'));
    const logPath = join(profile, 'stderr.log');
    const log = openSync(logPath, 'w');
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--no-default-browser-check', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions',
      // Sound only after a gesture, as a user's browser has it, so a page that starts its
      // sound before the gesture is heard as silent here too.
      '--autoplay-policy=user-gesture-required',
      '--window-size=1100,900', '--hide-scrollbars',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe',
      // The sandbox needs user namespaces that root may not create; only then is it dropped.
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      ...extraArgs,
      'about:blank',
    ];
    // Its own process group, so that the browser and its helpers are ended together.
    const child = spawn(chromiumPath(), args,
                        { stdio: ['ignore', log, log, 'pipe', 'pipe'], detached: true });
    closeSync(log);
    const browser = new Browser(child, profile, logPath);
    try {
      await browser.send('Browser.getVersion');
    } catch (error) {
      await browser.close();
      throw error;
    }
    return browser;
  }

  constructor(child, profile, logPath) {
    this.child = child;
    this.profile = profile;
    this.logPath = logPath;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.exited = new Promise(resolve => child.once('exit', (code, signal) => {
      this.exitStatus = signal ?? code;
      const error = new Error(`chromium exited (${this.exitStatus}); its log:\n${this.logTail()}`);
      for (const { reject } of this.pending.values()) reject(error);
      this.pending.clear();
      resolve();
    }));
    this.toBrowser = child.stdio[3];
    this.toBrowser.on('error', () => {});   // a dead browser is told by its exit
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', chunk => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
        buffered = buffered.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      clearTimeout(waiting.timer);
      if (message.error) {
        waiting.reject(new Error(`${waiting.method}: ${message.error.message}` +
                                 (message.error.data ? ` (${message.error.data})` : '')));
      } else {
        waiting.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params, ...(sessionId ? { sessionId } : {}) };
    return new Promise((resolve, reject) => {
      if (this.exitStatus !== undefined) {
        reject(new Error(`${method}: chromium has exited (${this.exitStatus})`));
        return;
      }
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from chromium in ${COMMAND_TIMEOUT_MS} ms`));
      }, COMMAND_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer, method });
      this.toBrowser.write(JSON.stringify(message) + '\0');
    });
  }

  // Calls listener(message) for every event; returns a function that stops it.
  listen(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  logTail(lines = 30) {
    try {
      // The launcher and D-Bus complain on every start here: leave those out.
      return readFileSync(this.logPath, 'utf8').split('\n')
        .filter(line => line && !/dbus|unexpected operator/.test(line))
        .slice(-lines).join('\n');
    } catch {
      return '(no log)';
    }
  }

  // A new tab, attached, in a browser context of its own: it shares no storage, cookies or
  // cache with another tab (the page remembers where its story was left). See Page.
  async newPage(options = {}) {
    const { browserContextId } = await this.send('Target.createBrowserContext');
    const { targetId } = await this.send('Target.createTarget',
                                         { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId, browserContextId);
    await page.init(options);
    return page;
  }

  // The browser's processes with their CPU time so far (s), by kind ("renderer", "browser"..).
  async processes() {
    const { processInfo } = await this.send('SystemInfo.getProcessInfo');
    return processInfo;
  }

  // The CPU time so far (s) of every thread of the browser's processes (its process group, as
  // /proc tells it), by process kind and thread name ("renderer Compositor"; a process's
  // main thread is "main"), summed over the processes of a kind.
  threadTimes() {
    const times = new Map();
    const hz = 100;  // the kernel's clock ticks of /proc/*/stat
    const fields = stat => stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    for (const pid of readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
      try {
        if (Number(fields(readFileSync(`/proc/${pid}/stat`, 'utf8'))[2]) !== this.child.pid) continue;
        const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        const kind = [/--type=([\w-]+)/.exec(command)?.[1] ?? 'browser',
                      /--utility-sub-type=(?:\w+\.)*(\w+)/.exec(command)?.[1]].filter(Boolean).join(' ');
        for (const tid of readdirSync(`/proc/${pid}/task`)) {
          const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
          const name = tid === pid ? 'main' : stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
          const f = fields(stat), key = `${kind} ${name}`;
          times.set(key, (times.get(key) ?? 0) + (Number(f[11]) + Number(f[12])) / hz);
        }
      } catch {
        // A process or thread that ended meanwhile.
      }
    }
    return times;
  }

  async close() {
    if (this.exitStatus === undefined) {
      await Promise.race([this.send('Browser.close').catch(() => {}),
                          new Promise(resolve => setTimeout(resolve, 5000))]);
      const gone = await Promise.race([this.exited.then(() => true),
                                       new Promise(resolve => setTimeout(resolve, 5000, false))]);
      if (!gone) {
        try { process.kill(-this.child.pid, 'SIGKILL'); } catch { /* already gone */ }
        await this.exited;
      }
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// The DOM key values, codes and Windows key codes of the keys the tests press; text is what a
// real keyboard's key down types.
const KEYS = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  ArrowLeft: { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
  ArrowDown: { key: 'ArrowDown', code: 'ArrowDown', windowsVirtualKeyCode: 40 },
  ArrowRight: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  ArrowUp: { key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38 },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  Tab: { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 },
  Minus: { key: '-', code: 'Minus', windowsVirtualKeyCode: 189, text: '-' },
};

export class Page {
  constructor(browser, targetId, sessionId, browserContextId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.browserContextId = browserContextId;
    this.console = [];      // every console message and uncaught exception, as text
    this.eventWaiters = new Set();
    this.stopListening = browser.listen(message => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled') {
        const text = message.params.args
          .map(arg => arg.value !== undefined ? String(arg.value) : (arg.description ?? arg.type))
          .join(' ');
        this.console.push({ type: message.params.type, text, at: Date.now() });
      } else if (message.method === 'Runtime.exceptionThrown') {
        const details = message.params.exceptionDetails;
        this.console.push({ type: 'exception', at: Date.now(),
                            text: details.exception?.description ?? details.text });
      }
      for (const waiter of this.eventWaiters) waiter(message);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // touch: emulate a touch screen. beforeScripts: sources run in every new document before
  // the page's own scripts.
  async init({ touch = false, beforeScripts = [] } = {}) {
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Performance.enable', { timeDomain: 'threadTicks' });
    // Key events go to a focused page; a headless tab is focused only when told so.
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    if (touch) await this.send('Emulation.setTouchEmulationEnabled',
                               { enabled: true, maxTouchPoints: 1 });
    for (const source of beforeScripts) {
      await this.send('Page.addScriptToEvaluateOnNewDocument', { source });
    }
  }

  async goto(url) {
    const loaded = this.nextEvent('Page.loadEventFired', 30_000);
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`cannot open ${url}: ${errorText}`);
    await loaded;
  }

  // The next protocol event of this page called method.
  nextEvent(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const waiter = message => {
        if (message.method !== method) return;
        this.eventWaiters.delete(waiter);
        clearTimeout(timer);
        resolve(message.params);
      };
      const timer = setTimeout(() => {
        this.eventWaiters.delete(waiter);
        reject(new Error(`no ${method} in ${timeoutMs} ms`));
      }, timeoutMs);
      this.eventWaiters.add(waiter);
    });
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  }

  // Waits until the expression is truthy and returns its value; what names what is awaited
  // in the error, which also tells the page's state and its last console lines.
  async waitFor(expression, { timeoutMs = 10_000, what = expression, intervalMs = 20 } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) {
        throw new Error(`waited ${timeoutMs} ms for ${what}; ${await this.describe()}`);
      }
      await sleep(intervalMs);
    }
  }

  // The page's state, its messages and its last console lines, for an error message.
  async describe() {
    let state = '?';
    try {
      state = JSON.stringify(await this.evaluate(
        '({state: document.body?.dataset.state, messages: document.getElementById("messages")?.innerText})'));
    } catch (error) {
      state = `(unreadable: ${error.message})`;
    }
    const last = this.console.slice(-15).map(line => `  ${line.type}: ${line.text}`).join('\n');
    return `page ${state}; console:\n${last || '  (nothing)'}`;
  }

  // Hides the page or shows it again as a switch of tabs would: document.hidden and
  // visibilityState change and visibilitychange is sent (headless Chromium keeps every tab
  // visible on its own).
  async setHidden(hidden) {
    await this.evaluate(`(() => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => ${hidden}});
      Object.defineProperty(document, 'visibilityState', {configurable: true,
                                                          get: () => ${hidden} ? 'hidden' : 'visible'});
      document.dispatchEvent(new Event('visibilitychange'));
    })()`);
  }

  async key(name) {
    const description = KEYS[name];
    if (!description) throw new Error(`no key called ${name}`);
    await this.send('Input.dispatchKeyEvent',
                    { type: description.text ? 'keyDown' : 'rawKeyDown', ...description });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...description, text: undefined });
  }

  // The centre of an element, in the page's CSS pixels.
  async centreOf(selector) {
    const centre = await this.evaluate(`(() => {
      const box = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect();
      return box && box.width > 0 ? {x: box.x + box.width / 2, y: box.y + box.height / 2} : null;
    })()`);
    if (!centre) throw new Error(`${selector} is not on the page; ${await this.describe()}`);
    return centre;
  }

  async click(selector = '#canvas') {
    const { x, y } = await this.centreOf(selector);
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 });
  }

  // A tap with one finger; the page must have been made with touch: true.
  async tap(selector = '#canvas') {
    const { x, y } = await this.centreOf(selector);
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // The canvas's backing store as {width, height, rgba: Buffer}, read through a 2D copy so
  // that a WebGL canvas reads as well as a 2D one.
  async canvasPixels(selector = '#canvas') {
    return this.pixelsOf(`document.querySelector(${JSON.stringify(selector)})`);
  }

  // The pixels of what the expression gives (a canvas, an image bitmap) as {width, height,
  // rgba: Buffer}.
  async pixelsOf(source) {
    const value = await this.evaluate(`(async () => {
      const source = await (${source});
      const copy = new OffscreenCanvas(source.width, source.height);
      const context = copy.getContext('2d', {willReadFrequently: true});
      context.drawImage(source, 0, 0);
      const data = context.getImageData(0, 0, copy.width, copy.height).data;
      let binary = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      return {width: copy.width, height: copy.height, rgba: btoa(binary)};
    })()`);
    return { ...value, rgba: Buffer.from(value.rgba, 'base64') };
  }

  // The canvas's backing store as PNG bytes.
  async canvasPng(selector = '#canvas') {
    const url = await this.evaluate(`(() => {
      const canvas = document.querySelector(${JSON.stringify(selector)});
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d').drawImage(canvas, 0, 0);
      return copy.toDataURL('image/png');
    })()`);
    return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  }

  // A PNG file decoded by the browser, as canvasPixels gives a canvas: no colour conversion.
  async decodePng(bytes) {
    return this.pixelsOf(`createImageBitmap(
      new Blob([Uint8Array.from(atob(${JSON.stringify(bytes.toString('base64'))}), c => c.charCodeAt(0))],
               {type: 'image/png'}),
      {colorSpaceConversion: 'none', premultiplyAlpha: 'none'})`);
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async metrics() {
    const { metrics } = await this.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
  }

  async close() {
    this.stopListening();
    await this.browser.send('Target.closeTarget', { targetId: this.targetId }).catch(() => {});
    await this.browser.send('Target.disposeBrowserContext',
                            { browserContextId: this.browserContextId }).catch(() => {});
  }
}

export function sleep(ms) {
  return new Promise(resolve => setTimeout(resolve, ms));
}
