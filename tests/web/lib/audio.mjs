// What the page sends to its audio output, read from the tap (audio-tap.js).
import { sleep } from './browser.mjs';

// The limiter's ceiling: -1 dBFS as a sample magnitude.
export const CEILING = 10 ** (-1 / 20);

const db = value => 20 * Math.log10(Math.max(value, 1e-12));

// Waits until the tap has recorded `seconds` of sound from its first block on, and gives
// the peak and RMS over that span (as magnitudes and in dBFS).
export async function audioLevels(page, { seconds, timeoutMs = seconds * 1000 + 10_000 }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const span = await page.evaluate(`(() => {
      const blocks = window.__audioTap.blocks;
      if (!blocks.length) return {seconds: 0};
      const end = blocks[0].time + ${seconds};
      let peak = 0, squares = 0, samples = 0, last = blocks[0].time;
      for (const block of blocks) {
        if (block.time >= end) break;
        peak = Math.max(peak, block.peak);
        squares += block.squares;
        samples += block.frames * block.channels;
        last = block.time + block.frames / block.rate;
      }
      return {seconds: last - blocks[0].time, peak, squares, samples, contexts: window.__audioTap.contexts};
    })()`);
    if (span.seconds >= seconds - 0.05) {
      const rms = Math.sqrt(span.squares / span.samples);
      return { ...span, rms, rmsDb: db(rms), peakDb: db(span.peak) };
    }
    if (Date.now() > deadline) {
      throw new Error(`the page's audio output gave ${span.seconds.toFixed(2)} s of sound in ` +
                      `${timeoutMs} ms (${span.contexts ?? 0} audio contexts); ${await page.describe()}`);
    }
    await sleep(100);
  }
}
