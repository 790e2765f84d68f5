// Where the tests find what they test; each can be set in the environment.
//   ZANBOLO_WEB_DIR   the built page (build/web)
//   ZANBOLO_REPLAY    the replay tool of a Release build (build/release/zanbolo-replay)
//   CHROMIUM          the browser (chromium on PATH)
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const settings = {
  source,
  web: resolve(process.env.ZANBOLO_WEB_DIR ?? join(source, 'build/web')),
  replay: resolve(process.env.ZANBOLO_REPLAY ?? join(source, 'build/release/zanbolo-replay')),
};
