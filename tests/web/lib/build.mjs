// The page for another story, built by the project's own command into a folder of its own.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { join, relative } from 'node:path';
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

function files(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap(entry => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? files(path) : [path];
  }).sort();
}

// The page of a story folder, built once for this build of the page (build/web) and kept in
// build/web-fixtures/, so that the test files that play one small story share its build.
// Gives the page's folder.
export function storyPage(storyDir) {
  const page = readFileSync(join(settings.web, 'index.html'));
  const build = createHash('sha256').update(page).digest('hex').slice(0, 12);
  const story = createHash('sha256');
  for (const path of files(storyDir)) story.update(relative(storyDir, path)).update('\0').update(readFileSync(path));
  const fixtures = join(settings.source, 'build/web-fixtures');
  const out = join(fixtures, `${build}-${story.digest('hex').slice(0, 12)}`);
  if (existsSync(out)) return out;
  mkdirSync(fixtures, { recursive: true });
  for (const old of readdirSync(fixtures)) {
    if (!old.startsWith(build)) rmSync(join(fixtures, old), { recursive: true, force: true });
  }
  buildPage(storyDir, `${out}.new`);
  renameSync(`${out}.new`, out);
  return out;
}
