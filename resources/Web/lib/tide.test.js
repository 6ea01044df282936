import assert from 'node:assert/strict';
import { test } from 'node:test';
import { agedRows, firstRows, groupRows, problemHelp, tideSummary } from './tide.js';
import { TIDE } from './texts.js';

const row = (key, o = {}) => ({ key, chi: key, ore: 1, domanda: false, tenuto: false, onda: '', ...o });

test('groups put waves first, then kept rows, questions and the rest, keeping the scan order', () => {
  const rows = [
    row('rest1'),
    row('ask1', { domanda: true }),
    row('kept-ask', { domanda: true, tenuto: true }),
    row('wave-kept', { onda: 'scade oggi', tenuto: true }),
    row('wave', { onda: 'persona importante', domanda: true }),
    row('blank-wave', { onda: '  ' }),
    row('ask2', { domanda: true }),
  ];
  const groups = groupRows(rows).map((g) => [g.id, g.rows.map((r) => r.key)]);
  assert.deepEqual(groups, [
    ['onde', ['wave-kept', 'wave']],
    ['tenuti', ['kept-ask']],
    ['domande', ['ask1', 'ask2']],
    ['resto', ['rest1', 'blank-wave']],
  ]);
  assert.deepEqual(groupRows([]), []);
});

test('a long tide is cut to its first rows in reading order, each group keeping its count', () => {
  const groups = groupRows([
    row('w1', { onda: 'scade oggi' }),
    row('a1', { domanda: true }),
    row('a2', { domanda: true }),
    row('a3', { domanda: true }),
    row('r1'),
  ]);
  const cut = (limit) => firstRows(groups, limit).map((g) => [g.id, g.shown.map((r) => r.key), g.rows.length]);
  for (const [limit, expected] of [
    [0, []],
    [1, [['onde', ['w1'], 1]]],
    [3, [['onde', ['w1'], 1], ['domande', ['a1', 'a2'], 3]]],
    [4, [['onde', ['w1'], 1], ['domande', ['a1', 'a2', 'a3'], 3]]],
    [Infinity, [['onde', ['w1'], 1], ['domande', ['a1', 'a2', 'a3'], 3], ['resto', ['r1'], 1]]],
  ]) {
    assert.deepEqual(cut(limit), expected, `limit ${limit}`);
  }
});

test('rows age by the time since the payload came and leave when let go', () => {
  const payload = { elenco: [row('a', { ore: 2 }), row('b', { ore: 23.5 }), row('c', { ore: 'x' }), null] };
  const got = agedRows(payload, 5400, new Set(['c']));
  assert.deepEqual(got.map((r) => [r.key, r.ore, r.eta]), [['a', 3.5, '3 h'], ['b', 25, 'da ieri']]);
  assert.equal(payload.elenco[0].ore, 2, 'the payload itself is not changed');
  assert.deepEqual(agedRows({}, 0), []);
  assert.deepEqual(agedRows(null, 0), []);
});

test('the summary counts waves, questions and the others once each', () => {
  const cases = [
    [[], 'La spiaggia è pulita'],
    [[row('a', { onda: 'x' })], "Ti aspettano: un'onda"],
    [[row('a', { domanda: true })], 'Ti aspettano: 1 domanda'],
    [[row('a', { onda: 'x', domanda: true }), row('b', { domanda: true }), row('c'), row('d', { tenuto: true })],
      "Ti aspettano: un'onda, 1 domanda e 2 altri"],
    [[row('a', { onda: 'x' }), row('b', { onda: 'y' }), row('c', { domanda: true }), row('d', { domanda: true })],
      'Ti aspettano: 2 onde e 2 domande'],
  ];
  for (const [rows, text] of cases) assert.equal(tideSummary(rows), text);
});

test('a source without full disk access points to the access settings', () => {
  assert.equal(problemHelp('chat.db: authorization denied → Orlea Zirta non ha il permesso di leggerlo').fix, 'accesso');
  assert.equal(problemHelp('WhatsApp: database non trovato').fix, null);
});

// An empty tide is a clean beach only when some store was read.
test('an empty tide with nothing read says so instead of a clean beach', () => {
  const cases = [
    [{ accese: 4, leggibili: 0 }, TIDE.noSourceReadable],
    [{ accese: 4, leggibili: 1 }, TIDE.cleanBeach],
    [{ accese: 0, leggibili: 0 }, TIDE.cleanBeach],
    [null, TIDE.cleanBeach],
  ];
  for (const [sources, text] of cases) assert.equal(tideSummary([], sources), text, JSON.stringify(sources));
  assert.equal(TIDE.noSourceReadable, 'Nessuna fonte leggibile: guarda Impostazioni › Fonti');
});

test('each problem line gets the advice of its kind', () => {
  const sources = {
    fonti: [
      { problema: 'chat.db: non è un database', consiglio: 'Il file non è un database: forse…', stato: 'nonDatabase' },
      { problema: '', consiglio: '', stato: 'letta' },
    ],
  };
  const cases = [
    ['chat.db: non è un database', 'Il file non è un database: forse…'],
    ['SQL: no such table: message', TIDE.schemaHint],
    ['WhatsApp: lo schema del database è cambiato', TIDE.schemaHint],
    ['CallHistory.storedata: non trovato in ~/Library', TIDE.switchOff],
    ['Envelope Index: errore: disk I/O error', TIDE.tryLater],
  ];
  for (const [line, hint] of cases) assert.equal(problemHelp(line, sources).hint, hint, line);
});
