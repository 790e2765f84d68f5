// The page for another story, built by the project's own command into a folder of its own.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { settings } from './settings.mjs';

export function buildPage(storyDir, outDir) {
  const run = spawnSync(join(settings.source, 'scripts/web.sh'), [storyDir], {
    cwd: settings.source, encoding: 'utf8', env: { ...process.env, ZANBOLO_WEB_OUT: outDir },
  });
  if (run.status !== 0) {
    const output = `${run.stdout ?? ''}${run.stderr ?? ''}`.trim().split('\n').slice(-20).join('\n');
    throw new Error(`scripts/web.sh ${storyDir} failed (${run.status ?? run.signal}):\n${output}`);
  }
}
