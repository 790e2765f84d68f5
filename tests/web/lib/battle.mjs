// The first battle: what the replay tool's run with the demo test's key script does in it,
// and the same key script's rule played on the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { sleep } from './browser.mjs';
import { settings } from './settings.mjs';
import { gameEvents, waitForEvent, onGameEvent } from './game.mjs';

const KEY_OF_HAND = { rock: 'ArrowLeft', scissors: 'ArrowDown', paper: 'ArrowRight' };
const COUNTER = { rock: 'paper', scissors: 'rock', paper: 'scissors' };
const LOSER = { rock: 'scissors', scissors: 'paper', paper: 'rock' };

// The replay's run with the key script tests/e2e/lib/keyscript.py finds for the seed (as
// the demo test finds it), cut at the end of the first battle: the pages before it, its
// battle event, its judgements and how it ended.
export function replayFirstBattle(seed) {
  const found = JSON.parse(execFileSync(
    'python3', [join(settings.source, 'tests/e2e/lib/keyscript.py'), settings.replay,
                String(seed), '60000'],
    { cwd: settings.source, encoding: 'utf8' }));
  const events = found.events;
  const start = events.findIndex(event => event.ev === 'battle');
  assert.ok(start >= 0, 'the replay reaches no battle in 60 s');
  const end = events.findIndex((event, i) => i > start && ['win', 'lose'].includes(event.ev));
  return {
    pages: events.slice(0, start).filter(event => event.ev === 'page').map(event => event.lines),
    battle: events[start],
    judgements: events.slice(start, end).filter(event => event.ev === 'judge'),
    outcome: events[end]?.ev,
  };
}

// Turns the pages with Enter, one at a time, until a battle starts; gives the lines of the
// pages shown before it and the battle event. At most `limit` pages.
export async function turnToBattle(page, limit) {
  for (let from = 0, turns = 0; ; ++turns) {
    const { event, index } = await waitForEvent(
      page, e => e.ev === 'page' || e.ev === 'battle', { from, what: `page ${turns + 1}` });
    if (event.ev === 'battle') break;
    assert.ok(turns < limit, `no battle after ${turns} pages`);
    from = index + 1;
    await page.key('Enter');
  }
  const events = gameEvents(page);
  const battle = events.find(event => event.ev === 'battle');
  const pages = events.slice(0, events.indexOf(battle)).filter(e => e.ev === 'page')
    .map(e => e.lines);
  return { pages, battle };
}

// The key script's rule, played as the page's judgements arrive: on every tick an arrow key
// that answers the opponent's hand at the last judgement (opponents start on rock). Where the
// page's battle is the replay's, these are the script's keys. Gives how the battle ended
// ("win", "lose", or null after 60 s) and the page's judgements. With toLose, every key is
// the hand the opponent's beats instead.
export async function fightBattle(page, { toLose = false } = {}) {
  const reply = toLose ? LOSER : COUNTER;
  let answer = KEY_OF_HAND[reply.rock], lastPress = 0, ended = null;
  const judgements = [];
  const press = () => { lastPress = Date.now(); page.key(answer).catch(() => {}); };
  const stop = onGameEvent(page, event => {
    if (event.ev === 'judge') {
      judgements.push(event);
      answer = KEY_OF_HAND[reply[event.enemy]];
      press();
    } else if (event.ev === 'win' || event.ev === 'lose') {
      ended = event.ev;
    }
  });
  try {
    const deadline = Date.now() + 60_000;
    press();
    // A key that reached no tick in time (so no judgement came) is pressed again.
    while (!ended && Date.now() < deadline) {
      await sleep(10);
      if (Date.now() - lastPress > 80) press();
    }
  } finally {
    stop();
  }
  return { ended, judgements };
}

// The battle's tick on which each judgement came, the first after the battle's start being
// 1, read from the game's own clock (each event's t): a tick on which a key came too late
// for a judgement is still counted. Ticks are told apart by the median time between
// judgements, so a tick somewhat early or late still counts once.
export function judgementTicks(battle, judgements) {
  const gaps = judgements.slice(1).map((judge, i) => judge.t - judgements[i].t).sort((a, b) => a - b);
  const tick = gaps[gaps.length >> 1] ?? 50;
  let at = 0, last = battle.t;
  return judgements.map(judge => {
    at += Math.max(1, Math.round((judge.t - last) / tick));
    last = judge.t;
    return at;
  });
}

// How many of the page's judgements, from the first, are the replay's.
export function agreeingJudgements(page, replay) {
  const first = page.findIndex((judge, i) => !replay[i] ||
    ['player', 'enemy', 'php', 'ehp'].some(field => judge[field] !== replay[i][field]));
  return first < 0 ? page.length : first;
}
