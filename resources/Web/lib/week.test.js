import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mergeWeeks, weekKey } from './week.js';

test('weeks are named by their ISO week, across the turn of the year', () => {
  const cases = [
    [new Date(2026, 11, 15), '2026-W51'],
    [new Date(2026, 11, 13), '2026-W50'],
    [new Date(2021, 0, 1), '2020-W53'],
    [new Date(2024, 11, 30), '2025-W01'],
    [new Date(2026, 0, 4, 23, 59), '2026-W01'],
  ];
  for (const [date, key] of cases) assert.equal(weekKey(date), key, date.toDateString());
});

test('this week replaces its earlier answer; the oldest weeks go beyond the limit', () => {
  const w = (settimana, arrivati) => ({ settimana, arrivati, nelSilenzio: 1, onde: 0, minuti: 3 });
  const seen = [w('2026-W50', 10), w('2026-W48', 8), { settimana: 3 }, null, w('2026-W51', 1)];
  const got = mergeWeeks(seen, '2026-W51', { arrivati: 12, nelSilenzio: 4, onde: 1, minuti: 9 }, 3);
  assert.deepEqual(got, [
    w('2026-W48', 8),
    w('2026-W50', 10),
    { settimana: '2026-W51', arrivati: 12, nelSilenzio: 4, onde: 1, minuti: 9 },
  ]);
  assert.equal(mergeWeeks(got, '2026-W52', {}, 3).map((x) => x.settimana).join(), '2026-W50,2026-W51,2026-W52');
  assert.deepEqual(mergeWeeks('rotto', '2026-W51', { arrivati: 'x' }), [
    { settimana: '2026-W51', arrivati: 0, nelSilenzio: 0, onde: 0, minuti: 0 },
  ]);
});
