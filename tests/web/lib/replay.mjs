// The desktop game's answers, from the replay tool (build/release/zanbolo-replay): the frame
// it shows and the events it reports for a story folder, a seed and a key script.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { settings } from './settings.mjs';

function runReplay(storyDir, args) {
  if (!existsSync(settings.replay)) {
    throw new Error(`${settings.replay} is not built (scripts/build.sh release builds it)`);
  }
  // The tool reads dat/ of the folder it runs in; its events go to stdout, one JSON a line.
  const output = execFileSync(settings.replay, args, { cwd: storyDir, encoding: 'utf8',
                                                       stdio: ['ignore', 'pipe', 'pipe'] });
  return output.split('\n').filter(line => line.trim()).map(line => JSON.parse(line));
}

function withKeys(keys, use) {
  const work = mkdtempSync(join(tmpdir(), 'zanbolo-replay-'));
  try {
    const file = join(work, 'keys.txt');
    writeFileSync(file, keys.map(([time, key]) => `${time} ${key}\n`).join(''));
    return use(work, file);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The events of a replay: keys is a list of [virtual ms, key name].
export function replayEvents({ storyDir = settings.source, seed = 0, keys = [], until }) {
  return withKeys(keys, (work, file) =>
    runReplay(storyDir, ['--seed', String(seed), '--keys', file, '--until', String(until)]));
}

// The PNG bytes of the frame the game shows at virtual time `at` after the keys.
export function replayFrame({ storyDir = settings.source, seed = 0, keys = [], at }) {
  return withKeys(keys, (work, file) => {
    runReplay(storyDir, ['--seed', String(seed), '--keys', file, '--until', String(at + 100),
                         '--frames', work, '--frame-at', String(at)]);
    return readFileSync(join(work, `frame-${String(at).padStart(7, '0')}.png`));
  });
}
