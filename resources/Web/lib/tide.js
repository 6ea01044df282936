// The tide as the page shows it: the payload's rows aged to the moment of drawing and grouped.
// Pure functions, no DOM.

import { age } from './format.js';
import { TIDE } from './texts.js';

// The rows of a payload with "ore" and "eta" moved on by the seconds elapsed since it arrived;
// rows whose key is in `left` (conversations the user has just let go) are left out.
export function agedRows(payload, elapsedSeconds, left = new Set()) {
  const rows = Array.isArray(payload?.elenco) ? payload.elenco : [];
  const extra = Math.max(0, elapsedSeconds || 0) / 3600;
  return rows
    .filter((r) => r && typeof r === 'object' && !left.has(r.key))
    .map((r) => {
      const ore = (Number.isFinite(r.ore) ? r.ore : 0) + extra;
      return { ...r, ore, eta: age(ore) };
    });
}

// Groups, in the order the page reads them: the waves (each row carries its reason), the rows
// the user keeps, the questions, the rest. A kept wave stays with the waves. Empty groups are
// left out; the payload's order is kept inside each group.
export function groupRows(rows) {
  const groups = [
    { id: 'onde', rows: [] },
    { id: 'tenuti', rows: [] },
    { id: 'domande', rows: [] },
    { id: 'resto', rows: [] },
  ].map((g) => ({ ...g, title: TIDE.groups[g.id] }));
  const [waves, kept, questions, rest] = groups;
  for (const r of rows) {
    if (typeof r.onda === 'string' && r.onda.trim() !== '') waves.rows.push(r);
    else if (r.tenuto === true) kept.rows.push(r);
    else if (r.domanda === true) questions.rows.push(r);
    else rest.rows.push(r);
  }
  return groups.filter((g) => g.rows.length > 0);
}

// The groups cut to their first `limit` rows in reading order, as `shown`; a group none of whose
// rows fit is left out. Each group keeps all its `rows` (and so its count).
export function firstRows(groups, limit) {
  let left = limit;
  const out = [];
  for (const g of groups) {
    if (left <= 0) break;
    out.push({ ...g, shown: g.rows.slice(0, left) });
    left -= g.rows.length;
  }
  return out;
}

// Counts for the page's summary and its probe.
export function tideCounts(rows) {
  const groups = groupRows(rows);
  const size = (id) => groups.find((g) => g.id === id)?.rows.length || 0;
  return {
    righe: rows.length,
    onde: size('onde'),
    tenuti: rows.filter((r) => r.tenuto === true).length,
    domande: size('domande'),
    resto: size('resto'),
  };
}

// Whether the stores say nothing could be read: some switched on, none of them read. Unknown
// stores (not asked yet) say nothing.
export function nothingReadable(sources) {
  return Boolean(sources) && sources.accese > 0 && sources.leggibili === 0;
}

// One line that says what the tide holds: "Ti aspettano: 3 onde, 5 domande e 2 altri", the
// clean beach, or, when no store could be read, that nothing was. A wave that asks counts as a
// wave.
export function tideSummary(rows, sources) {
  if (rows.length === 0) return nothingReadable(sources) ? TIDE.noSourceReadable : TIDE.cleanBeach;
  const isWave = (r) => typeof r.onda === 'string' && r.onda.trim() !== '';
  const waves = rows.filter(isWave).length;
  const asking = rows.filter((r) => !isWave(r) && r.domanda === true).length;
  const others = rows.length - waves - asking;
  const parts = [];
  if (waves) parts.push(waves === 1 ? TIDE.oneWave : TIDE.waves(waves));
  if (asking) parts.push(asking === 1 ? TIDE.oneQuestion : TIDE.questions(asking));
  if (others) parts.push(others === 1 ? TIDE.oneOther : TIDE.others(others));
  if (parts.length === 1) return TIDE.waiting(parts[0]);
  return TIDE.waiting(parts.slice(0, -1).join(', '), parts[parts.length - 1]);
}

// The source problems in words a user can act on: each line as the source wrote it, with what
// to do for its kind: the store's own advice when the line is a store's (/api/fonti), else what
// the line's words say.
export function problemHelp(line, sources) {
  const text = String(line);
  const store = (sources?.fonti || []).find((f) => f.problema === text && f.consiglio);
  if (text.includes(TIDE.accessProblem)) return { text, fix: 'accesso', hint: TIDE.giveAccess };
  if (store) return { text, fix: null, hint: store.consiglio };
  if (TIDE.schemaProblem.test(text)) return { text, fix: null, hint: TIDE.schemaHint };
  if (TIDE.missingProblem.test(text)) return { text, fix: null, hint: TIDE.switchOff };
  return { text, fix: null, hint: TIDE.tryLater };
}
