// The weeks the page has seen: /api/settimana counts the last seven days only, so the page keeps
// one entry per calendar week (the latest answer of that week) to draw the weeks side by side.

// "2026-W51": the ISO week of a Date, in local time.
export function weekKey(date) {
  const d = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  const day = (d.getDay() + 6) % 7;
  d.setDate(d.getDate() - day + 3);
  const firstThursday = new Date(d.getFullYear(), 0, 4);
  const week = 1 + Math.round(((d - firstThursday) / 86400000 - 3 + ((firstThursday.getDay() + 6) % 7)) / 7);
  return `${d.getFullYear()}-W${String(week).padStart(2, '0')}`;
}

// The remembered weeks with this week's answer put in place, oldest first, at most `keep`.
// Entries that are not well formed are dropped.
export function mergeWeeks(list, key, week, keep = 8) {
  const valid = (Array.isArray(list) ? list : []).filter(
    (w) => w && typeof w.settimana === 'string' && Number.isFinite(w.arrivati),
  );
  const rest = valid.filter((w) => w.settimana !== key);
  const entry = {
    settimana: key,
    arrivati: Number(week.arrivati) || 0,
    nelSilenzio: Number(week.nelSilenzio) || 0,
    onde: Number(week.onde) || 0,
    minuti: Number(week.minuti) || 0,
  };
  return [...rest, entry].sort((a, b) => (a.settimana < b.settimana ? -1 : 1)).slice(-keep);
}
