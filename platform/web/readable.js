// The page's text for those who read text rather than pixels, and the browser's voice.
//
// The text: every page's lines, as the game draws them in its text window, are laid over the
// canvas as real text, transparent, in the game's own font at the same place (a dictionary's
// pop-up finds the character under the pointer, and a selection copies), and put in a
// visually hidden live region that screen readers announce. A click on the text that selects
// nothing, and the wheel over it, go on to the game as they would over the canvas.
//
// The voice: the browser's speech synthesis with a Japanese voice, one utterance a line.
//
// page.js hands both to the game (Module.zanboloText, Module.zanboloSpeech); the game calls
// them from WebReadable.cpp.
'use strict';
window.ZanboloReadable = (function () {
  const kWidth = 500, kHeight = 400;
  const kFontFamily = 'ZanboloText';

  function makeText(picture, canvas) {
    const style = document.createElement('style');
    style.textContent =
      '#page-text { position: absolute; left: 0; top: 0; width: ' + kWidth + 'px; height: ' +
      kHeight + 'px; transform-origin: 0 0; pointer-events: none; line-height: normal; }\n' +
      '#page-text .line { position: absolute; white-space: pre; color: transparent; ' +
      'pointer-events: auto; cursor: text; -webkit-user-select: text; user-select: text; ' +
      "font-family: '" + kFontFamily + "', sans-serif; }\n" +
      '#page-text .line::selection { color: transparent; background: rgba(80, 140, 255, 0.35); }\n' +
      '#page-live { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; ' +
      'overflow: hidden; clip: rect(0 0 0 0); clip-path: inset(50%); white-space: pre-line; border: 0; }';
    document.head.appendChild(style);
    const layer = document.createElement('div');
    layer.id = 'page-text';
    layer.lang = 'ja';
    // The live region speaks for it: a screen reader finds the page once.
    layer.setAttribute('aria-hidden', 'true');
    picture.insertBefore(layer, canvas.nextSibling);
    const live = document.createElement('div');
    live.id = 'page-live';
    live.lang = 'ja';
    live.setAttribute('aria-live', 'polite');
    document.body.appendChild(live);

    // The layer is the 500 x 400 picture, scaled as the canvas is.
    function fitLayer() {
      const scale = canvas.clientWidth / kWidth || 1;
      layer.style.transform = 'scale(' + scale + ')';
    }
    if (window.ResizeObserver) new ResizeObserver(fitLayer).observe(canvas);
    window.addEventListener('resize', fitLayer);
    fitLayer();

    // The game's font, packed with the story: loaded once, at the first page.
    let font = null;
    function loadFont(module) {
      if (font || !module.FS || !window.FontFace) return font;
      try {
        const face = new FontFace(kFontFamily, module.FS.readFile('/font.ttf').slice().buffer);
        document.fonts.add(face);
        font = face.load().then(() => fitLines()).catch(error => console.warn('zanbolo: page text font: ' + error));
      } catch (error) {
        console.warn('zanbolo: page text font: ' + error);
        font = Promise.resolve();
      }
      return font;
    }

    // Each line takes the width the game's does: what the browser sets wider or narrower is
    // spread over its characters.
    function fitLines() {
      for (const element of layer.children) {
        element.style.letterSpacing = '0px';
        const natural = element.getBoundingClientRect().width / (canvas.clientWidth / kWidth || 1);
        const count = Array.from(element.textContent).length;
        if (count > 0) element.style.letterSpacing = (Number(element.dataset.width) - natural) / count + 'px';
      }
    }

    // A click that selects nothing is the game's, as is the wheel.
    function forward(type, event, extra) {
      const init = Object.assign({ bubbles: true, cancelable: true, clientX: event.clientX,
                                   clientY: event.clientY, button: event.button,
                                   buttons: event.buttons }, extra || {});
      canvas.dispatchEvent(type === 'wheel' ? new WheelEvent(type, init) : new MouseEvent(type, init));
    }
    layer.addEventListener('mouseup', event => {
      const selection = window.getSelection();
      if (event.button === 0 && (!selection || selection.isCollapsed)) forward('mousedown', event);
    });
    layer.addEventListener('wheel', event => {
      event.preventDefault();
      forward('wheel', event, { deltaX: event.deltaX, deltaY: event.deltaY, deltaMode: event.deltaMode });
    }, { passive: false });

    return {
      // The lines ({text, x, y, width} in the picture's pixels), the cell's height, the style;
      // the game's module, whose files hold the font.
      show(lines, cell, bold, module) {
        loadFont(module);
        layer.replaceChildren(...lines.map(line => {
          const element = document.createElement('span');
          element.className = 'line';
          element.textContent = line.text;
          element.dataset.width = line.width;
          Object.assign(element.style, { left: line.x + 'px', top: line.y + 'px', height: cell + 'px',
                                         fontSize: cell + 'px', lineHeight: cell + 'px',
                                         fontWeight: bold ? 'bold' : 'normal' });
          return element;
        }));
        fitLines();
        live.textContent = lines.map(line => line.text).join('\n');
      },
    };
  }

  function makeSpeech() {
    const synth = window.speechSynthesis;
    let voice = null;
    function findVoice() {
      if (!synth) return null;
      voice = synth.getVoices().find(v => /^ja\b/i.test(v.lang)) || null;
      return voice;
    }
    // The browser may list its voices only a moment after the page has loaded.
    if (synth) {
      findVoice();
      synth.addEventListener && synth.addEventListener('voiceschanged', findVoice);
    }
    // The utterances of the last speak not yet ended; those a cancel ends count no more.
    let queued = 0, generation = 0;
    return {
      problem() { return !synth ? 1 : voice || findVoice() ? 0 : 2; },
      speak(lines, gain) {
        synth.cancel();
        queued = 0;
        const mine = generation += 1;
        for (const line of lines) {
          const utterance = new SpeechSynthesisUtterance(line);
          utterance.lang = 'ja-JP';
          if (voice) utterance.voice = voice;
          utterance.volume = Math.max(0, Math.min(1, gain));
          queued += 1;
          const done = () => { if (mine === generation) queued = Math.max(0, queued - 1); };
          utterance.onend = done;
          utterance.onerror = done;
          synth.speak(utterance);
        }
      },
      stop() {
        queued = 0;
        generation += 1;
        if (synth) synth.cancel();
      },
      speaking() { return queued > 0 || (synth && (synth.speaking || synth.pending)); },
    };
  }

  return { makeText: makeText, makeSpeech: makeSpeech };
})();
