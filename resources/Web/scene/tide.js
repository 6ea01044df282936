// The tide's actions: the scan's payload read and taken in, the rows it shows now, and what the
// user does to a row (leave it, take it back, keep it) or to the whole tide (read it with the
// model).

import { TIDE } from '../lib/texts.js';
import { agedRows } from '../lib/tide.js';

export function tideActions({ store, api, call, notice, succeeded }) {
  let freshSeen = false;
  async function loadPayload(fromCache) {
    const r = await call('zirta', 'zirta', fromCache ? { cache: '1' } : {});
    if (!r.ok) return;
    succeeded('zirta');
    if (fromCache && freshSeen) return; // a fresh scan already arrived: keep it
    if (!fromCache) freshSeen = true;
    acceptPayload(r.data, !fromCache && r.data.daCache !== true);
  }

  function acceptPayload(payload, fresh) {
    const keys = new Set((payload.elenco || []).map((r) => r.key));
    store.set((s) => ({
      // Rows that came with this scan arrive with a short motion; the first scan brings none.
      arrived: s.payload ? new Set([...keys].filter((k) => !s.payload.elenco?.some((r) => r.key === k))) : new Set(),
      payload,
      payloadAt: Date.now(),
      now: Date.now(),
      fresh,
      // A conversation let go that a new scan no longer lists needs no hiding any more.
      left: new Set([...s.left].filter((k) => keys.has(k))),
    }));
  }

  function rows() {
    const s = store.get();
    if (!s.payload) return [];
    return agedRows(s.payload, (s.now - s.payloadAt) / 1000, s.left);
  }

  // The "lascia" calls not answered yet, by conversation.
  const leaving = new Map();

  async function leave(key) {
    const s = store.get();
    const row = rows().find((r) => r.key === key);
    if (!row) return;
    const index = s.payload.elenco.findIndex((r) => r.key === key);
    store.set((st) => ({
      left: new Set([...st.left, key]),
      undo: { key, chi: row.chi, row: s.payload.elenco[index], index, at: Date.now() },
      selected: st.selected === key ? null : st.selected,
    }));
    // Orlea answers calls in parallel: a "riprendi" must wait for this "lascia" to be kept, or it
    // could be undone before it is done and the conversation would stay let go.
    const sent = api('azione', { tipo: 'lascia', key });
    leaving.set(key, sent);
    const r = await sent;
    if (leaving.get(key) === sent) leaving.delete(key);
    if (!r.ok) {
      store.set((st) => ({ left: new Set([...st.left].filter((k) => k !== key)), undo: null }));
    }
  }

  async function undoLeave() {
    const u = store.get().undo;
    if (!u) return;
    store.set((st) => {
      const elenco = [...st.payload.elenco];
      if (!elenco.some((r) => r.key === u.key)) elenco.splice(Math.min(u.index, elenco.length), 0, u.row);
      return {
        undo: null,
        left: new Set([...st.left].filter((k) => k !== u.key)),
        payload: { ...st.payload, elenco },
      };
    });
    await leaving.get(u.key);
    const r = await api('azione', { tipo: 'riprendi', key: u.key });
    if (!r.ok) store.set((st) => ({ left: new Set([...st.left, u.key]) }));
  }

  async function keep(key, on) {
    const mark = (value) =>
      store.set((st) => ({
        payload: {
          ...st.payload,
          elenco: st.payload.elenco.map((r) => (r.key === key ? { ...r, tenuto: value } : r)),
        },
      }));
    mark(on);
    const r = await api('azione', { tipo: on ? 'tieni' : 'molla', key });
    if (!r.ok) mark(!on);
  }

  async function readWithModel() {
    if (store.get().busy.leggi) return;
    const r = await call('leggi', 'leggi');
    if (r.ok) {
      acceptPayload(r.data, true);
      notice(TIDE.modelRead);
    }
  }

  return {
    loadPayload,
    rows,
    leave,
    undoLeave,
    keep,
    readWithModel,
    dismissUndo: () => store.set({ undo: null }),
  };
}
