// The stars' past: the timeline of a star's incidents over the last days and a strip of days
// with the worst light each day saw. Times are seconds since 1970. Pure functions, no DOM.

import { clock } from './format.js';
import { WORDS } from './texts.js';

export const DAY = 86400;

// Severity of a light, as the rest of Orlea orders them: off and quiet below ok.
export const RANK = { off: 0, quiet: 1, ok: 2, warn: 3, broken: 4 };

// The incidents of a history, as Orlea reports them beside it: for each star the periods in
// "warn" or "broken", from the snapshot where the trouble began to the first later one without
// it ("a" null while open), "broken" when it was broken at any point; latest start first.
export function incidentsOf(history) {
  const open = new Map();
  const out = [];
  for (const snap of Array.isArray(history) ? history : []) {
    const t = snap?.t;
    const s = snap?.s && typeof snap.s === 'object' ? snap.s : {};
    for (const [id, light] of Object.entries(s)) {
      const trouble = light === 'broken' || light === 'warn';
      const cur = open.get(id);
      if (trouble) {
        if (!cur) open.set(id, { da: t, luce: light });
        else if (cur.luce === 'warn' && light === 'broken') cur.luce = 'broken';
      } else if (cur) {
        out.push({ id, da: cur.da, a: t, luce: cur.luce });
        open.delete(id);
      }
    }
  }
  for (const [id, cur] of open) out.push({ id, da: cur.da, a: null, luce: cur.luce });
  return out.sort((x, y) => (y.da || 0) - (x.da || 0));
}

// The incidents of one star as segments of a timeline that ends at `now` and covers `days`
// days: {left, width} in percent of the timeline, the incident's light, whether it is still
// open, and its start and end. Parts outside the window are cut; incidents wholly outside it
// are left out; a very short incident keeps a width that can still be seen. Oldest first.
export function incidentSegments(incidents, starId, now, days = 14) {
  const span = days * DAY;
  const start = now - span;
  const out = [];
  for (const inc of Array.isArray(incidents) ? incidents : []) {
    if (!inc || inc.id !== starId || !Number.isFinite(inc.da)) continue;
    const open = inc.a === null || inc.a === undefined;
    const end = open ? now : Number(inc.a);
    if (!Number.isFinite(end)) continue;
    const from = Math.max(inc.da, start);
    const to = Math.min(end, now);
    if (to <= start || from >= now || to < from) continue;
    const left = ((from - start) / span) * 100;
    const width = Math.min(Math.max(((to - from) / span) * 100, 0.6), 100 - left);
    out.push({
      left,
      width,
      luce: inc.luce === 'broken' ? 'broken' : 'warn',
      open,
      da: inc.da,
      a: open ? null : end,
    });
  }
  return out.sort((x, y) => x.da - y.da);
}

// The last `days` local days up to `now`, oldest first, each with the worst light the star had
// in the snapshots of that day ({start, light}); light null when no snapshot names the star.
export function dayStrip(history, starId, now, days = 14) {
  const today = new Date(now * 1000);
  today.setHours(0, 0, 0, 0);
  const starts = [];
  for (let i = days - 1; i >= 0; i--) {
    const d = new Date(today);
    d.setDate(d.getDate() - i);
    starts.push(d.getTime() / 1000);
  }
  const strip = starts.map((start) => ({ start, light: null }));
  for (const snap of Array.isArray(history) ? history : []) {
    const t = snap?.t;
    const light = snap?.s?.[starId];
    if (!Number.isFinite(t) || !(light in RANK) || t > now) continue;
    let i = strip.length - 1;
    while (i >= 0 && strip[i].start > t) i--;
    if (i < 0) continue;
    const cur = strip[i].light;
    if (cur === null || RANK[light] > RANK[cur]) strip[i].light = light;
  }
  return strip;
}

// "12 dic" for a moment.
export function dayText(seconds) {
  return new Intl.DateTimeFormat('it-IT', { day: 'numeric', month: 'short' }).format(
    new Date(seconds * 1000),
  );
}

// An incident in words: "12 dic, 10:00 – 10:30", "12 dic, 22:00 – 13 dic, 1:15", or
// "dal 12 dic, 10:00, ancora aperto".
export function incidentText(seg) {
  const from = `${dayText(seg.da)}, ${clock(seg.da)}`;
  if (seg.a === null) return WORDS.sinceAndStillOpen(from);
  const sameDay = dayText(seg.da) === dayText(seg.a);
  return `${from} – ${sameDay ? '' : `${dayText(seg.a)}, `}${clock(seg.a)}`;
}
