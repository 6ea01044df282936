// The settings form: one table of the fields the page lets the user change, how each one turns
// into the JSON that /api/settings takes, and the refusals read from its answer (the route
// answers the settings as they are after the change: a value it did not take shows there).

import { SETTINGS } from './texts.js';

// Each field's label, and the labels of its choices, are the catalogue's.
export const FIELDS = [
  { key: 'sera', kind: 'bool', section: 'maree' },
  { key: 'oraSera', kind: 'time', section: 'maree' },
  { key: 'mattino', kind: 'bool', section: 'maree' },
  { key: 'oraMattino', kind: 'time', section: 'maree' },
  { key: 'messaggi', kind: 'bool', section: 'fonti' },
  { key: 'whatsapp', kind: 'bool', section: 'fonti' },
  { key: 'gruppi', kind: 'bool', section: 'fonti' },
  { key: 'email', kind: 'bool', section: 'fonti' },
  { key: 'chiamate', kind: 'bool', section: 'fonti' },
  { key: 'silenzio', kind: 'bool', section: 'silenzio' },
  { key: 'silenzioFeriali', kind: 'bool', section: 'silenzio' },
  { key: 'minuti', kind: 'int', min: 1, max: 30, section: 'silenzio' },
  { key: 'vip', kind: 'lines', section: 'persone' },
  { key: 'avvisi', kind: 'choice', section: 'avvisi' },
  { key: 'motore', kind: 'choice', section: 'motore' },
  { key: 'stile', kind: 'text', limit: 2000, section: 'motore' },
  { key: 'firma', kind: 'text', limit: 500, section: 'motore' },
].map((f) => ({
  ...f,
  label: SETTINGS.fields[f.key],
  ...(f.kind === 'choice' ? { choices: Object.entries(SETTINGS.choices[f.key]) } : {}),
}));

// The form's sections in their order: [id, title, hint].
export const SECTIONS = ['maree', 'fonti', 'silenzio', 'persone', 'avvisi', 'motore'].map((id) => [
  id,
  ...SETTINGS.sections[id],
]);

const byKey = new Map(FIELDS.map((f) => [f.key, f]));

// The form's values (what the inputs hold) for the settings object of /api/settings.
export function formFromSettings(settings) {
  const form = {};
  for (const f of FIELDS) {
    const v = settings?.[f.key];
    if (f.kind === 'bool') form[f.key] = v === true;
    else if (f.kind === 'int') form[f.key] = Number.isFinite(v) ? String(v) : '';
    else if (f.kind === 'lines') form[f.key] = Array.isArray(v) ? v.join('\n') : '';
    else form[f.key] = typeof v === 'string' ? v : '';
  }
  return form;
}

// The JSON value a form value stands for; undefined when it cannot be sent (a number that is
// not a whole number).
export function jsonOf(key, formValue) {
  const f = byKey.get(key);
  if (!f) return undefined;
  switch (f.kind) {
    case 'bool':
      return formValue === true;
    case 'int': {
      const t = String(formValue).trim();
      return /^[+-]?\d+$/.test(t) ? Number(t) : undefined;
    }
    case 'lines':
      return String(formValue).split('\n');
    case 'time':
      return String(formValue).trim();
    default:
      return String(formValue);
  }
}

// The body to send for a changed form: only the keys whose value differs from the settings.
export function changedBody(settings, form) {
  const body = {};
  for (const f of FIELDS) {
    if (!(f.key in form)) continue;
    const v = jsonOf(f.key, form[f.key]);
    if (v === undefined) continue;
    if (JSON.stringify(v) !== JSON.stringify(normalised(f, settings?.[f.key]))) body[f.key] = v;
  }
  return body;
}

function normalised(f, v) {
  if (f.kind === 'lines') return Array.isArray(v) ? v : [];
  return v;
}

const trimmedLines = (list) =>
  list.map((s) => String(s).replace(/^[^\S\r\n]+|[^\S\r\n]+$/g, '')).filter((s) => s !== '');

// The refusals of an answer: for each key sent whose value the answer does not hold, one
// Italian sentence. A list of people trimmed of spaces and empty lines is no refusal.
export function refusals(sent, answer) {
  const out = [];
  for (const [key, value] of Object.entries(sent || {})) {
    const f = byKey.get(key);
    if (!f) continue;
    const got = answer?.[key];
    if (f.kind === 'lines') {
      if (JSON.stringify(trimmedLines(value)) !== JSON.stringify(got)) {
        out.push({ key, text: SETTINGS.listNotSaved(f.label) });
      }
      continue;
    }
    if (JSON.stringify(value) === JSON.stringify(got)) continue;
    let text;
    if (f.kind === 'time') text = SETTINGS.notATime(f.label, value, got);
    else if (f.kind === 'int') text = SETTINGS.outOfRange(f.label, f.min, f.max, got);
    else if (f.kind === 'text' && typeof got === 'string' && String(value).startsWith(got)) {
      text = SETTINGS.tooLong(f.label, f.limit);
    } else text = SETTINGS.notTaken(f.label);
    out.push({ key, text });
  }
  return out;
}

// A value the page refuses before sending, with its sentence; null when it can go.
export function localRefusal(key, formValue) {
  const f = byKey.get(key);
  if (f?.kind === 'int' && jsonOf(key, formValue) === undefined) {
    return { key, text: SETTINGS.notAWholeNumber(f.label, f.min, f.max) };
  }
  return null;
}
