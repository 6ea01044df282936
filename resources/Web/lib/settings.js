// The settings form: one table of the fields the page lets the user change, how each one turns
// into the JSON that /api/settings takes, and the refusals read from its answer (the route
// answers the settings as they are after the change: a value it did not take shows there).

export const FIELDS = [
  { key: 'sera', label: 'Marea della sera', kind: 'bool', section: 'maree' },
  { key: 'oraSera', label: 'Ora della sera', kind: 'time', section: 'maree' },
  { key: 'mattino', label: 'Marea del mattino', kind: 'bool', section: 'maree' },
  { key: 'oraMattino', label: 'Ora del mattino', kind: 'time', section: 'maree' },
  { key: 'messaggi', label: 'Messaggi', kind: 'bool', section: 'fonti' },
  { key: 'whatsapp', label: 'WhatsApp', kind: 'bool', section: 'fonti' },
  { key: 'gruppi', label: 'Gruppi WhatsApp', kind: 'bool', section: 'fonti' },
  { key: 'email', label: 'Email', kind: 'bool', section: 'fonti' },
  { key: 'chiamate', label: 'Chiamate perse', kind: 'bool', section: 'fonti' },
  { key: 'silenzio', label: 'Silenzio tra le maree', kind: 'bool', section: 'silenzio' },
  { key: 'silenzioFeriali', label: 'Solo dal lunedì al venerdì', kind: 'bool', section: 'silenzio' },
  { key: 'minuti', label: 'Minuti restituiti per messaggio', kind: 'int', min: 1, max: 30, section: 'silenzio' },
  { key: 'vip', label: 'Persone importanti (una per riga)', kind: 'lines', section: 'persone' },
  {
    key: 'avvisi',
    label: 'Dove arrivano gli avvisi',
    kind: 'choice',
    section: 'avvisi',
    choices: [
      ['auto', 'Trelvo se è aperta, altrimenti il Mac'],
      ['trelvo', 'Solo Trelvo'],
      ['mac', 'Solo notifiche del Mac'],
    ],
  },
  {
    key: 'motore',
    label: 'Chi legge i messaggi',
    kind: 'choice',
    section: 'motore',
    choices: [
      ['apple', 'Il modello locale'],
      ['claude', 'Claude Code'],
    ],
  },
  { key: 'stile', label: 'Il tuo stile', kind: 'text', limit: 2000, section: 'motore' },
  { key: 'firma', label: 'Firma', kind: 'text', limit: 500, section: 'motore' },
];

export const SECTIONS = [
  ['maree', 'Le maree', 'Due riassunti al giorno di chi ti aspetta.'],
  ['fonti', 'Da dove leggo', 'Orlea legge solo: non scrive mai nei database delle app.'],
  ['silenzio', 'Il silenzio', 'Non disturbare tra la marea del mattino e quella della sera.'],
  ['persone', 'Persone importanti', 'Un messaggio da loro è sempre un\u2019onda.'],
  ['avvisi', 'Avvisi', ''],
  ['motore', 'Le risposte', 'Come il modello legge e scrive per te.'],
];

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
        out.push({ key, text: `«${f.label}»: non ho potuto salvare l\u2019elenco.` });
      }
      continue;
    }
    if (JSON.stringify(value) === JSON.stringify(got)) continue;
    let text;
    if (f.kind === 'time') text = `«${f.label}»: «${value}» non è un\u2019ora valida, resta ${got}.`;
    else if (f.kind === 'int') text = `«${f.label}»: va da ${f.min} a ${f.max}, ora è ${got}.`;
    else if (f.kind === 'text' && typeof got === 'string' && String(value).startsWith(got)) {
      text = `«${f.label}»: è troppo lungo, ho tenuto i primi ${f.limit} caratteri.`;
    } else text = `«${f.label}»: valore non accettato.`;
    out.push({ key, text });
  }
  return out;
}

// A value the page refuses before sending, with its sentence; null when it can go.
export function localRefusal(key, formValue) {
  const f = byKey.get(key);
  if (f?.kind === 'int' && jsonOf(key, formValue) === undefined) {
    return { key, text: `«${f.label}»: scrivi un numero intero da ${f.min} a ${f.max}.` };
  }
  return null;
}
