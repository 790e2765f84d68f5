// The page around the game: loading, the start prompt, the picture's scale, fullscreen, the
// touch buttons, the messages, the song's synthesiser, and waking the game's waits on input.
'use strict';
(function () {
  const body = document.body;
  const canvas = document.getElementById('canvas');
  const stage = document.getElementById('stage');
  const picture = document.getElementById('picture');
  const pad = document.getElementById('pad');
  const promptText = document.getElementById('prompt-text');
  const messages = document.getElementById('messages');
  const kWidth = 500, kHeight = 400;
  const params = new URLSearchParams(location.search);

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
  function printErr(line) {
    console.warn(line);
    if (line.startsWith('zanbolo: ')) addMessage('Zanbolo', line.slice(9), false);
  }

  // ---- The picture: the largest integer scale that fits, centred (page.css), on black. On a
  // touch screen the three battle buttons take the side of the wider leftover, beside or under.
  function layout() {
    const touch = body.classList.contains('touch');
    const w = window.innerWidth, h = window.innerHeight;
    const padSize = touch ? 96 + 24 : 0;
    const besideScale = fit(w - padSize, h), underScale = fit(w, h - padSize * 3 / 2);
    const under = touch && underScale > besideScale;
    stage.classList.toggle('under', under);
    const scale = touch ? Math.max(besideScale, underScale) : fit(w, h);
    canvas.style.width = kWidth * scale + 'px';
    canvas.style.height = kHeight * scale + 'px';
  }
  // Below one the picture still fits the window, at the scale that does.
  function fit(w, h) {
    const s = Math.floor(Math.min(w / kWidth, h / kHeight));
    return s >= 1 ? s : Math.max(0.1, Math.min(w / kWidth, h / kHeight));
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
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

  // ---- The touch buttons give exactly the three arrow keys, held while pressed.
  const arrows = { 'key-left': ['ArrowLeft', 37], 'key-down': ['ArrowDown', 40], 'key-right': ['ArrowRight', 39] };
  function sendKey(type, key, keyCode) {
    const event = new KeyboardEvent(type, { key: key, code: key, keyCode: keyCode, which: keyCode, bubbles: true, cancelable: true });
    // Older engines leave keyCode out of the event's options; SDL reads it.
    if (event.keyCode !== keyCode) Object.defineProperty(event, 'keyCode', { get: () => keyCode });
    window.dispatchEvent(event);
  }
  for (const id of Object.keys(arrows)) {
    const button = document.getElementById(id);
    const [key, keyCode] = arrows[id];
    let held = false;
    const press = event => {
      event.preventDefault();
      event.stopPropagation();
      if (held) return;
      held = true;
      button.classList.add('held');
      sendKey('keydown', key, keyCode);
    };
    const release = event => {
      event.preventDefault();
      event.stopPropagation();
      if (!held) return;
      held = false;
      button.classList.remove('held');
      sendKey('keyup', key, keyCode);
    };
    button.addEventListener('pointerdown', press);
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('pointerleave', release);
    button.addEventListener('contextmenu', event => event.preventDefault());
  }
  // A tap on the buttons is no tap on the picture.
  pad.addEventListener('touchstart', event => event.stopPropagation());

  // ---- Sound. One audio context, made now so the synthesiser knows its rate; the browser
  // lets it sound once the player has clicked, tapped or pressed a key.
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const audio = AudioContextClass ? new AudioContextClass({ latencyHint: 'playback' }) : null;

  // The song: FluidSynth (js-synthesizer) rendered into the game's own mix, which asks for it
  // frame by frame (WebAudio.cpp) and fades it out when it stops. Each start is a new player
  // from the song's beginning, as on the desktop.
  const kSynthGain = 1.2 * 0.794;  // the desktop's level
  const kTailSeconds = 2;          // the reverb of a song's last notes
  function makeMusic(synth, rate, fs) {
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
        const bytes = fs.readFile(path).slice().buffer;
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
        const heap = zanbolo.HEAPF32, at = stereoPtr >> 2;
        for (let i = 0; i < frames; ++i) {
          heap[at + 2 * i] = l[i];
          heap[at + 2 * i + 1] = r[i];
        }
      },
    };
  }

  async function makeSynth(rate) {
    if (typeof JSSynth === 'undefined') throw new Error('the synthesiser did not load');
    await JSSynth.waitForReady();
    const synth = new JSSynth.Synthesizer();
    synth.init(rate, { initialGain: kSynthGain });
    const response = await fetch('TimGM6mb.sf2');
    if (!response.ok) throw new Error('TimGM6mb.sf2: ' + response.status);
    await synth.loadSFont(await response.arrayBuffer());
    return synth;
  }

  // ---- Waking the game's waits: the input has reached SDL's own handlers by then.
  let zanbolo = null;
  function wake() {
    setTimeout(() => { if (zanbolo && zanbolo.zanboloWake) zanbolo.zanboloWake(); }, 0);
  }
  for (const type of ['keydown', 'keyup', 'keypress', 'mousedown', 'mouseup', 'touchstart',
                      'touchend', 'touchcancel', 'gamepadconnected', 'gamepaddisconnected',
                      'focus', 'blur', 'visibilitychange'])
    window.addEventListener(type, wake, { capture: true, passive: true });

  // ---- The player's state and settings (where the story was left, the volume) are kept in
  // the browser's storage: IndexedDB under /persist, read before the game starts and written
  // back every few seconds while it plays and when the page is hidden or left.
  const continueButton = document.getElementById('continue');
  function mountStorage(module) {
    const FS = module.FS;
    FS.mkdir('/persist');
    try {
      FS.mount(module.IDBFS || FS.filesystems.IDBFS, {}, '/persist');
    } catch (error) {
      console.warn('zanbolo: no browser storage: ' + error);
      return Promise.resolve();
    }
    const sync = populate => new Promise(resolve => FS.syncfs(populate, error => {
      if (error) console.warn('zanbolo: browser storage: ' + error);
      resolve();
    }));
    const save = () => { if (body.dataset.state !== 'loading') sync(false); };
    setInterval(save, 5000);
    window.addEventListener('pagehide', save);
    document.addEventListener('visibilitychange', () => { if (document.hidden) save(); });
    module.zanboloSave = save;
    return sync(true);
  }
  // Whether a place is remembered (a file in the game's state folder).
  function hasPlace(FS) {
    try {
      return FS.readdir('/persist/state/zanbolo').some(name => name !== '.' && name !== '..');
    } catch (error) {
      return false;
    }
  }

  // What the address asks for: ?seed=N (as zanbolo-replay --seed), ?events=1 (the replay
  // tool's game event lines in the console), ?timing=1 (each tick's cost as a performance
  // measure "zanbolo-tick").
  function programArguments(continuing) {
    const args = [];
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

  // ---- Loading, then the prompt; the player's gesture starts the game (and is not taken as
  // a page turn: the game starts after it).
  const config = {
    canvas: canvas,
    // The game's event lines (?events=1), labelled for whoever reads the console.
    print: line => console.log(line.startsWith('{"t":') ? 'zanbolo-event ' + line : line),
    printErr: printErr,
    // SDL's emscripten sound takes this audio context rather than making its own.
    SDL2: audio ? { audioContext: audio } : {},
    zanboloWake: null,
    zanboloMusic: null,
    // The page's text for readers and the browser's voice (readable.js).
    zanboloText: window.ZanboloReadable ? ZanboloReadable.makeText(picture, canvas) : null,
    zanboloSpeech: window.ZanboloReadable ? ZanboloReadable.makeSpeech() : null,
    zanboloMessage: addMessage,
    onExit: status => {
      setState(status === 0 ? 'ended' : 'error');
      if (zanbolo && zanbolo.zanboloSave) zanbolo.zanboloSave();
    },
    onAbort: what => { setState('error'); addMessage('Zanbolo', 'The game stopped: ' + what, true); },
  };
  const rate = audio ? audio.sampleRate : 44100;
  const synthReady = makeSynth(rate).catch(error => {
    printErr('zanbolo: no music: ' + error.message);
    return null;
  });
  Promise.all([createZanbolo(config), synthReady]).then(([module, synth]) => mountStorage(module).then(() => {
    zanbolo = module;
    if (synth) module.zanboloMusic = makeMusic(synth, rate, module.FS);
    promptText.textContent = 'click, tap or press a key to play';
    if (hasPlace(module.FS)) continueButton.hidden = false;
    setState('prompt');
    // The rest of the starting press (its release, and the mouse events a browser makes of a
    // tap) is the page's too, not the game's, or it would turn the first page: up to the click
    // that ends a mouse's press, or the end of a touch (whose mouse events it then cancels).
    let pressing = null;
    const swallow = event => {
      if (!pressing) return;
      event.preventDefault();
      event.stopPropagation();
      const touch = pressing === 'touch';
      if (touch ? event.type === 'touchend' || event.type === 'touchcancel'
                : event.type === 'click' || event.type === 'pointercancel')
        pressing = null;
    };
    window.addEventListener('pointerdown', () => { pressing = null; }, true);
    for (const type of ['pointerup', 'pointercancel', 'mousedown', 'mouseup', 'click',
                        'touchstart', 'touchend', 'touchcancel'])
      window.addEventListener(type, swallow, { capture: true, passive: false });
    const gesture = event => {
      if (event.type === 'keydown' && (event.key === 'F11' || event.repeat)) return;
      if (event.target && event.target.id === 'fullscreen') return;
      const continuing = event.target === continueButton;
      if (event.type === 'pointerdown') pressing = event.pointerType || 'mouse';
      event.preventDefault();
      event.stopPropagation();
      for (const type of ['keydown', 'pointerdown']) window.removeEventListener(type, gesture, true);
      if (audio) audio.resume();
      setState('playing');
      canvas.focus();
      continueButton.hidden = true;
      setTimeout(() => module.callMain(programArguments(continuing)), 0);
    };
    for (const type of ['keydown', 'pointerdown']) window.addEventListener(type, gesture, true);
  })).catch(error => {
    setState('error');
    promptText.textContent = 'The game could not load.';
    addMessage('Zanbolo', String(error && error.message || error), true);
  });
})();
