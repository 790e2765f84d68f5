// Small stories of the tests' own, made from the bundled story's pictures.
import { cpSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { settings } from './settings.mjs';

// What every start needs: the background, the game-over picture and the player's hands.
const START_FILES = ['back.bmp', 'gameover.bmp', '左グー.bmp', '左チョキ.bmp', '左パー.bmp'];

// Writes a story folder: dat/ with the start's pictures and a story.txt of the lines (UTF-8,
// with the byte-order mark that tells the game so).
export function writeStory(folder, lines) {
  mkdirSync(join(folder, 'dat'), { recursive: true });
  for (const file of START_FILES) cpSync(join(settings.source, 'dat', file), join(folder, 'dat', file));
  writeFileSync(join(folder, 'dat/story.txt'), '\uFEFF' + lines.join('\n') + '\n');
}

// A story with its title on its first line, a character picture outside its dat folder (as
// ..\outside\guy, beside dat/), two pages and #end, which the Enter after the second
// page reads.
export const SHORT_TITLE = '小さな話';
export const SHORT_FIRST_PAGE = ['はじめの　ページ。'];
export function writeShortStory(folder) {
  writeStory(folder, [`// ${SHORT_TITLE}`, '#chara ..\\outside\\guy', ...SHORT_FIRST_PAGE, '',
                      'おわりの　ページ。', '', '#end', '// おわり']);
  mkdirSync(join(folder, 'outside'), { recursive: true });
  cpSync(join(settings.source, 'dat', '長老.bmp'), join(folder, 'outside/guy.bmp'));
}
