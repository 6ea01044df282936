import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createScene } from '../scene.js';
import { demoAnswer, demoWorld } from './demo.js';
import { SHAPES, shapeFaults } from './shapes.js';

// The demo's data passes the same check as Orlea's answers in the page.
test('the demo answers in the shapes of Orlea’s API', () => {
  const w = demoWorld(1_765_800_000);
  for (const route of Object.keys(SHAPES)) {
    assert.deepEqual(shapeFaults(route, demoAnswer(w, route)), [], route);
  }
  const payload = demoAnswer(w, 'zirta');
  assert.ok(payload.elenco.length >= 6);
  const stars = demoAnswer(w, 'stelle').stelle;
  assert.deepEqual([...new Set(stars.map((s) => s.luce))].sort(), ['broken', 'off', 'ok', 'quiet', 'warn']);
  const history = demoAnswer(w, 'storia');
  assert.ok(history.storia.every((s) => typeof s.t === 'number' && typeof s.s === 'object'));
  assert.ok(history.problemi.some((p) => p.id === 'vercel' && p.a === null && p.luce === 'broken'));
  assert.deepEqual(demoAnswer(w, 'nessuna'), { error: 'non trovato' });
});

// The check itself: what it calls a misfit.
test('an answer out of its route’s shape is told line by line', () => {
  const w = demoWorld(1_765_800_000);
  const payload = demoAnswer(w, 'zirta');
  const cases = [
    ['zirta', { ...payload, elenco: [{ ...payload.elenco[0], ore: '3' }] }, ['zirta.elenco[0].ore: string, not number']],
    ['zirta', { ...payload, daCache: true }, []],
    ['zirta', { ...payload, nuovo: 1 }, ['zirta.nuovo: a key Orlea never sends']],
    ['settimana', { arrivati: 1.5, nelSilenzio: 0, onde: 0, minuti: 0 }, ['settimana.arrivati: number, not integer']],
    ['stelle', { stelle: [null], salvata: 1 }, ['stelle.stelle[0]: null, not object']],
    ['silenzio', [], ['silenzio: array, not object']],
    ['silenzio', { ...demoAnswer(w, 'silenzio'), nonDisturbare: null }, []],
    ['silenzio', { ...demoAnswer(w, 'silenzio'), acceso: null }, ['silenzio.acceso: null, not boolean']],
    ['storia', { qualunque: true }, []],
  ];
  for (const [route, answer, faults] of cases) assert.deepEqual(shapeFaults(route, answer), faults, route);
});

test('the demo scene plays every action without one call to Orlea', async () => {
  const calls = [];
  const scene = createScene('#demo&h=21', async (url) => {
    calls.push(url);
    throw new Error('the demo must not call Orlea');
  });
  const probe = () => JSON.parse(scene.probe());
  const settle = () => new Promise((r) => setTimeout(r, 150));
  try {
    await scene.start();
    await settle();
    let p = probe();
    assert.equal(p.view, 'scena');
    assert.equal(p.phase, 'notte');
    assert.equal(p.counts.righe, 8);
    assert.equal(p.rows[0].gruppo, 'onde');
    assert.ok(p.counts.stelle > 0 && p.counts.costellazioni > 0);

    const first = p.rows.find((r) => r.gruppo === 'domande').key;
    await scene.leave(first);
    p = probe();
    assert.equal(p.counts.righe, 7);
    assert.ok(!p.rows.some((r) => r.key === first));
    await scene.undoLeave();
    assert.ok(probe().rows.some((r) => r.key === first));

    await scene.keep(first, true);
    assert.equal(probe().rows.find((r) => r.key === first).gruppo, 'tenuti');

    scene.select(first);
    await scene.rewrite(first, 'più breve');
    assert.match(scene.store.get().drafts[first], /più breve/);
    await scene.send(first);
    assert.equal(scene.store.get().sent[first].kind, 'ok');
    assert.match(scene.store.get().notice.text, /inviata con/);
    assert.ok(!probe().rows.some((r) => r.key === first));

    await scene.saveSettings({ minuti: 90 });
    assert.equal(scene.store.get().settings.minuti, 30);
    assert.match(scene.store.get().refused[0].text, /va da 1 a 30/);
    assert.deepEqual(probe().errors, []);
    assert.deepEqual(probe().forme, []);
  } finally {
    scene.visible(false);
  }
  assert.deepEqual(calls, []);
});
