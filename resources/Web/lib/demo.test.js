import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createScene } from '../scene.js';
import { demoAnswer, demoWorld } from './demo.js';

// The answers' shapes, key by key, as Orlea's API gives them.
const T = { text: 'string', num: 'number', bool: 'boolean', list: 'array', obj: 'object', int: 'integer' };
const PAYLOAD = { elenco: T.list, chiuse: T.int, lette: T.obj, problemi: T.list, modello: T.bool, accesso: T.bool, salvata: T.num, firma: T.text };
const DEBT = {
  key: T.text, canale: T.text, chi: T.text, testo: T.text, eta: T.text, ore: T.num, domanda: T.bool,
  nonLetti: T.int, handle: T.text, tenuto: T.bool, link: T.text, onda: T.text, cosa: T.text, bozza: T.text,
};
const SETTINGS = {
  sera: T.bool, oraSera: T.text, mattino: T.bool, oraMattino: T.text, whatsapp: T.bool, gruppi: T.bool,
  email: T.bool, messaggi: T.bool, stelleNascoste: T.list, stelleAggiunte: T.list, avvisi: T.text,
  benvenuto: T.bool, versione: T.text, vista: T.text, vip: T.list, chiamate: T.bool, silenzio: T.bool,
  silenzioFeriali: T.bool, minuti: T.int, stile: T.text, firma: T.text, motore: T.text, apple: T.bool,
  claudeCode: T.bool,
};
const STAR = { id: T.text, nome: T.text, luce: T.text, riassunto: T.text, voci: T.list, link: T.text };
const SERVICE = { id: T.text, nome: T.text, cat: T.text, visibile: T.bool, collegato: T.bool, stato: T.bool, account: T.bool, collegabile: T.bool };
const WEEK = { arrivati: T.int, nelSilenzio: T.int, onde: T.int, minuti: T.int };
const SILENCE = { scorciatoie: T.bool, voluto: T.bool, acceso: T.bool, nonDisturbare: T.bool, dalle: T.text, alle: T.text };

function typeOf(v) {
  if (Array.isArray(v)) return 'array';
  if (Number.isInteger(v)) return 'integer';
  return typeof v;
}

function assertShape(obj, shape, where, optional = []) {
  const extra = Object.keys(obj).filter((k) => !(k in shape) && !optional.includes(k));
  assert.deepEqual(extra, [], `${where}: keys Orlea never sends`);
  for (const [key, type] of Object.entries(shape)) {
    const got = typeOf(obj[key]);
    assert.ok(got === type || (type === 'number' && got === 'integer'), `${where}.${key}: ${got}, not ${type}`);
  }
}

test('the demo answers in the shapes of Orlea’s API', () => {
  const w = demoWorld(1_765_800_000);
  const payload = demoAnswer(w, 'zirta');
  assertShape(payload, PAYLOAD, 'zirta');
  assert.ok(payload.elenco.length >= 6);
  payload.elenco.forEach((d, i) => assertShape(d, DEBT, `elenco[${i}]`));
  assertShape(demoAnswer(w, 'settings'), SETTINGS, 'settings');
  const stars = demoAnswer(w, 'stelle').stelle;
  stars.forEach((s) => assertShape(s, STAR, `stella ${s.id}`, ['metrica']));
  assert.deepEqual([...new Set(stars.map((s) => s.luce))].sort(), ['broken', 'off', 'ok', 'quiet', 'warn']);
  demoAnswer(w, 'catalogo').servizi.forEach((s) => assertShape(s, SERVICE, `servizio ${s.id}`));
  assertShape(demoAnswer(w, 'settimana'), WEEK, 'settimana');
  assertShape(demoAnswer(w, 'silenzio'), SILENCE, 'silenzio', ['sospesoFino']);
  const history = demoAnswer(w, 'storia');
  assert.ok(history.storia.every((s) => typeof s.t === 'number' && typeof s.s === 'object'));
  assert.ok(history.problemi.some((p) => p.id === 'vercel' && p.a === null && p.luce === 'broken'));
  assert.deepEqual(demoAnswer(w, 'nessuna'), { error: 'non trovato' });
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
  } finally {
    scene.visible(false);
  }
  assert.deepEqual(calls, []);
});
