// The shapes of Orlea's answers, route by route, as the page reads them, and the check that an
// answer has its route's shape. Every answer the page takes passes the check (a misfit shows in
// the window's probe) and so does the demo's made-up data.

const text = 'string';
const num = 'number';
const bool = 'boolean';
const list = 'array';
const obj = 'object';
const int = 'integer';
// A type followed by "?" may also be null: a fact Orlea could not tell.
const maybe = (type) => `${type}?`;

const DEBT = {
  keys: {
    key: text, canale: text, chi: text, testo: text, eta: text, ore: num, domanda: bool,
    nonLetti: int, handle: text, tenuto: bool, link: text, onda: text, cosa: text, bozza: text,
  },
};
const STAR = {
  keys: { id: text, nome: text, luce: text, riassunto: text, voci: list, link: text },
  optional: ['metrica'],
};
const STORE = {
  keys: {
    id: text, nome: text, interruttori: list, accesa: bool, cercataIn: text, percorso: maybe(text),
    trovata: bool, stato: text, testo: text, problema: text, consiglio: text, conversazioni: int,
    applicazione: text,
  },
};
const SERVICE = {
  keys: { id: text, nome: text, cat: text, visibile: bool, collegato: bool, stato: bool, account: bool, collegabile: bool },
};

// A shape: `keys` every answer has, with their types; `optional` keys it may have besides;
// `items`, the shape of each element of a list; `open`, other keys are no misfit.
export const SHAPES = {
  zirta: {
    keys: { elenco: list, chiuse: int, lette: obj, problemi: list, modello: bool, accesso: bool, salvata: num, firma: text },
    optional: ['daCache'],
    items: { elenco: DEBT },
  },
  settings: {
    keys: {
      sera: bool, oraSera: text, mattino: bool, oraMattino: text, whatsapp: bool, gruppi: bool,
      email: bool, messaggi: bool, stelleNascoste: list, stelleAggiunte: list, avvisi: text,
      benvenuto: bool, versione: text, vista: text, vip: list, chiamate: bool, silenzio: bool,
      silenzioFeriali: bool, minuti: int, stile: text, firma: text, motore: text, apple: bool,
      claudeCode: bool,
    },
  },
  // The switches of the stores beyond the settings, by their stored keys.
  estensioni: { keys: { signal: bool, modelloLocale: text, modelloLocaleNome: text, motori: obj }, open: true },
  stelle: { keys: { stelle: list }, items: { stelle: STAR }, open: true },
  catalogo: { keys: { servizi: list }, items: { servizi: SERVICE }, open: true },
  cielo: {
    keys: { seguite: list, pagine: list, regole: obj, componenti: obj },
    optional: ['esito', 'errore'],
  },
  settimana: { keys: { arrivati: int, nelSilenzio: int, onde: int, minuti: int } },
  iphone: {
    keys: { cartellaScelta: text, cercatoIn: list, trovato: bool, strumento: bool, righe: list, telefono: bool },
    optional: ['cartella', 'quando', 'giorni', 'cifrato', 'aperto', 'uscita'],
  },
  fonti: { keys: { fonti: list, leggibili: int, accese: int }, items: { fonti: STORE } },
  conversazione: { keys: { apre: bool, apertura: text, invia: bool, invio: text } },
  silenzio: {
    keys: { scorciatoie: bool, voluto: bool, acceso: bool, nonDisturbare: maybe(bool), dalle: text, alle: text },
    optional: ['sospesoFino', 'file', 'esito'],
  },
  desktop: {
    keys: { conScorciatoie: bool, desktop: text, server: text, commutabile: bool, modoMancante: bool, ondeVisibili: bool },
  },
};

function typeOf(v) {
  if (Array.isArray(v)) return 'array';
  if (Number.isInteger(v)) return 'integer';
  if (v === null) return 'null';
  return typeof v;
}

function faultsOf(value, shape, where) {
  const out = [];
  if (typeOf(value) !== 'object') return [`${where}: ${typeOf(value)}, not object`];
  if (!shape.open) {
    const extra = Object.keys(value).filter((k) => !(k in shape.keys) && !(shape.optional || []).includes(k));
    for (const k of extra) out.push(`${where}.${k}: a key Orlea never sends`);
  }
  for (const [key, type] of Object.entries(shape.keys)) {
    const got = typeOf(value[key]);
    const base = type.replace(/\?$/, '');
    const fits = got === base || (base === 'number' && got === 'integer') || (got === 'null' && type !== base);
    if (!fits) out.push(`${where}.${key}: ${got}, not ${type}`);
  }
  for (const [key, item] of Object.entries(shape.items || {})) {
    if (!Array.isArray(value[key])) continue;
    value[key].forEach((v, i) => out.push(...faultsOf(v, item, `${where}.${key}[${i}]`)));
  }
  return out;
}

// What in an answer of `route` is not of the route's shape, one line each; none for a route
// whose shape the page does not state.
export function shapeFaults(route, answer) {
  const shape = SHAPES[route];
  return shape ? faultsOf(answer, shape, route) : [];
}
