// The page around the game: loading with its progress, the start prompt and its choices, the
// picture's scale, fullscreen, the touch buttons, the volume's indicator, the messages, the
// song's synthesiser, pausing while hidden, the end screens, the offline copy, and waking
// the game's waits on input.
'use strict';
(function () {
  const body = document.body;
  const canvas = document.getElementById('canvas');
  const stage = document.getElementById('stage');
  const picture = document.getElementById('picture');
  const pad = document.getElementById('pad');
  const promptText = document.getElementById('prompt-text');
  const progress = document.getElementById('progress');
  const messages = document.getElementById('messages');
  const kWidth = 500, kHeight = 400;
  const params = new URLSearchParams(location.search);
  // What scripts/web.sh wrote into the page: the story's title, the build's hash, the files
  // this script loads with their sizes, and the files the document itself loads.
  const build = JSON.parse(document.getElementById('build').textContent);

  function setState(state) { body.dataset.state = state; }

  // ---- Messages: what the game says on standard error, and its message boxes.
  function addMessage(title, text, box) {
    const last = messages.lastElementChild;
    // The game writes each message box's text as a line too, just before the box (sometimes
    // after the story line it comes from): the two are one message.
    if (box && last && last.dataset.text.endsWith(text) && !last.classList.contains('box')) {
      last.classList.add('box');
      last.insertBefore(titleElement(title), last.firstChild);
      return;
    }
    const item = document.createElement('div');
    item.className = 'message' + (box ? ' box' : '');
    item.dataset.text = text;
    if (box) item.appendChild(titleElement(title));
    item.appendChild(document.createTextNode(text));
    const close = document.createElement('button');
    close.className = 'close';
    close.type = 'button';
    close.textContent = '×';
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', () => item.remove());
    item.appendChild(close);
    messages.appendChild(item);
    messages.scrollTop = messages.scrollHeight;
  }
  function titleElement(title) {
    const span = document.createElement('span');
    span.className = 'title';
    span.textContent = title;
    return span;
  }

  // ---- The volume's indicator: each change of the volume (M, - and +, or their touch
  // buttons) shows the new level for a moment, then it goes away by itself.
  const indicator = document.getElementById('indicator');
  let indicatorTimer = 0;
  function showIndicator(text) {
    indicator.textContent = text;
    indicator.hidden = false;
    clearTimeout(indicatorTimer);
    indicatorTimer = setTimeout(() => { indicator.hidden = true; }, 1500);
  }
  // The game's line for a change of the volume (Volume.cpp's TVolume::Describe).
  const isVolumeLine = text => /^(volume (off|0 dB|-\d+ dB)|muted \()/.test(text);

  function printErr(line) {
    console.warn(line);
    if (!line.startsWith('zanbolo: ')) return;
    const text = line.slice(9);
    if (isVolumeLine(text)) showIndicator(text);
    else addMessage('Zanbolo', text, false);
  }

  // ---- The picture: the largest integer scale in device pixels that fits, centred
  // (page.css), on black, so every picture pixel is a whole block of the screen's. On a touch
  // screen the battle and volume buttons take the side of the wider leftover, beside or under.
  function layout() {
    const touch = body.classList.contains('touch');
    const ratio = window.devicePixelRatio || 1;
    const w = window.innerWidth, h = window.innerHeight;
    const padSize = touch ? 96 + 24 : 0;
    const besideScale = fit(w - padSize, h, ratio), underScale = fit(w, h - padSize * 3 / 2, ratio);
    const under = touch && underScale > besideScale;
    stage.classList.toggle('under', under);
    const scale = touch ? Math.max(besideScale, underScale) : fit(w, h, ratio);
    canvas.style.width = kWidth * scale / ratio + 'px';
    canvas.style.height = kHeight * scale / ratio + 'px';
  }
  // The scale in device pixels; below one the picture still fits the window, at the scale
  // that does.
  function fit(w, h, ratio) {
    const most = Math.min(w * ratio / kWidth, h * ratio / kHeight);
    const s = Math.floor(most);
    return s >= 1 ? s : Math.max(0.1, most);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  // A window moved to a screen of another pixel density, or zoomed.
  (function watchDensity() {
    if (!window.matchMedia) return;
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => { layout(); watchDensity(); };
    if (query.addEventListener) query.addEventListener('change', changed, { once: true });
  })();
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) body.classList.add('touch');
  window.addEventListener('touchstart', () => {
    if (!body.classList.contains('touch')) { body.classList.add('touch'); layout(); }
  }, { capture: true, passive: true });
  layout();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', event => {
    event.stopPropagation();
    toggleFullscreen();
  });
  // F11 switches fullscreen as on the desktop (where the browser lets the page have the key);
  // the game never sees it.
  window.addEventListener('keydown', event => {
    if (event.key !== 'F11') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) toggleFullscreen();
  }, true);
  window.addEventListener('keyup', event => {
    if (event.key === 'F11') { event.preventDefault(); event.stopImmediatePropagation(); }
  }, true);

  // ---- The touch buttons give exactly the keys they name, held while pressed: the three
  // arrows of a battle, and M, - and + for the volume.
  const padKeys = {
    'key-left': ['ArrowLeft', 'ArrowLeft', 37], 'key-down': ['ArrowDown', 'ArrowDown', 40],
    'key-right': ['ArrowRight', 'ArrowRight', 39],
    'key-mute': ['m', 'KeyM', 77], 'key-quieter': ['-', 'Minus', 189], 'key-louder': ['+', 'Equal', 187],
  };
  function sendKey(type, key, code, keyCode) {
    const event = new KeyboardEvent(type, { key: key, code: code, keyCode: keyCode, which: keyCode, bubbles: true, cancelable: true });
    // Older engines leave keyCode out of the event's options; SDL reads it.
    if (event.keyCode !== keyCode) Object.defineProperty(event, 'keyCode', { get: () => keyCode });
    window.dispatchEvent(event);
  }
  for (const id of Object.keys(padKeys)) {
    const button = document.getElementById(id);
    const [key, code, keyCode] = padKeys[id];
    let held = false;
    const press = event => {
      event.preventDefault();
      event.stopPropagation();
      if (held) return;
      held = true;
      button.classList.add('held');
      sendKey('keydown', key, code, keyCode);
    };
    const release = event => {
      event.preventDefault();
      event.stopPropagation();
      if (!held) return;
      held = false;
      button.classList.remove('held');
      sendKey('keyup', key, code, keyCode);
    };
    button.addEventListener('pointerdown', press);
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('pointerleave', release);
    button.addEventListener('contextmenu', event => event.preventDefault());
  }
  // A tap on the buttons is no tap on the picture.
  const volumePad = document.getElementById('volume');
  for (const group of [pad, volumePad]) group.addEventListener('touchstart', event => event.stopPropagation());

  // ---- Sound. One audio context, made now so the synthesiser knows its rate; the browser
  // lets it sound once the player has clicked, tapped or pressed a key.
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const audio = AudioContextClass ? new AudioContextClass({ latencyHint: 'playback' }) : null;
  const sdlAudio = audio ? { audioContext: audio } : {};
  // The context the game's sound plays in now (SDL makes a new one after closing its device).
  const currentAudio = () => sdlAudio.audioContext || null;

  // The song: FluidSynth (js-synthesizer) rendered into the game's own mix, which asks for it
  // frame by frame (WebAudio.cpp) and fades it out when it stops. Each start is a new player
  // from the song's beginning, as on the desktop. One for the page's synthesiser, which every
  // start of the game (the instance running, `game`) plays through.
  const kSynthGain = 1.2 * 0.794;  // the desktop's level
  const kTailSeconds = 2;          // the reverb of a song's last notes
  function makeMusic(synth, rate) {
    let generation = 0;  // each start and stop; a start overtaken by the next is dropped
    let tail = 0;        // frames still rendered after the last voice has ended
    let left = new Float32Array(4096), right = new Float32Array(4096);
    // FluidSynth renders in blocks of 64 frames and hands out what one call leaves of a block
    // at the next; the mix's fade takes 441 or 480 frames of a stopped song, not whole blocks.
    const kBlock = 64, kDrainBlocks = 4;
    let rendered = 0;
    const renderInto = (l, r) => { synth.render([l, r]); rendered += l.length; };
    const renderToNowhere = frames => renderInto(left.subarray(0, frames), right.subarray(0, frames));
    return {
      start(path, loop) {
        const song = generation += 1;
        const bytes = game.FS.readFile(path).slice().buffer;
        tail = kTailSeconds * rate;
        synth.resetPlayer()
          .then(() => song === generation && synth.addSMFDataToPlayer(bytes))
          .then(() => { if (song === generation) { synth.setPlayerLoop(loop ? -1 : 1); return synth.playPlayer(); } })
          .catch(error => console.warn('zanbolo: song not played:', error));
      },
      stop() {
        generation += 1;
        synth.closePlayer();
        synth.midiAllSoundsOff(-1);
        renderToNowhere(kBlock);
        synth.midiSystemReset();
        // What the synthesiser still hands out goes to nowhere too, as on the desktop, so that
        // the next song begins with nothing of this one (a click): the rest of the block it
        // rendered before the reset, and the voices' last ringing, gone within a few blocks.
        renderToNowhere((kBlock - rendered % kBlock) % kBlock + kDrainBlocks * kBlock);
        tail = 0;
      },
      sounding() { return tail > 0; },
      // Writes frames of the song over the game's interleaved buffer (an address in its
      // memory).
      render(stereoPtr, frames) {
        if (tail <= 0) return;
        if (synth.isPlayerPlaying() || synth.isPlaying()) tail = kTailSeconds * rate;
        else tail -= frames;
        if (frames > left.length) { left = new Float32Array(frames); right = new Float32Array(frames); }
        const l = left.subarray(0, frames), r = right.subarray(0, frames);
        renderInto(l, r);
        const heap = game.HEAPF32, at = stereoPtr >> 2;
        for (let i = 0; i < frames; ++i) {
          heap[at + 2 * i] = l[i];
          heap[at + 2 * i + 1] = r[i];
        }
      },
    };
  }

  async function makeSynth(rate, font) {
    if (typeof JSSynth === 'undefined') throw new Error('the synthesiser did not load');
    await JSSynth.waitForReady();
    const synth = new JSSynth.Synthesizer();
    synth.init(rate, { initialGain: kSynthGain });
    await synth.loadSFont(font);
    return synth;
  }

  // ---- The game running now (one instance of the program; a new one for each start).
  let game = null;
  // Waking the game's waits: the input has reached SDL's own handlers by then.
  function wake() {
    setTimeout(() => { if (game && game.zanboloWake) game.zanboloWake(); }, 0);
  }
  for (const type of ['keydown', 'keyup', 'keypress', 'mousedown', 'mouseup', 'touchstart',
                      'touchend', 'touchcancel', 'focus', 'blur', 'visibilitychange'])
    window.addEventListener(type, wake, { capture: true, passive: true });

  // ---- Gamepads. While a page listens for them the browser reads its pads every 16 ms, with
  // a pad or without (a point or two of a core). So the page listens only while it offers its
  // own choices (the start prompt, the end screens), where a pad's first button makes it
  // known and then chooses as the keys do; once a pad is known the game opens its gamepads
  // too (WebSystem.cpp), and the page listens for as long as it is open. A pad first touched
  // while the game plays is known at the next of these choices (a reload shows the prompt).
  let padKnown = false, padListening = false;
  function padConnected() {
    padKnown = true;
    if (game) game.zanboloPads = true;
    listenForPads();
    wake();
  }
  function listenForPads() {
    const on = padKnown || choices !== null;
    if (on !== padListening) {
      padListening = on;
      for (const [type, handler] of [['gamepadconnected', padConnected], ['gamepaddisconnected', wake]]) {
        if (on) window.addEventListener(type, handler);
        else window.removeEventListener(type, handler);
      }
    }
    if (padKnown && choices) readPads();
  }
  // A pad on the page's choices: the d-pad or the left stick moves, A or Start takes the one
  // marked when it is let go (so that the game, which opens its pads then, finds it up).
  let padHeld = new Set(), padReading = false;
  function readPads() {
    if (padReading) return;
    padReading = true;
    const read = () => {
      if (!choices || !navigator.getGamepads) {
        padReading = false;
        padHeld = new Set();
        return;
      }
      const held = new Set();
      for (const pad of navigator.getGamepads()) {
        if (!pad) continue;
        const pressed = i => Boolean(pad.buttons[i] && pad.buttons[i].pressed);
        const axis = i => pad.axes[i] || 0;
        if (pressed(0) || pressed(9)) held.add('take');
        if (pressed(12) || pressed(14) || axis(0) < -0.5 || axis(1) < -0.5) held.add('back');
        if (pressed(13) || pressed(15) || axis(0) > 0.5 || axis(1) > 0.5) held.add('on');
      }
      const before = padHeld;
      padHeld = held;
      if (held.has('back') && !before.has('back')) moveChoice(-1);
      if (held.has('on') && !before.has('on')) moveChoice(1);
      if (before.has('take') && !held.has('take') && choices) take(choices.buttons[choices.index]);
      requestAnimationFrame(read);
    };
    read();
  }

  // ---- Keys pressed while the game starts, before its window (and SDL's handlers of keys)
  // is there, are kept and given to it then, in order, as a desktop's window system keeps
  // them: an Enter a moment after the start still turns the first page.
  let early = null;
  function keepEarlyKey(event) {
    if (!early || body.dataset.state !== 'playing') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    early.push([event.type, event.key, event.code, event.keyCode]);
  }
  for (const type of ['keydown', 'keyup']) window.addEventListener(type, keepEarlyKey, true);
  function windowShown() {
    // Given after the window's making has returned to the game, which then reads them.
    setTimeout(() => {
      const keys = early || [];
      early = null;
      for (const [type, key, code, keyCode] of keys) sendKey(type, key, code, keyCode);
    }, 0);
  }

  // ---- Hidden means paused: the game's waits sleep while the page is hidden and its clock
  // leaves that time out (WebSystem.cpp); the sound stops where it is and goes on from there.
  function pauseWhileHidden() {
    const context = currentAudio();
    if (!context || context.state === 'closed') return;
    if (document.hidden) context.suspend().catch(() => {});
    else if (body.dataset.state !== 'loading' && body.dataset.state !== 'prompt') context.resume().catch(() => {});
  }
  document.addEventListener('visibilitychange', pauseWhileHidden);

  // ---- The player's state and settings (where the story was left, the volume) are kept in
  // the browser's storage: IndexedDB, one database for each story's address (the folder the
  // page is served from), so that stories in different folders of one site keep their own.
  // It is read before the game starts and written back every few seconds while it plays and
  // when the page is hidden or left.
  function storyKey() {
    const folder = location.pathname.replace(/[^/]*$/, '');
    let hash = 0x811c9dc5;
    for (const c of folder) hash = Math.imul(hash ^ c.codePointAt(0), 0x01000193) >>> 0;
    return hash.toString(16).padStart(8, '0');
  }
  const store = '/persist/' + storyKey();
  let saving = Promise.resolve();
  function mountStorage(module) {
    const FS = module.FS;
    FS.mkdir('/persist');
    FS.mkdir(store);
    try {
      FS.mount(module.IDBFS || FS.filesystems.IDBFS, {}, store);
    } catch (error) {
      console.warn('zanbolo: no browser storage: ' + error);
      return Promise.resolve();
    }
    // What the store holds, by name and time of change: a save with nothing changed since
    // the last one asks nothing of the browser's storage.
    const fingerprint = () => {
      let text = '';
      const walk = folder => {
        for (const name of FS.readdir(folder)) {
          if (name === '.' || name === '..') continue;
          const path = folder + '/' + name, stat = FS.stat(path);
          text += path + ' ' + stat.mtime.getTime() + '\n';
          if (FS.isDir(stat.mode)) walk(path);
        }
      };
      walk(store);
      return text;
    };
    let saved = null;
    const sync = populate => new Promise(resolve => {
      const before = fingerprint();  // what a save writes; a read gives what it read
      FS.syncfs(populate, error => {
        if (error) console.warn('zanbolo: browser storage: ' + error);
        else saved = populate ? fingerprint() : before;
        resolve();
      });
    });
    module.zanboloSave = () => {
      saving = saving.then(() => fingerprint() === saved ? undefined : sync(false));
      return saving;
    };
    return saving.then(() => sync(true));
  }
  const save = () => {
    if (game && game.zanboloSave && body.dataset.state !== 'loading') game.zanboloSave();
  };
  setInterval(save, 5000);
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => { if (document.hidden) save(); });
  // Whether a place further than the first page is remembered (the game's place file).
  function hasPlace(FS) {
    try {
      const folder = store + '/state/zanbolo';
      return FS.readdir(folder).filter(name => name !== '.' && name !== '..').some(name => {
        const page = /^page (\d+)$/m.exec(FS.readFile(folder + '/' + name, { encoding: 'utf8' }));
        return page && Number(page[1]) > 1;
      });
    } catch (error) {
      return false;
    }
  }

  // What the address asks for: ?seed=N (as zanbolo-replay --seed), ?events=1 (the replay
  // tool's game event lines in the console), ?timing=1 (each tick's cost as a performance
  // measure "zanbolo-tick").
  function programArguments(continuing) {
    const args = ['--store', store];
    if (continuing || params.get('continue') === '1') args.push('--continue');
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    if (params.get('events') === '1') args.push('--events');
    if (params.get('timing') === '1') args.push('--timing');
    return args;
  }

  // The program's exit unwinds its stack with an ExitStatus, which reaches the page as an
  // uncaught error when the program ends after having waited: it is the end, not a failure.
  const isExit = error => error && error.name === 'ExitStatus';
  window.addEventListener('error', event => { if (isExit(event.error)) event.preventDefault(); });
  window.addEventListener('unhandledrejection', event => { if (isExit(event.reason)) event.preventDefault(); });

  // ---- Loading: every file the page needs, fetched once, with how much has arrived shown
  // in the prompt (the sizes are the files' own; a compressing server sends fewer bytes).
  const megabytes = bytes => (bytes / 1e6).toFixed(1);
  function showProgress(loaded, total) {
    progress.max = total;
    progress.value = loaded;
    promptText.textContent = `Loading… ${megabytes(loaded)} of ${megabytes(total)} MB`;
  }
  function versioned(name) { return build.hash ? `${name}?v=${build.hash}` : name; }
  async function fetchAll(names) {
    const total = names.reduce((sum, name) => sum + (build.files[name] || 0), 0);
    const arrived = new Map(names.map(name => [name, 0]));
    const update = () => showProgress([...arrived.values()].reduce((a, b) => a + b, 0), Math.max(total, 1));
    update();
    const one = async name => {
      const response = await fetch(versioned(name));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const chunks = [];
      let length = 0;
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        length += value.length;
        arrived.set(name, length);
        update();
      }
      const bytes = new Uint8Array(length);
      let at = 0;
      for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
      keepOffline(versioned(name), bytes, response.headers.get('Content-Type'));
      return [name, bytes];
    };
    return new Map(await Promise.all(names.map(one)));
  }
  // A script fetched by the page, run as if the page had loaded it.
  function runScript(name, bytes) {
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(bytes) + `\n//# sourceURL=${name}`;
    document.head.appendChild(script);
  }

  // ---- Offline: a service worker (sw.js) answers from one cache named by the build's hash,
  // which the page fills with what it has fetched itself, so the first visit downloads each
  // file once. The page's own documents, which the browser fetched before this script ran,
  // are taken from the browser's cache where it kept them.
  const cacheName = `zanbolo ${new URL('.', location.href).href} ${build.hash}`;
  const canCache = build.hash && window.caches && window.isSecureContext;
  const cacheReady = canCache ? caches.open(cacheName).catch(() => null) : Promise.resolve(null);
  const cached = [];
  function keepOffline(url, bytes, type) {
    if (!canCache) return;
    cached.push(cacheReady.then(cache => cache && cache.put(
      new URL(url, location.href).href,
      new Response(bytes, { headers: type ? { 'Content-Type': type } : {} }))).catch(() => {}));
  }
  async function keepDocumentsOffline() {
    if (!canCache) return;
    const documents = [['index.html', location.href],
                       ...(build.documents || []).map(name => [versioned(name), versioned(name)])];
    for (const [key, url] of documents) {
      let response = await fetch(url, { cache: 'only-if-cached', mode: 'same-origin' }).catch(() => null);
      if (!response || !response.ok) response = await fetch(url).catch(() => null);
      if (response && response.ok) keepOffline(key, new Uint8Array(await response.arrayBuffer()), response.headers.get('Content-Type'));
    }
    await Promise.all(cached);
    // The cache of an earlier build of this page is no longer needed once this one is whole.
    const prefix = cacheName.slice(0, cacheName.lastIndexOf(' ') + 1);
    for (const name of await caches.keys())
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
  }
  function registerWorker() {
    if (!build.hash || !navigator.serviceWorker || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch(error => console.warn('zanbolo: no offline copy: ' + error));
  }

  const readable = window.ZanboloReadable
    ? { text: ZanboloReadable.makeText(picture, canvas), speech: ZanboloReadable.makeSpeech() }
    : { text: null, speech: null };

  // ---- One instance of the program: made from the fetched code and data (a new one for each
  // start, from the same compiled code), with its storage mounted and read.
  function makeGame(files, compiled) {
    let exited;
    const ended = new Promise(resolve => { exited = resolve; });
    const config = {
      canvas: canvas,
      // The game's event lines (?events=1), labelled for whoever reads the console.
      print: line => console.log(line.startsWith('{"t":') ? 'zanbolo-event ' + line : line),
      printErr: printErr,
      // SDL's emscripten sound takes this audio context rather than making its own.
      SDL2: sdlAudio,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled));
        return {};
      },
      getPreloadedPackage: name => files.get(name.replace(/^.*\//, '')).slice().buffer,
      zanboloWake: null,
      zanboloPads: padKnown,
      zanboloMusic: null,
      zanboloMessage: addMessage,
      // The page's text for readers and the browser's voice (readable.js), one for every start.
      zanboloText: readable.text,
      zanboloSpeech: readable.speech,
      zanboloGame: what => onGameEvent(what),
      zanboloShown: () => windowShown(),
      onExit: status => {
        if (config.zanboloMusic) config.zanboloMusic.stop();
        (config.zanboloSave ? config.zanboloSave() : Promise.resolve()).then(() => exited(status));
      },
      onAbort: what => {
        addMessage('Zanbolo', 'The game stopped: ' + what, true);
        exited(-1);
      },
    };
    return createZanbolo(config).then(module => mountStorage(module).then(() => {
      module.ended = ended;
      return module;
    }));
  }

  // ---- The choices the page offers (the prompt's, the end screen's, after a lost battle):
  // buttons the arrow keys and Tab move between and Enter or Space takes, as well as a click
  // or a tap. choose(button) is called with the one taken.
  let choices = null;
  function offer(panel, buttons, choose) {
    for (const button of panel.querySelectorAll('button')) button.hidden = !buttons.includes(button);
    // The choice is marked, not focused: a focused button would also be clicked by the Enter
    // still under way that brought the panel (the one that ended the story).
    choices = { buttons, choose, index: 0 };
    mark();
    listenForPads();
  }
  function mark() {
    if (!choices) return;
    choices.buttons.forEach((button, i) => button.classList.toggle('chosen', i === choices.index));
  }
  function take(button) {
    if (!choices) return;
    const { choose } = choices;
    choices = null;
    listenForPads();
    choose(button);
  }
  function moveChoice(step) {
    const n = choices.buttons.length;
    if (!n) return;
    choices.index = (choices.index + step + n) % n;
    mark();
  }
  // Keys on a panel of choices: the arrows and Tab move, anything else takes the one marked.
  function choiceKey(event) {
    if (!choices || event.repeat || event.key === 'F11') return false;
    const moves = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1, Tab: event.shiftKey ? -1 : 1 };
    if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return true;
    if (choices.buttons.length > 1 && event.key in moves) {
      moveChoice(moves[event.key]);
    } else {
      take(choices.buttons[choices.index]);
    }
    return true;
  }

  // ---- The prompt, the start, the ends.
  const continueButton = document.getElementById('continue');
  const beginButton = document.getElementById('begin');
  const againButton = document.getElementById('again');
  const fightButton = document.getElementById('fight-again');
  const overButton = document.getElementById('start-over');
  let loaded = null;     // {files, compiled, music}
  let startPressed = null;

  function showPrompt(module) {
    promptText.textContent = 'click, tap or press a key to play';
    setState('prompt');
    // With no place to continue from there is nothing to choose: any key, click or tap
    // starts from the beginning.
    const buttons = hasPlace(module.FS) ? [beginButton, continueButton] : [];
    offer(document.getElementById('prompt'), buttons, button => start(button === continueButton));
  }

  // The first gesture on the prompt: the browser lets the page sound after it.
  function startingGesture(event) {
    if (body.dataset.state !== 'prompt') return;
    if (event.type === 'keydown') {
      if (event.key === 'F11') return;
      event.preventDefault();
      event.stopPropagation();
      choiceKey(event);
      return;
    }
    if (event.target && (event.target.id === 'fullscreen' || volumePad.contains(event.target))) return;
    event.preventDefault();
    event.stopPropagation();
    startPressed = event.pointerType || 'mouse';
    take(event.target === continueButton ? continueButton : beginButton);
  }
  for (const type of ['keydown', 'pointerdown']) window.addEventListener(type, startingGesture, true);

  // The rest of a press that started or restarted the game (its release, and the mouse
  // events a browser makes of a tap) is the page's too, not the game's, or it would turn the
  // first page: up to the click that ends a mouse's press, or the end of a touch (whose mouse
  // events it then cancels).
  function swallowRestOfPress(event) {
    if (!startPressed) return;
    event.preventDefault();
    event.stopPropagation();
    const touch = startPressed === 'touch';
    if (touch ? event.type === 'touchend' || event.type === 'touchcancel'
              : event.type === 'click' || event.type === 'pointercancel')
      startPressed = null;
  }
  window.addEventListener('pointerdown', event => { if (body.dataset.state !== 'prompt') startPressed = null; }, true);
  for (const type of ['pointerup', 'pointercancel', 'mousedown', 'mouseup', 'click',
                      'touchstart', 'touchend', 'touchcancel'])
    window.addEventListener(type, swallowRestOfPress, { capture: true, passive: false });

  // Starts the program in the instance made for it.
  function start(continuing) {
    const context = currentAudio();
    if (context && !document.hidden) context.resume().catch(() => {});
    setState('playing');
    canvas.focus();
    const module = game;
    early = [];
    module.zanboloMusic = loaded.music;
    module.ended.then(status => afterExit(module, status));
    setTimeout(() => module.callMain(programArguments(continuing)), 0);
  }

  // A new instance, started at once (the player's choice on an end screen was the gesture).
  function restart(continuing) {
    setState('loading');
    promptText.textContent = 'Starting…';
    // The program's end closed its audio context: the next is made now, as the player chose.
    if (AudioContextClass && !currentAudio()) sdlAudio.audioContext = new AudioContextClass({ latencyHint: 'playback' });
    makeGame(loaded.files, loaded.compiled).then(module => {
      game = module;
      start(continuing);
    }).catch(failed);
  }

  function onGameEvent(what) {
    if (what !== 'lose' || body.dataset.state !== 'playing') return;
    // After the game-over picture has shown a moment, the page offers a way on: the
    // remembered place is the lost battle's page.
    setTimeout(() => {
      if (body.dataset.state !== 'playing') return;
      setState('lost');
      offer(document.getElementById('lost'), [fightButton, overButton], button => {
        setState('loading');
        promptText.textContent = 'Starting…';
        game.ended.then(() => restart(button === fightButton));
        game._zanbolo_close();
        wake();
      });
    }, 1500);
  }

  function afterExit(module, status) {
    if (module !== game || body.dataset.state === 'loading') return;
    if (status === 0) {
      setState('ended');
      offer(document.getElementById('end'), [againButton], () => restart(false));
    } else {
      cannotGoOn();
    }
  }

  // A start that failed, or the program stopped: the game cannot go on, and nothing is
  // offered that would not help (the messages below the picture say why).
  function cannotGoOn() {
    choices = null;
    listenForPads();
    setState('error');
    promptText.textContent = 'The game cannot go on: it has stopped (the message below says why). ' +
                             'Reload the page to try again.';
  }
  function failed(error) {
    cannotGoOn();
    promptText.textContent = 'The game could not load: ' + String(error && error.message || error) +
                             '. Reload the page to try again.';
  }

  document.getElementById('end-title').textContent = build.title;
  for (const [id, panel] of [['end', 'ended'], ['lost', 'lost']]) {
    const element = document.getElementById(id);
    // A click, a tap: the keys come through choiceKey, and a click a key makes (detail 0) is
    // that of a key pressed before the panel came, such as the Enter that ended the story.
    element.addEventListener('click', event => {
      if (event.target.tagName === 'BUTTON' && body.dataset.state === panel && event.detail > 0) take(event.target);
    });
  }
  // Keys on the end screens are the page's: the game has ended or takes no more keys.
  window.addEventListener('keydown', event => {
    if (body.dataset.state !== 'ended' && body.dataset.state !== 'lost') return;
    if (event.key === 'F11') return;
    event.preventDefault();
    event.stopPropagation();
    choiceKey(event);
  }, true);

  // ---- What this browser or this address cannot do, said once, plainly.
  function missing() {
    if (location.protocol === 'file:')
      return 'This page must be served by a web server, not opened as a file: serve its folder ' +
             '(for example with "python3 -m http.server") and open the address it gives.';
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return 'This browser cannot run WebAssembly, which the game needs: open the page in a ' +
             'current browser, or turn WebAssembly on in this one.';
    return null;
  }

  const rate = audio ? audio.sampleRate : 44100;
  const lack = missing();
  if (lack) {
    setState('error');
    promptText.textContent = lack;
    return;
  }
  registerWorker();
  const names = Object.keys(build.files);
  fetchAll(names).then(async files => {
    for (const name of names.filter(name => name.endsWith('.js'))) runScript(name, files.get(name));
    const font = names.find(name => name.endsWith('.sf2'));
    const synth = await makeSynth(rate, files.get(font).slice().buffer).catch(error => {
      printErr('zanbolo: no music: ' + error.message);
      return null;
    });
    const compiled = await WebAssembly.compile(files.get('zanbolo.wasm'));
    loaded = { files, compiled, music: synth ? makeMusic(synth, rate) : null };
    game = await makeGame(files, compiled);
    showPrompt(game);
    keepDocumentsOffline().catch(error => console.warn('zanbolo: offline copy: ' + error));
  }).catch(failed);
})();
