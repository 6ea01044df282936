import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DAY, dayStrip, incidentSegments, incidentsOf } from './history.js';

const T = 1_765_000_000;
const snap = (minutes, s) => ({ t: T + minutes * 60, s });

test('incidents run from the first troubled snapshot to the first calm one, broken once broken', () => {
  const history = [
    snap(0, { a: 'warn', b: 'ok' }),
    snap(10, { a: 'broken', b: 'ok' }),
    snap(20, { a: 'warn', b: 'broken' }),
    snap(30, { a: 'ok', b: 'warn' }),
    snap(40, { a: 'off', b: 'warn', c: 'quiet' }),
    { t: T + 50 * 60, s: 'rotto' },
  ];
  assert.deepEqual(incidentsOf(history), [
    { id: 'b', da: T + 20 * 60, a: null, luce: 'broken' },
    { id: 'a', da: T, a: T + 30 * 60, luce: 'broken' },
  ]);
  assert.deepEqual(incidentsOf(null), []);
});

test('segments place a star’s incidents on a timeline ending now, cut to the window', () => {
  const now = T + 14 * DAY;
  const incidents = [
    { id: 'v', da: T - DAY, a: T + DAY, luce: 'warn' }, // began before the window
    { id: 'v', da: T + 7 * DAY, a: T + 7 * DAY + 60, luce: 'broken' }, // one minute: still visible
    { id: 'v', da: now - 3600, a: null, luce: 'broken' }, // open: runs to now
    { id: 'v', da: T - 3 * DAY, a: T - 2 * DAY, luce: 'warn' }, // wholly before the window
    { id: 'other', da: T + DAY, a: T + 2 * DAY, luce: 'warn' },
    { id: 'v', da: 'ieri', a: null, luce: 'warn' },
  ];
  const segs = incidentSegments(incidents, 'v', now);
  const round = (x) => Math.round(x * 100) / 100;
  assert.deepEqual(
    segs.map((g) => [round(g.left), round(g.width), g.luce, g.open]),
    [[0, round(100 / 14), 'warn', false], [50, 0.6, 'broken', false], [round(100 - 100 / (14 * 24)), round(100 / (14 * 24)), 'broken', true]],
  );
  assert.equal(segs[2].a, null);
});

test('the day strip keeps each day’s worst light and leaves unseen days empty', () => {
  const noon = (daysAgo) => {
    const d = new Date(2026, 11, 15 - daysAgo, 12);
    return d.getTime() / 1000;
  };
  const now = noon(0) + 3600;
  const history = [
    { t: noon(3), s: { x: 'ok' } },
    { t: noon(3) + 60, s: { x: 'broken' } },
    { t: noon(3) + 120, s: { x: 'warn' } },
    { t: noon(1), s: { x: 'off' } },
    { t: noon(1) + 60, s: { x: 'quiet' } },
    { t: noon(0), s: { x: 'nonsense', y: 'broken' } },
    { t: noon(20), s: { x: 'broken' } },
    { t: now + 3600, s: { x: 'broken' } },
  ];
  const strip = dayStrip(history, 'x', now);
  assert.equal(strip.length, 14);
  assert.deepEqual(strip.slice(-4).map((d) => d.light), ['broken', null, 'quiet', null]);
  assert.ok(strip.slice(0, 10).every((d) => d.light === null));
  assert.equal(new Date(strip[13].start * 1000).getHours(), 0);
});
