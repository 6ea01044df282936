// The week's actions: this week's figures read, merged into the weeks the page keeps in the
// browser's storage (the demo brings its own).

import { demoWeeks } from '../lib/demo.js';
import { mergeWeeks, weekKey } from '../lib/week.js';

const WEEKS_KEY = 'orlea.settimane';

export function weekActions({ store, api, where }) {
  async function loadWeek() {
    const r = await api('settimana');
    if (!r.ok) return;
    let weeks = [];
    try {
      weeks = where.demo ? demoWeeks() : JSON.parse(localStorage.getItem(WEEKS_KEY) || '[]');
    } catch {
      weeks = [];
    }
    weeks = mergeWeeks(weeks, weekKey(new Date()), r.data);
    try {
      if (!where.demo) localStorage.setItem(WEEKS_KEY, JSON.stringify(weeks));
    } catch {
      // Without storage the page keeps the weeks of this session only.
    }
    store.set({ week: r.data, weeks });
  }

  return { loadWeek };
}
