// Where the tests find what they test; each can be set in the environment.
//   ZANBOLO_WEB_DIR   the built page (build/web)
//   ZANBOLO_REPLAY    the replay tool of a Release build (build/release/zanbolo-replay)
//   CHROMIUM          the browser (chromium on PATH)
//   FIREFOX           the other browser (firefox-esr on PATH)
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const settings = {
  source,
  web: resolve(process.env.ZANBOLO_WEB_DIR ?? join(source, 'build/web')),
  replay: resolve(process.env.ZANBOLO_REPLAY ?? join(source, 'build/release/zanbolo-replay')),
};

// How long a file's suite may take, its page builds and browsers included, before the runner
// fails it: a page that never answers ends the run instead of holding it.
export const SUITE_LIMIT_MS = 180_000;
