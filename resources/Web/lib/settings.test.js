import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FIELDS, changedBody, formFromSettings, localRefusal, refusals } from './settings.js';

const SETTINGS = {
  sera: true, oraSera: '18:30', mattino: false, oraMattino: '9:00', whatsapp: true, gruppi: false,
  email: true, messaggi: true, stelleNascoste: ['x'], stelleAggiunte: [], avvisi: 'auto', benvenuto: true,
  versione: '1.0', vista: '', vip: ['Mamma', 'Luca'], chiamate: true, silenzio: false,
  silenzioFeriali: true, minuti: 3, stile: 'breve', firma: '', motore: 'apple', apple: false, claudeCode: true,
};

test('the form sends nothing back when nothing changed, and every field it shows round-trips', () => {
  assert.deepEqual(changedBody(SETTINGS, formFromSettings(SETTINGS)), {});
  for (const f of FIELDS) assert.ok(f.key in SETTINGS, `${f.key} is a settings key`);
});

test('a changed field travels as the JSON type Orlea accepts', () => {
  const form = formFromSettings(SETTINGS);
  const cases = [
    ['gruppi', true, { gruppi: true }],
    ['oraSera', ' 19:05 ', { oraSera: '19:05' }],
    ['minuti', '12', { minuti: 12 }],
    ['minuti', 'dodici', {}],
    ['vip', 'Mamma\n  Luca \n\nSara', { vip: ['Mamma', '  Luca ', '', 'Sara'] }],
    ['avvisi', 'mac', { avvisi: 'mac' }],
    ['stile', 'più calmo', { stile: 'più calmo' }],
  ];
  for (const [key, value, body] of cases) {
    assert.deepEqual(changedBody(SETTINGS, { ...form, [key]: value }), body, key);
  }
});

test('the answer tells which values Orlea refused or bounded', () => {
  const cases = [
    [{ minuti: 90 }, { minuti: 30 }, 'minuti', /va da 1 a 30, ora è 30/],
    [{ oraSera: '25:00' }, { oraSera: '18:30' }, 'oraSera', /«25:00» non è un’ora valida, resta 18:30/],
    [{ stile: 'x'.repeat(2100) }, { stile: 'x'.repeat(2000) }, 'stile', /troppo lungo.*2000/],
    [{ motore: 'gpt' }, { motore: 'apple' }, 'motore', /valore non accettato/],
  ];
  for (const [sent, answer, key, text] of cases) {
    const got = refusals(sent, { ...SETTINGS, ...answer });
    assert.equal(got.length, 1, key);
    assert.equal(got[0].key, key);
    assert.match(got[0].text, text);
  }
  const accepted = [
    [{ minuti: 12 }, { minuti: 12 }],
    [{ vip: [' Mamma ', '', '   ', 'Luca\tx'] }, { vip: ['Mamma', 'Luca\tx'] }],
    [{ sera: false }, { sera: false }],
  ];
  for (const [sent, answer] of accepted) assert.deepEqual(refusals(sent, { ...SETTINGS, ...answer }), []);
});

test('a number that is not whole is refused before it is sent', () => {
  assert.match(localRefusal('minuti', '3,5').text, /numero intero da 1 a 30/);
  assert.equal(localRefusal('minuti', ' 7 '), null);
  assert.equal(localRefusal('stile', 'x'), null);
});
