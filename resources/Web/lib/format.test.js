import assert from 'node:assert/strict';
import { test } from 'node:test';
import { age, clock, encodeQuery, hm, minutesOf, minutesShort, nextTide, parseHash, phaseOf } from './format.js';

test('age speaks in minutes, then hours, then yesterday, then days', () => {
  const cases = [
    [0, '0 min'], [0.5, '30 min'], [40 / 60, '40 min'], [0.999, '59 min'], [1, '1 h'], [5.5, '5 h'],
    [23.9, '23 h'], [24, 'da ieri'], [47.9, 'da ieri'], [48, 'da 2 giorni'], [24 * 9 + 3, 'da 9 giorni'],
    [-3, '0 min'], [NaN, '0 min'], [undefined, '0 min'],
  ];
  for (const [hours, text] of cases) assert.equal(age(hours), text, `age(${hours})`);
});

test('times of day read and write as the settings keep them', () => {
  const cases = [
    ['18:30', 1110], ['7:5', 425], ['07:05', 425], ['0:00', 0], ['23:59', 1439], ['+7:+5', 425],
    ['24:00', null], ['12:60', null], ['12', null], ['1:2:3', null], [':30', null], ['', null],
    ['ab:cd', null], [1110, null],
  ];
  for (const [text, minutes] of cases) assert.equal(minutesOf(text), minutes, `minutesOf(${text})`);
  assert.deepEqual([0, 425, 1110, 1439, 1440 + 5, -5].map(hm), ['00:00', '07:05', '18:30', '23:59', '00:05', '23:55']);
});

test('the next tide is the first one still to come today, else the first of tomorrow', () => {
  const at = (h, m) => new Date(2026, 11, 15, h, m);
  const both = { mattino: true, oraMattino: '9:00', sera: true, oraSera: '18:30' };
  const cases = [
    [both, at(7, 0), { name: 'mattino', at: '09:00', tomorrow: false }],
    [both, at(9, 0), { name: 'sera', at: '18:30', tomorrow: false }],
    [both, at(12, 0), { name: 'sera', at: '18:30', tomorrow: false }],
    [both, at(20, 0), { name: 'mattino', at: '09:00', tomorrow: true }],
    [{ ...both, mattino: false }, at(20, 0), { name: 'sera', at: '18:30', tomorrow: true }],
    [{ ...both, oraSera: 'rotta' }, at(12, 0), { name: 'mattino', at: '09:00', tomorrow: true }],
    [{ ...both, mattino: false, sera: false }, at(12, 0), null],
    [null, at(12, 0), null],
  ];
  for (const [settings, now, want] of cases) assert.deepEqual(nextTide(settings, now), want, String(now));
});

// Every duration and time of day the page shows has one form: minutes under an hour, "h" and
// "min" above, two digits each side of a time's colon.
test('every duration and time of day has one form', () => {
  const at = (h, m) => new Date(2026, 11, 15, h, m).getTime() / 1000;
  const cases = [
    [age(40 / 60), '40 min'], [age(2 + 51 / 60), '2 h'], [minutesShort(40), '40 min'],
    [minutesShort(171), '2 h 51 min'], [minutesShort(180), '3 h'], [minutesShort(0), '0 min'],
    [hm(540), '09:00'], [clock(at(9, 0)), '09:00'], [clock(at(21, 5)), '21:05'],
  ];
  for (const [shown, want] of cases) assert.equal(shown, want);
  for (const [shown] of cases) assert.doesNotMatch(shown, /\bore\b|\bminuti\b|^\d:/);
});

test('the hour gives morning, day, evening or night, wrapping outside the day', () => {
  const cases = [[5, 'mattino'], [10, 'mattino'], [11, 'giorno'], [16, 'giorno'], [17, 'sera'], [20, 'sera'],
    [21, 'notte'], [0, 'notte'], [4, 'notte'], [24 + 7, 'mattino'], [-1, 'notte']];
  for (const [hour, phase] of cases) assert.equal(phaseOf(hour), phase, `phaseOf(${hour})`);
});

test('the scene address gives demo, hour and welcome', () => {
  const cases = [
    ['#demo', { demo: true, hour: null, welcome: false }],
    ['#x', { demo: false, hour: null, welcome: false }],
    ['', { demo: false, hour: null, welcome: false }],
    ['#x&h=21&benvenuto', { demo: false, hour: 21, welcome: true }],
    ['#demo&h=7', { demo: true, hour: 7, welcome: false }],
    ['#x&h=21%3A30', { demo: false, hour: 21, welcome: false }],
    ['#x&h=21%2030', { demo: false, hour: null, welcome: false }],
    ['#x&h=25', { demo: false, hour: null, welcome: false }],
    ['#x&h=%ZZ&benvenuto', { demo: false, hour: null, welcome: true }],
    ['#x&h=9&h=20', { demo: false, hour: 9, welcome: false }],
  ];
  for (const [hash, want] of cases) assert.deepEqual(parseHash(hash), want, hash);
});

// How the orlea scheme reads a query or a form body: pieces at "&", empty pieces dropped, name
// and value at the first "=", "+" as a space before percent-decoding, the first name wins.
function schemeQuery(raw) {
  const map = new Map();
  for (const piece of raw.split('&').filter((p) => p !== '')) {
    const eq = piece.indexOf('=');
    const parts = (eq < 0 ? [piece] : [piece.slice(0, eq), piece.slice(eq + 1)]).filter((p) => p !== '');
    const [name, value = ''] = parts.map((p) => decodeURIComponent(p.replace(/\+/g, ' ')));
    if (!map.has(name)) map.set(name, value);
  }
  return map;
}

test('parameters reach the scheme exactly as the page meant them', () => {
  const params = {
    testo: 'Sì, a domani! 1+1=2 & 50% 🍕\nciao',
    bozza: '  spazi  ',
    link: 'message://%3Cabc%40x.it%3E',
    chi: 'Zoë = “noi”',
    forza: true,
    spento: false,
    assente: undefined,
    nullo: null,
  };
  const got = schemeQuery(encodeQuery(params));
  assert.deepEqual(Object.fromEntries(got), {
    testo: params.testo,
    bozza: params.bozza,
    link: params.link,
    chi: params.chi,
    forza: '1',
    spento: '0',
  });
  assert.equal(encodeQuery({}), '');
});
